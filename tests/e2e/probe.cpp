// Test probe: the screen toolkit on the terminal back end, showing each key as its BIOS pair.
// Keys: q quits; f changes every cell of the window, c changes two cells, d moves a bar down a
// list of names as a file list does (for byte counts); r gives the terminal to a shell child.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "terminal/terminal_backend.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr tk::FrameChars kDoubleFrame = {0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xCD, 0xBA, 0xBA};
constexpr uint8_t kTextAttr = 0x1E;    // yellow on blue
constexpr uint8_t kFrameAttr = 0x1B;   // light cyan on blue
constexpr uint8_t kHeaderAttr = 0x4F;  // white on red

std::string Hex(uint8_t b) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02X", b);
  return buf;
}

// The child reports the terminal modes it got and waits for a line.
constexpr const char* kChildScript =
    "echo child-ran; stty -a | tr -s ' ;' '\\n\\n' | grep -x -E -- '-?(icanon|echo|isig)' | "
    "sed 's/^/child-mode:/'; read line";

int RunChild(tk::TerminalBackend& backend) {
  backend.ReleaseTerminal();
  int status = -1;
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", kChildScript, static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid > 0) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  backend.ReclaimTerminal();
  return status;
}

}  // namespace

int main() {
  auto backend = tk::TerminalBackend::Open();
  if (!backend) return 2;
  tk::Toolkit toolkit(*backend);
  toolkit.SetMode(tk::video::kColour80);
  toolkit.SetCursorVisible(false);
  toolkit.SetFrameChars(kDoubleFrame);
  tk::WindowHandle window = toolkit.CreateWindow(2, 2, 79, 24, {kTextAttr, kFrameAttr, kHeaderAttr}, 0);
  toolkit.SetHeader(window, " Probe ");
  toolkit.Draw(window);
  toolkit.WriteAt(2, 1, "pid " + std::to_string(getpid()), kTextAttr);
  toolkit.WriteAt(2, 2, "colours " + std::string(backend->HasColours() ? "yes" : "no"), kTextAttr);
  // Every background with its complement as foreground: "0123456789ABCDEF".
  for (int i = 0; i < 16; ++i) {
    toolkit.WriteAt(2 + i, 4, std::string(1, "0123456789ABCDEF"[i]),
                    static_cast<uint8_t>((i << 4) | (15 - i)));
  }
  // A few glyphs of the PC set: shade, block, diamond, arrow, e acute.
  toolkit.WriteAt(2, 5, "\xB0\xDB\x04\x1A\x82", kTextAttr);
  // A list of names with a bar on one of them.
  constexpr uint8_t kBarAttr = 0x30;  // black on cyan
  constexpr int kListTop = 9, kListRows = 10;
  for (int i = 0; i < kListRows; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "FILE%04d.TXT", i + 1);
    toolkit.WriteAt(3, kListTop + i, name, i == 0 ? kBarAttr : kTextAttr);
  }
  int bar = 0;
  toolkit.WriteAt(2, 6, "ready", kTextAttr);

  int count = 0;
  int fill = 0;
  for (;;) {
    tk::KeyPair k = toolkit.ReadKey();
    ++count;
    toolkit.WriteAt(2, 3, "key " + Hex(k.ch) + ":" + Hex(k.scan) + " #" + std::to_string(count) + "   ",
                    kTextAttr);
    if (k.ch == 'q') break;
    if (k.ch == 'f') {
      ++fill;
      for (int row = 20; row <= toolkit.WindowHeight(window); ++row) {
        toolkit.WriteAt(1, row, std::string(toolkit.WindowWidth(window), static_cast<char>('A' + (fill + row) % 26)),
                        static_cast<uint8_t>(0x10 | ((fill + row) % 15 + 1)));
      }
    } else if (k.ch == 'd') {
      toolkit.ChangeAttr(3, kListTop + bar, 12, kTextAttr);
      bar = (bar + 1) % kListRows;
      toolkit.ChangeAttr(3, kListTop + bar, 12, kBarAttr);
    } else if (k.ch == 'r') {
      int status = RunChild(*backend);
      toolkit.WriteAt(2, 7, "child status " + std::to_string(status) + "   ", kTextAttr);
    } else if (k.ch == 'c') {
      toolkit.WriteAt(10, 12, std::string(1, static_cast<char>('0' + count % 10)), 0x1F);
      toolkit.WriteAt(60, 18, std::string(1, static_cast<char>('0' + count % 10)), 0x4E);
    }
  }
  return 0;
}
