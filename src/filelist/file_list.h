// The file list's primitives (marks, totals, removal) and the reading of a directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Program;

namespace filelist {

int64_t EntryKB(const Program& p, int index);
// The entry's host name as the host holds it (UTF-8 as a rule); its alias when they are the same.
std::string_view HostName(const Program& p, int index);
// Whether the host name differs from the alias in anything, letter case included.
bool HasOwnHostName(const Program& p, int index);
// The host name when it differs from the alias, else "".
std::string_view OwnHostName(const Program& p, int index);
// After a command renamed the entry: its host name as the system now gives it.
void RefreshHostName(Program& p, int index);
bool IsMarked(const Program& p, int index);
void MarkEntry(Program& p, int index);
void UnmarkEntry(Program& p, int index);
void UnmarkAll(Program& p);
void RemoveEntry(Program& p, int index);
// A directory is read without the bits kept in each entry's stored attribute where nothing
// depends on them at once (outside novice mode); they are read for the rows shown, and for
// every entry before a command runs.
void CompleteAttributes(Program& p, int from, int to);
void CompleteAllAttributes(Program& p);
void ReadDirectory(Program& p);
void RereadList(Program& p);
void RefreshList(Program& p, bool keepPosition);
int FindByName(Program& p, std::string text);
// The entry whose own host name comes first in name order (letter case ignored) among those that
// begin with the typed text (UTF-8); 0 when none does.
int FindByHostName(const Program& p, std::string_view typed);
void SetPathAndMask(Program& p, std::string spec);

}  // namespace filelist
