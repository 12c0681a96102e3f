// The system services over POSIX: drive letters over host directories, 8.3 aliases over host
// names, DOS attributes over permissions and the user.DOSATTRIB extended attribute.
//
// Strings on the DOS side (paths, names) are code page 437; strings on the host side (HostPathOf,
// DosPathOfHost, the host-file services, the programs and arguments given to children) are the
// host's own bytes, so that a child always gets a name it can open.
//
// One class per job implements that job's interface (posix_drives.h, posix_search.h, ...). The
// pieces they share are virtual bases made once here: the drive map (drive_map.h), the open-file
// table and the copy run (posix_handles.h). A job that needs another job's service asks the
// interface, which this composition answers. PosixSystem itself overrides nothing.
#pragma once

#include "platform/system.h"
#include "posix/drive_map.h"
#include "posix/posix_children.h"
#include "posix/posix_copy.h"
#include "posix/posix_drives.h"
#include "posix/posix_entries.h"
#include "posix/posix_files.h"
#include "posix/posix_host.h"
#include "posix/posix_search.h"
#include "posix/posix_tree.h"

namespace sys {

class PosixSystem : public System,
                    public PosixDrives,
                    public PosixSearch,
                    public PosixFiles,
                    public PosixEntries,
                    public PosixCopyStaging,
                    public PosixTreeRemoval,
                    public PosixChildren,
                    public PosixHost {
 public:
  using Environment = DriveMap::Environment;
  using DriveMap::FromProcess;

  explicit PosixSystem(Environment env) { Start(std::move(env)); }
  PosixSystem(const PosixSystem&) = delete;
  PosixSystem& operator=(const PosixSystem&) = delete;

  // Who holds the terminal while a child runs, and whom a wait for the printer asks for an Esc.
  void SetTerminalControl(TerminalControl* terminal) {
    PosixFiles::SetTerminalControl(terminal);
    PosixChildren::SetTerminalControl(terminal);
  }
};

}  // namespace sys
