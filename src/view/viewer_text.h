// The viewer's text: the lines of a file or of a help topic, as code page 437 rows.
//
// A file is indexed as it is read, never held whole: the viewer needs only the start of each line
// and the lines on the screen, so a file of any size shows its first page at once and the rest
// of the index is built while the viewer waits for keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"

namespace view {

inline constexpr int kMaxViewLine = 255;
inline constexpr int kMaxViewLines = 65529;
inline constexpr int kTabStop = 8;

// One line of a file as the viewer shows it: a final CR dropped, UTF-8 taken as its code page 437
// characters when the line is valid UTF-8 (else its bytes are code page 437 already), tabs
// expanded to stops of 8, at most 255 characters. `cut` says the bytes end inside the line, so
// a sequence broken off at the end does not make the line invalid UTF-8.
void DecodeTextLine(std::string_view raw, bool cut, std::string& out);

class ViewerText {
 public:
  virtual ~ViewerText() = default;
  // Lines known so far; all of them once Complete.
  virtual int Count() const = 0;
  virtual int Longest() const = 0;
  virtual bool Complete() const = 0;
  // Reads on until at least n lines are known or the text ends.
  virtual void EnsureLines(int n) = 0;
  void ReadAll() { EnsureLines(kMaxViewLines); }
  // One bounded step of reading ahead (about a megabyte, or a quarter of one when `small`); true
  // when it learned anything.
  virtual bool ReadAhead(bool small = false) = 0;
  // Line n (1-based); empty beyond the text.
  virtual std::string Line(int n) = 0;
};

class LineText : public ViewerText {
 public:
  explicit LineText(const std::vector<std::string>& lines);
  int Count() const override { return static_cast<int>(lines_.size()); }
  int Longest() const override { return longest_; }
  bool Complete() const override { return true; }
  void EnsureLines(int) override {}
  bool ReadAhead(bool = false) override { return false; }
  std::string Line(int n) override;

 private:
  const std::vector<std::string>& lines_;
  int longest_ = 0;
};

class FileText : public ViewerText {
 public:
  // Reads through an open handle that the caller closes after this object is gone.
  FileText(sys::System& system, sys::Handle handle);
  int Count() const override { return static_cast<int>(starts_.size()); }
  int Longest() const override { return longest_; }
  bool Complete() const override { return complete_; }
  void EnsureLines(int n) override;
  bool ReadAhead(bool small = false) override;
  std::string Line(int n) override;
  // The first read failure, if any (reading stops there, as at the end of the file).
  sys::DosCode error() const { return error_; }

 private:
  bool ReadAt(uint64_t offset, char* buffer, uint32_t count, uint32_t& got);
  void ScanChunk();
  void EndLine();

  sys::System& system_;
  sys::Handle handle_;
  std::vector<uint64_t> starts_;
  int longest_ = 0;
  bool complete_ = false;
  sys::DosCode error_ = sys::dos::kOk;
  uint64_t position_ = 0;  // the handle's file position
  uint64_t scanned_ = 0;   // bytes indexed
  bool inLine_ = false;
  uint64_t lineStart_ = 0;
  std::string head_;  // the beginning of the line being indexed, enough to measure it
  std::string decoded_;
  std::vector<char> chunk_;
  std::vector<char> window_;  // the bytes around the lines last shown
  uint64_t windowStart_ = 0;
  uint32_t windowLength_ = 0;
};

}  // namespace view
