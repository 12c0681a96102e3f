#include "config/program_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/limits.h"
#include "base/program.h"
#include "base/settings.h"
#include "calls/dos_call.h"
#include "platform/system.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"

namespace config {
namespace {

constexpr std::string_view kSavingText = "Saving Setup in ";
constexpr int kSavePopupRow = 16;
constexpr int kSaveWaitMs = 1000;

// The running program's own host file; without it, the host file behind ProgramPath: a drive
// path goes through the drive map, a path outside every drive is already the host's. ProgramPath
// is cut to 80 characters and may name another file.
sys::DosCode ProgramHostFile(Program& p, std::string& hostPath) {
  if (!p.state.core.programHostPath.empty()) {
    hostPath = p.state.core.programHostPath;
    return sys::dos::kOk;
  }
  const std::string& path = p.state.core.ProgramPath;
  if (path.empty()) {
    hostPath = p.system.ProgramHostPath();
    return hostPath.empty() ? sys::dos::kFileNotFound : sys::dos::kOk;
  }
  if (path.size() >= 2 && path[1] == ':') return p.system.HostPathOf(path, hostPath);
  hostPath = path;
  return sys::dos::kOk;
}

// The program file's DOS form, found on first need: it reads the directories on the way for
// their aliases (an installed program's may hold thousands of names), which start-up need not
// wait for.
const std::string& ProgramPathOf(Program& p) {
  core::CoreState& core = p.state.core;
  if (core.ProgramPath.empty() && !core.programHostPath.empty()) {
    std::string path;
    if (p.system.DosPathOfHost(core.programHostPath, path) != sys::dos::kOk) {
      path = core.programHostPath;
    }
    core.ProgramPath = path.substr(0, kMaxPathLength);
  }
  return core.ProgramPath;
}

// Where the block starts: the last place holding the marker with its length byte in front.
std::size_t FindBlockFromEnd(const std::string& contents) {
  std::string pattern = MarkerPattern();
  pattern.insert(pattern.begin(), static_cast<char>(pattern.size()));
  std::size_t pos = contents.rfind(pattern);
  if (pos == std::string::npos || pos + kInstallAreaSize > contents.size()) return std::string::npos;
  return pos;
}

// Reads, patches and replaces the program file; a failure leaves the file as it was.
void WriteBlockIntoFile(Program& p) {
  std::string hostPath;
  sys::DosCode code = ProgramHostFile(p, hostPath);
  std::string contents;
  if (code == sys::dos::kOk) code = p.system.ReadHostFile(hostPath, contents);
  if (code != sys::dos::kOk) {
    calls::RecordCall(p, fileops::fn::kOpen, code);
    return;
  }
  // The file is replaced rather than written in place, which the host allows even for a file
  // without write permission; the DOS rule that a read-only file cannot be written still holds.
  std::string dosPath;
  uint8_t attributes = 0;
  if (p.system.DosPathOfHost(hostPath, dosPath) == sys::dos::kOk &&
      p.system.GetAttributes(dosPath, attributes) == sys::dos::kOk &&
      (attributes & sys::attr::kReadOnly) != 0) {
    calls::RecordCall(p, fileops::fn::kOpen, sys::dos::kAccessDenied);
    return;
  }
  const std::size_t at = FindBlockFromEnd(contents);
  if (at == std::string::npos) {
    calls::RecordCall(p, fileops::fn::kRead, sys::dos::kReadFault);
    return;
  }
  // The marker stays as found, so a later save finds the block again whatever memory holds.
  constexpr std::size_t kMarkerBytes = sizeof(Settings::marker);
  std::memcpy(contents.data() + at + kMarkerBytes,
              reinterpret_cast<const char*>(&p.settings) + kMarkerBytes,
              kInstallAreaSize - kMarkerBytes);
  calls::RecordCall(p, fileops::fn::kWrite, p.system.ReplaceHostFile(hostPath, contents));
}

}  // namespace

std::string TakeSettingsFrom(sys::System& system, const std::string& otherHostPath,
                             const std::string& ownHostPath) {
  std::string old, own;
  if (system.ReadHostFile(otherHostPath, old) != sys::dos::kOk) {
    return "cannot read " + otherHostPath;
  }
  const std::size_t from = FindBlockFromEnd(old);
  if (from == std::string::npos) return otherHostPath + " holds no bv9 settings";
  if (system.ReadHostFile(ownHostPath, own) != sys::dos::kOk) return "cannot read " + ownHostPath;
  const std::size_t to = FindBlockFromEnd(own);
  if (to == std::string::npos) return ownHostPath + " holds no settings block";
  // The block's layout is fixed, so the old values mean the same to the new program; the
  // marker stays as the new file has it.
  constexpr std::size_t kMarkerBytes = sizeof(Settings::marker);
  if (own.compare(to + kMarkerBytes, kInstallAreaSize - kMarkerBytes, old, from + kMarkerBytes,
                  kInstallAreaSize - kMarkerBytes) == 0) {
    return "";
  }
  own.replace(to + kMarkerBytes, kInstallAreaSize - kMarkerBytes, old, from + kMarkerBytes,
              kInstallAreaSize - kMarkerBytes);
  if (system.ReplaceHostFile(ownHostPath, own) != sys::dos::kOk) {
    return "cannot write " + ownHostPath;
  }
  return "";
}

void SaveSetupToProgramFile(Program& p) {
  std::string path = ProgramPathOf(p).substr(0, kMaxPathLength);
  // The popup's one row holds at most the screen's width: a long path keeps its end.
  const std::size_t room = static_cast<std::size_t>(p.toolkit.Cols() - 4) - kSavingText.size();
  if (path.size() > room) path = "..." + path.substr(path.size() - (room - 3));
  const std::string message = std::string(kSavingText) + path;
  const int length = static_cast<int>(message.size());
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, std::min(38, 74 - length), kSavePopupRow, length + 3, 2, "");
  ui::HiWrite(p, "| " + message);

  WriteBlockIntoFile(p);

  if (!p.state.dos.Failed) p.toolkit.Delay(kSaveWaitMs);
  ui::ClosePopup(p);
}

void ApplySettings(Program& p) {
  const Settings& s = p.settings;
  core::CoreState& core = p.state.core;
  tk::Toolkit& tk = p.toolkit;

  tk.sound = s.Sound != 0;
  tk.explode = s.Explode != 0;
  tk.shadow = s.Shadow != 0;
  tk.snow = s.Snow != 0;
  tk.SetSnow(tk.snow);
  tk.explodeDelay = s.ExplodeDelay;

  // The mode found at start is what the exit sequence returns to, so it is taken before any switch.
  if (core.startVideoMode == 0) core.startVideoMode = tk.CurrentMode();
  const uint16_t startText = core.startVideoMode & 0x00FF;

  uint16_t wanted = tk::video::kColour80;
  if (!core.LcdOption) {
    wanted = startText;
    if (s.EgaMode) wanted |= tk::video::kFontVariant;
  }
  if (wanted != tk.CurrentMode()) tk.SetMode(wanted);

  core.ColourFlag = core.LcdOption || !(startText == tk::video::kMono ||
                                        startText == tk::video::kBlackWhite80 || s.MonoOnly);

  const std::string temp = s.TempPath.str();
  core.WorkingTempDir = temp.empty() ? "." : temp;
}

}  // namespace config
