// A program on a temporary drive with its main screen built and the list read: the fixture of the
// commands that work on list entries.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "filelist/file_list.h"
#include "paths/dir_stack.h"
#include "support/test_program.h"

namespace testing_support {

// A test makes its files in tree, calls Read, queues keys and then runs a command. List entries
// are numbered from 1 to count, which leaves 0 free to mean not found in IndexOf.
struct ListProgram : TestProgram {
  ListProgram() {
    settings.Order = '1';
    settings.ReverseOrder = 0;
    settings.Novice = 0;
  }
  // The files must exist already: those made later are not in the list until it is read again.
  void Read() {
    p.state.keys.upcase = true;
    BuildMainScreen();
    paths::NoteCurrentDir(p);
    filelist::RefreshList(p, false);
  }
  int IndexOf(const std::string& name) const {
    for (int i = 1; i <= p.state.list.count; ++i)
      if (p.state.list.entries[i].name.str() == name) return i;
    return 0;
  }
  // An unknown name sets the pointer to 0, so the name has to be in the list.
  void Point(const std::string& name) {
    p.state.list.pointer = static_cast<int16_t>(IndexOf(name));
    filelist::AdjustView(p);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 1; i <= p.state.list.count; ++i) names.push_back(p.state.list.entries[i].name.str());
    return names;
  }
  bool HostExists(const std::string& rel) const {
    struct stat st;
    return ::lstat(tree.Path(rel).c_str(), &st) == 0;
  }
  void Keys(const std::string& chars) { backend.PushChars(chars); }
  void Key(uint8_t scan) { backend.PushExtended(scan); }
};

namespace scan {
// BIOS scan codes as Key queues them, with F1 to F8 running on from 0x3B.
inline constexpr uint8_t kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F, kF6 = 0x40,
                         kF7 = 0x41, kF8 = 0x42;
inline constexpr uint8_t kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D;
}  // namespace scan

}  // namespace testing_support
