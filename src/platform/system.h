// The system services: the program's only door to the operating system.
//
// The interface speaks DOS: drive letters, backslash paths, 8.3 names, packed stamps, attribute
// bytes and DOS error codes. One implementation maps it onto POSIX (posix_system.h); the program's
// parts never see a host path unless they hand one to a child or to the shell that started them.
//
// The services are grouped by job, one interface each; System is all of them at once, the one
// reference the program's parts are handed.
#pragma once

#include "platform/children.h"
#include "platform/copy_staging.h"
#include "platform/directory_search.h"
#include "platform/drives.h"
#include "platform/entries.h"
#include "platform/files.h"
#include "platform/host_environment.h"
#include "platform/tree_removal.h"

namespace sys {

class System : public virtual Drives,
               public virtual DirectorySearch,
               public virtual Files,
               public virtual Entries,
               public virtual CopyStaging,
               public virtual TreeRemoval,
               public virtual Children,
               public virtual HostEnvironment {};

}  // namespace sys
