// Directory search over POSIX: names read as the reader goes, the entries looked at ahead of it
// on the work pool's threads.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/directory_search.h"
#include "posix/drive_map.h"
#include "posix/work_pool.h"

namespace sys {

class PosixSearch : public virtual DirectorySearch, protected virtual DriveMap {
 public:
  DosCode FindFirst(const std::string& spec, uint8_t attributes, FindData& found) override;
  DosCode FindNext(FindData& found) override;
  void ReadStoredBits(const std::string& dir, const std::vector<std::string>& names,
                      std::vector<uint8_t>& attrs) override;

 private:
  struct Search;
  void AddReady(Search& search, const std::string& alias, const std::string& host,
                const struct stat& st, const std::string& hostPath);
  void FindNamed(Search& search, int dfd, const std::string& name);
  void StartListing(Search& search, const Located& loc, int dfd, const struct stat& dirStat,
                    const std::string& mask, const FindData& found);
  bool LookAhead(Search& search);

  WorkPool pool_;
};

}  // namespace sys
