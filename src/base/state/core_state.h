// Start-up, main-loop and keyboard state.
#pragma once

#include <cstdint>
#include <string>

namespace core {

struct CoreState {
  // DOS form when the file lies on a drive, else the host path; "" until a save needs it.
  std::string ProgramPath;
  std::string programHostPath;  // the running program's own host file, whole: what a save patches
  std::string CommandLine;
  bool LcdOption = false;
  bool ColourFlag = false;
  uint16_t startVideoMode = 0;
  int savedCursorCol = 1;
  int savedCursorRow = 1;
  std::string StartDirectory;
  std::string WorkingTempDir;
  uint8_t RedrawLevel = 0;
  bool quit = false;
  bool quitIntoCurrent = false;  // the quit question was answered C
  // Set by a command whose changes need a new screen; the main loop restarts after it.
  bool restartRequested = false;
  // The function-key table is read after the first screen is drawn, before the first key.
  bool fkeyTablePending = false;
  int listRightEdge = 34;
  int screenRightEdge = 80;
  // Per-cycle flags cleared by the main loop.
  bool templateNamedMarked = false;
  bool targetDialogActive = false;
};

inline constexpr uint8_t kNoPendingKey = ' ';

struct KeyState {
  uint8_t PendingKey = kNoPendingKey;
  uint8_t LastKey = 0;
  bool NotAborted = true;
  bool upcase = false;
  bool lineInput = false;
  bool extended = false;
  // The character of the last key read, as typed (also one no key code stands for); 0 for a
  // key that is no character.
  char32_t typed = 0;
  uint8_t keyCounter = 0;
};

}  // namespace core
