// Copy, move and delete for the pointed file (C, M, D) and for the marked files (Alt-C, Alt-M,
// Alt-D): the questions, the progress popups, and the list and marks kept in step.
#pragma once

struct Program;

namespace fileops {

void DeleteFileCommand(Program& p);
void DeleteMarkedCommand(Program& p);
void CopyFileCommand(Program& p);
void MoveFileCommand(Program& p);
void CopyMarkedCommand(Program& p);
void MoveMarkedCommand(Program& p);

}  // namespace fileops
