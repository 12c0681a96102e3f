// Copy staging over POSIX: staged files put in place by one rename, the data copy through the
// kernel's offload or a large buffer, host metadata, flushing to disk.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <unordered_set>

#include "platform/copy_staging.h"
#include "platform/entries.h"
#include "platform/files.h"
#include "posix/drive_map.h"
#include "posix/posix_handles.h"

namespace sys {

// Opens and closes through the open-file services and renames through the entry services of
// the system it is part of.
class PosixCopyStaging : public virtual CopyStaging,
                         protected virtual DriveMap,
                         protected virtual OpenFileTable,
                         protected virtual CopyRunHolder,
                         protected virtual Files,
                         protected virtual Entries {
 public:
  // Stages copies under hidden temporary names, as on file systems without unnamed files.
  void StageUnderNames(bool on) { stageUnderNames_ = on; }

  DosCode ExamineCopyTarget(Handle source, const std::string& destination,
                            CopyTarget& target) override;
  DosCode ExamineMoveTarget(const std::string& source, const std::string& destination,
                            CopyTarget& target) override;
  void BeginCopyRun(const std::string& targetDir) override;
  void EndCopyRun() override;
  void ForgetPlaced() override;
  DosCode UnchangedSinceOpen(Handle handle, bool& unchanged) override;
  DosCode CreateStaged(const std::string& destination, Handle& handle) override;
  DosCode CommitStaged(Handle staged, const std::string& destination, uint8_t attributes,
                       bool flush) override;
  DosCode CopyData(Handle source, Handle target, const CopyProgress& progress) override;
  DosCode CopyHostMetadata(Handle source, Handle target) override;
  DosCode FlushFile(Handle handle) override;
  DosCode FlushDirectoryOf(const std::string& path) override;
  DosCode RenameReplacing(const std::string& from, const std::string& to) override;
  DosCode SameAsOpenFile(Handle handle, const std::string& path, bool& same) override;
  DosCode LongNameOfOpenFile(Handle handle, std::string& longName) override;
  DosCode LongNameOf(const std::string& path, std::string& longName) override;

 private:
  // Where one copy lands.
  DosCode PlaceCopy(const std::string& destination, const std::string& sourceHost,
                    const std::string& sourceAlias, CopyPlace& place);
  DosCode ExamineTarget(dev_t dev, ino_t ino, const std::string& sourceHost,
                        const std::string& sourceDir, const std::string& destination,
                        CopyTarget& target, std::shared_ptr<CopyPlace>* examined);
  // The commit of a staged file: where it goes, how it takes the name, what the tables learn.
  DosCode PutStagedInPlace(OpenFileEntry& entry, const std::string& destination,
                           uint8_t attributes, bool flush);
  DosCode PlaceStagedAgain(const OpenFileEntry& entry, const std::string& destination,
                           std::shared_ptr<CopyPlace>& place);
  struct StagedLink;
  void NotePlaced(const CopyPlace& place, const std::string& target);
  bool InCopyRun(const std::string& destination, const std::string& typed) const;
  // The parts of PlaceCopy: the run's own directory; written as its source's own alias or host
  // name, the source's long name (the spelling it is written by, empty where no DOS spelling
  // stands for it); the written spelling an existing entry of another case takes.
  Lookup PlaceInRun(const std::string& typed, CopyPlace& place, std::string& typedHost);
  std::string KeepLongName(CopyPlace& place, const std::string& typedHost);
  void NoteCaseName(CopyPlace& place, const std::string& written);

  std::shared_ptr<CopyPlace> examined_;  // the last ExamineCopyTarget, for the CreateStaged after it
  std::unordered_set<std::string> placed_;  // host paths the commits since ForgetPlaced made
  bool stageUnderNames_ = false;
};

}  // namespace sys
