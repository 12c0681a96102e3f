// Directory search: the entries of a directory that match a DOS wildcard and an attribute set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/dos.h"

namespace sys {

// One directory-search result and the state of the search that produced it.
struct FindData {
  uint8_t attr = 0;
  uint32_t stamp = 0;    // packed DOS date (high word) and time (low word)
  uint64_t size = 0;     // the host size; the file list clamps it to its 32-bit field
  std::string name;      // the 8.3 alias, upper case, with its dot ("README.TXT", ".", "..")
  std::string longName;  // the host name
  std::string hostName;  // the host name as the host holds it (UTF-8 as a rule), "" for "." and ".."
  // Set before FindFirst: leave the bits kept in the stored attribute (system, archive, and
  // hidden for a name without a leading dot) to ReadStoredBits, as reading them costs a call
  // per entry. Only for an attribute set that names hidden and system, so that those bits
  // decide nothing in the search itself.
  bool deferStoredBits = false;
  bool storedBitsPending = false;  // this result's stored bits are still to be read
  // Set before FindFirst: the reader takes at least this many results unless the search ends
  // first, so that the search may look that far ahead at once (0: not known).
  size_t wanted = 0;
  std::shared_ptr<void> search;    // owned by the implementation
};

class DirectorySearch {
 public:
  virtual ~DirectorySearch() = default;

  // Directory search with a DOS wildcard in the last component of spec.
  virtual DosCode FindFirst(const std::string& spec, uint8_t attributes, FindData& found) = 0;
  virtual DosCode FindNext(FindData& found) = 0;
  // Completes results that a deferred search of dir left pending: attrs[i], as the search gave
  // it for names[i], gets its stored bits. An entry that is gone keeps what it had.
  virtual void ReadStoredBits(const std::string& dir, const std::vector<std::string>& names,
                              std::vector<uint8_t>& attrs) = 0;
};

}  // namespace sys
