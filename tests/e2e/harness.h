// End-to-end harness: a program in a pseudo-terminal, its output read by a terminal emulator
// (libvterm), keys sent as the bytes a terminal sends. Rows and columns are 1-based, as on the
// program's own screen.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

// The built program and the test probe, as the build names them.
std::string ProgramPath();
std::string ProbePath();
// The directory picker built beside the program.
std::string PickerPath();

struct Options {
  std::string binary;
  std::vector<std::string> args;
  // Added to a clean environment that holds TERM=xterm-256color, LANG=C.UTF-8, PATH and HOME
  // (HOME is the working directory); a value given here replaces those.
  std::map<std::string, std::string> env;
  std::string cwd;  // empty: the test's own working directory
  int cols = 80, rows = 25;
};

struct CellInfo {
  char32_t ch = U' ';
  int fg = 7;  // PC colour numbers 0-15, as the user sees them (reverse and bold applied)
  int bg = 0;
};

class Session {
 public:
  explicit Session(const Options& options);
  ~Session();  // kills the program (and its process group) if it still runs
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Send(std::string_view bytes);
  // Keys for a child the program runs: they do not count towards the program's own wait marks.
  void SendToChild(std::string_view bytes);
  // Waits for the text anywhere on the screen (the rows joined by newlines).
  bool WaitFor(std::string_view text, int ms = 3000);
  bool WaitForRegex(const std::string& re, int ms = 3000);
  // Waits until no output came for quietMs, or maxMs passed.
  void WaitQuiet(int quietMs = 50, int maxMs = 2000);
  // With BV9_WAIT_MARK set the program marks each moment it blocks for a key, with the count of
  // input bytes it has taken. Waits for a mark that covers every byte sent so far: the program
  // has answered all of them and waits for the next. False when none came within the time.
  bool WaitForKeyWait(int ms = 3000);
  int KeyWaits() const { return keyWaits_; }

  std::string Row(int row) const;  // UTF-8, trailing blanks kept
  std::string Screen() const;
  CellInfo Cell(int col, int row) const;
  int Cols() const { return cols_; }
  int Rows() const { return rows_; }

  // Output bytes, the program's wait marks not counted.
  size_t BytesReceived() const { return bytes_; }
  // Raw wait status in `status` (WIFEXITED, WEXITSTATUS, WIFSIGNALED ...); false on timeout.
  bool WaitExit(int ms, int& status);
  bool Running();
  void Resize(int cols, int rows);
  pid_t pid() const { return pid_; }
  // The pseudo-terminal's master side (its modes are the program's terminal's modes).
  int MasterFd() const { return master_; }

 private:
  bool Pump(int timeoutMs) const;  // reads what came within the time; true when anything did
  void Take(std::string_view bytes) const;  // the screen's bytes to the emulator, marks noted
  void Reap(bool block);

  pid_t pid_ = -1;
  int master_ = -1;
  int cols_, rows_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  mutable size_t bytes_ = 0;
  mutable bool eof_ = false;
  uint64_t sent_ = 0;
  mutable std::string held_;  // the start of a mark cut off by the end of a read
  mutable uint64_t markedInput_ = 0;
  mutable int keyWaits_ = 0;
  bool exited_ = false;
  int status_ = 0;
};

namespace keys {
extern const char* const kUp;
extern const char* const kDown;
extern const char* const kLeft;
extern const char* const kRight;
extern const char* const kHome;
extern const char* const kEnd;
extern const char* const kPgUp;
extern const char* const kPgDn;
extern const char* const kIns;
extern const char* const kDel;
extern const char* const kCtrlLeft;
extern const char* const kCtrlRight;
extern const char* const kCtrlHome;
extern const char* const kCtrlEnd;
extern const char* const kCtrlPgUp;
extern const char* const kCtrlPgDn;
extern const char* const kAltDown;
extern const char* const kEsc;
extern const char* const kEnter;
extern const char* const kTab;
extern const char* const kBackspace;
extern const char* const kF1;
extern const char* const kF2;
extern const char* const kF3;
extern const char* const kF4;
extern const char* const kF5;
extern const char* const kF6;
extern const char* const kF7;
extern const char* const kF8;
extern const char* const kF9;
extern const char* const kF10;
extern const char* const kAltA;
extern const char* const kAltC;
extern const char* const kAltD;
extern const char* const kAltM;
extern const char* const kAltO;
extern const char* const kAltP;
extern const char* const kAltS;
extern const char* const kAltT;
extern const char* const kAltV;
extern const char* const kAltX;
extern const char* const kAltY;
// F1..F10 with a modifier as xterm sends them: n is 1..10.
std::string ShiftF(int n);
std::string CtrlF(int n);
std::string AltF(int n);
std::string F(int n);
std::string Ctrl(char letter);  // Ctrl-A .. Ctrl-Z
std::string Alt(char letter);
}  // namespace keys

}  // namespace e2e
