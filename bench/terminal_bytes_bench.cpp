// Bytes the terminal back end sends for typical screen changes, measured on a pseudo-terminal.
// Run by hand: terminal_bytes_bench [TERM]   (default xterm-256color)
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "terminal/terminal_backend.h"

namespace {

constexpr int kCols = 80, kRows = 25;
constexpr int kRepeats = 10;

// A screen like the main one: a blue list with a cyan bar, a grey panel, framed.
tk::Screen MainLikeScreen() {
  tk::Screen s;
  s.cols = kCols;
  s.rows = kRows;
  s.cells.assign(kCols * kRows, tk::Cell{});
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      tk::Cell& c = s.at(col, row);
      bool list = col <= 34;
      c.attr = list ? 0x1F : 0x70;
      if (row == 1 || row == kRows || col == 1 || col == 34 || col == 35 || col == kCols) {
        c.ch = (row == 1 || row == kRows) ? 0xCD : 0xBA;
      } else if (list) {
        std::string name = "FILE" + std::to_string(1000 + row) + ".TXT    " + std::to_string(row * 137);
        c.ch = col - 3 >= 0 && col - 3 < static_cast<int>(name.size()) ? name[col - 3] : ' ';
      } else {
        c.ch = static_cast<uint8_t>('a' + (row + col) % 26);
      }
    }
  }
  return s;
}

void SetBar(tk::Screen& s, int row, uint8_t attr) {
  for (int col = 2; col <= 33; ++col) s.at(col, row).attr = attr;
}

// The measured side: the back end on the pty, one change per key from the parent.
int RunBackend() {
  auto backend = tk::TerminalBackend::Open();
  if (!backend) return 1;
  tk::Screen s = MainLikeScreen();
  int bar = 2;
  SetBar(s, bar, 0x30);
  backend->Present(s, 1, 1, false);
  int flip = 0;
  for (;;) {
    sys::KeyPair k = backend->ReadKey();
    switch (k.ch) {
      case '1':  // two cells far apart
        ++flip;
        s.at(10, 5).ch = static_cast<uint8_t>('0' + flip % 10);
        s.at(60, 20).ch = static_cast<uint8_t>('0' + flip % 10);
        break;
      case '2':  // the bar moves down one row
        SetBar(s, bar, 0x1F);
        bar = bar >= kRows - 1 ? 2 : bar + 1;
        SetBar(s, bar, 0x30);
        break;
      case '3':  // the terminal's content is lost: everything again
        backend->Invalidate();
        break;
      case '4':  // every cell changes
        ++flip;
        for (tk::Cell& c : s.cells) c.ch = static_cast<uint8_t>('A' + (flip + (&c - &s.cells[0])) % 26);
        break;
      case 'q':
        return 0;
      default:
        break;
    }
    backend->Present(s, 1, 1, false);
  }
}

// Reads until the pty is quiet for a while; returns the byte count.
size_t Drain(int fd, int quietMs = 150) {
  size_t total = 0;
  char buf[8192];
  for (;;) {
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, quietMs) <= 0) return total;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return total;
    total += static_cast<size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* term = argc > 1 ? argv[1] : "xterm-256color";
  struct winsize ws {};
  ws.ws_col = kCols;
  ws.ws_row = kRows;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) {
    std::perror("forkpty");
    return 1;
  }
  if (pid == 0) {
    setenv("TERM", term, 1);
    setenv("LANG", "C.UTF-8", 1);
    _exit(RunBackend());
  }
  size_t first = Drain(master, 300);
  std::printf("terminal %s, %dx%d\n", term, kCols, kRows);
  std::printf("  %-34s %8zu bytes\n", "start-up and first full screen", first);
  struct Phase {
    char key;
    const char* what;
  };
  const Phase phases[] = {{'1', "two cells changed"},
                          {'2', "bar moved down a 32-cell row"},
                          {'4', "every cell changed"},
                          {'3', "full repaint after invalidate"}};
  for (const Phase& phase : phases) {
    size_t total = 0;
    for (int i = 0; i < kRepeats; ++i) {
      ssize_t ignored = write(master, &phase.key, 1);
      (void)ignored;
      total += Drain(master);
    }
    std::printf("  %-34s %8.1f bytes (mean of %d)\n", phase.what,
                static_cast<double>(total) / kRepeats, kRepeats);
  }
  ssize_t ignored = write(master, "q", 1);
  (void)ignored;
  Drain(master);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
