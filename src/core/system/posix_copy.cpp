// Whole-file copies: staged files, the data copy, host metadata, flushing.
#include "core/system/posix_system.h"

namespace sys {

// The seven operations here answer with DosCode 1 at once and touch neither their arguments nor
// the disk; the Handle passed by reference to CreateStaged keeps the value the caller gave it.
DosCode PosixSystem::CreateStaged(const std::string&, Handle&) { return 1; }
DosCode PosixSystem::CommitStaged(Handle, const std::string&, uint8_t, bool) { return 1; }
DosCode PosixSystem::CopyData(Handle, Handle, const CopyProgress&) { return 1; }
DosCode PosixSystem::CopyHostMetadata(Handle, Handle) { return 1; }
DosCode PosixSystem::FlushFile(Handle) { return 1; }
DosCode PosixSystem::FlushDirectoryOf(const std::string&) { return 1; }
DosCode PosixSystem::RenameReplacing(const std::string&, const std::string&) { return 1; }

}  // namespace sys
