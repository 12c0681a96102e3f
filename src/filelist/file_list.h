// The file list's primitives (marks, totals, removal) and the reading of a directory.
#pragma once

#include <cstdint>
#include <string>

struct Program;

namespace filelist {

int64_t EntryKB(const Program& p, int index);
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
void SetPathAndMask(Program& p, std::string spec);

}  // namespace filelist
