/*
 * Answers the two options that only print text. The argument scan writes the usage or the version
 * to standard output and reports by its result whether it did, so the caller can tell an answered
 * call from a normal start. It needs no program state, only the arguments.
 */
#include "core/usage.h"

#include <cstdio>
#include <cstring>

namespace core {
namespace {

#ifndef BV9_VERSION
// Must be a string literal when the build defines it, since it is pasted between two other
// literals in the version line.
#define BV9_VERSION "unknown"
#endif

// One literal joined from many, so a line breaks only where it ends in \n.
constexpr const char* kUsage =
    "Usage: bv9 [DIRECTORY][MASK] [/L]\n"
    "A keyboard-driven file manager for the terminal, in the manner of the DOS file managers.\n"
    "\n"
    "  DIRECTORY  where to start: a DOS path (C:\\WORK) or a host path (~/work, ../notes)\n"
    "  MASK       list only the names that match (*.TXT, C:\\WORK\\*.TXT, '~/work/*.txt')\n"
    "  /L         the laptop colours\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "  --take-settings OLD\n"
    "             take the settings saved in the program file OLD, and exit\n"
    "\n"
    "Keys: F1 help, the arrows and PgUp/PgDn move, Right and Left mark and unmark, C copy,\n"
    "M move, D delete, R rename, F5 drive, F6 path, F7 tree, Alt-S setup, Q or Esc quit,\n"
    "Alt-X quit at once. F4 runs a command, F2 the pointed file, Tab shows the programmable\n"
    "keys of BV9.SET.\n"
    "\n"
    "Environment:\n"
    "  BV9            appended to the command line (BV9=/L for the laptop colours)\n"
    "  BV9_DRIVE_C    the directory drive C: stands for (default /); BV9_DRIVE_D and the\n"
    "                 other letters add drives\n"
    "  BV9_PRN        the printer: |command pipes to it, anything else is a file to append\n"
    "                 to (default |lpr)\n"
    "  BV9_CHOOSEDIR  a file to write the directory the program ends in to (see bv9.sh)\n"
    "  VISUAL, EDITOR the editor E runs when the Editor setting names no program here\n"
    "  PAGER          the viewer V runs when the View setting names no program here\n"
    "  TMPDIR         for list files when the listed directory cannot be written\n"
    "\n"
    "The settings are kept inside the program file (Alt-S, then S); an install over an old copy\n"
    "keeps them (see --take-settings). See bv9(1).\n";

}  // namespace

bool AnswerInformationOptions(int argc, char** argv) {
  // Element 0 is the program's name. The first match ends the scan: "--version --help" prints the
  // version alone. Only a whole argument matches, at whatever position it stands.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return true;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fputs("bv9 (Borvane) " BV9_VERSION "\n", stdout);
      return true;
    }
  }
  return false;
}

}  // namespace core
