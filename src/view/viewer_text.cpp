/*
 * Turns raw bytes into rows of at most 255 characters and finds the lines of a file by number.
 * FileText scans forward in chunks, noting where each line starts and how wide the widest one is
 * once decoded; Line later reads the bytes again through a smaller window. Both paths share one
 * file handle through ReadAt, which stops for good at the first error. LineText serves lines
 * already in memory and decodes nothing.
 */
#include "view/viewer_text.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/cp437.h"

namespace view {

namespace {

// Enough bytes of a line to make 255 characters of it, however it is encoded.
constexpr size_t kHeadBytes = 4 * kMaxViewLine + 4;
constexpr uint32_t kChunkBytes = 64 * 1024;
// Must not fall below kHeadBytes (4 * 255 + 4 = 1024), or a fresh window could not hold the whole
// head of a long line.
constexpr uint32_t kWindowBytes = 16 * 1024;
// One step of reading ahead: about a millisecond of work, so a key never waits behind it.
constexpr int kChunksPerStep = 16;
constexpr int kChunksPerSmallStep = 4;

constexpr char kMissingChar = '?';

struct StandIn {
  char32_t from;
  char to;
};
// Common typographic characters that code page 437 lacks.
constexpr StandIn kStandIns[] = {
    {0x2018, '\''}, {0x2019, '\''}, {0x201A, ','}, {0x201C, '"'}, {0x201D, '"'},
    {0x201E, '"'},  {0x2010, '-'},  {0x2011, '-'}, {0x2012, '-'}, {0x2013, '-'},
    {0x2014, '-'},  {0x2212, '-'},  {0x2022, 7},   {0x2039, '<'}, {0x203A, '>'},
};

enum class Utf8 { kOk, kBad, kTruncated };

// Needs i < s.size(), and moves i only on kOk, so a caller must leave its loop on the other
// results. The bytes E2 80 94 give 0x02, then 0x80, then 0x2014.
Utf8 NextCodePoint(std::string_view s, size_t& i, char32_t& cp) {
  const auto lead = static_cast<unsigned char>(s[i]);
  if (lead < 0x80) {
    cp = lead;
    ++i;
    return Utf8::kOk;
  }
  size_t length;
  char32_t least;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, least = 0x10000;
  } else {
    return Utf8::kBad;
  }
  for (size_t k = 1; k < length; ++k) {
    if (i + k >= s.size()) return Utf8::kTruncated;
    const auto next = static_cast<unsigned char>(s[i + k]);
    if ((next & 0xC0) != 0x80) return Utf8::kBad;
    cp = (cp << 6) | (next & 0x3F);
  }
  // Rejects overlong forms, surrogates and values past the Unicode range. C0 80 decodes to 0,
  // below the least value 0x80 for two bytes, and is bad.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return Utf8::kBad;
  i += length;
  return Utf8::kOk;
}

// Whether the bytes hold UTF-8 beyond plain ASCII (and nothing that is not UTF-8).
bool IsUtf8Text(std::string_view raw, bool cut) {
  bool beyondAscii = false;
  for (size_t i = 0; i < raw.size();) {
    if (static_cast<unsigned char>(raw[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t cp;
    switch (NextCodePoint(raw, i, cp)) {
      case Utf8::kOk: beyondAscii = true; break;
      case Utf8::kBad: return false;
      // A broken tail passes only in a cut line that has already shown one whole sequence beyond
      // ASCII.
      case Utf8::kTruncated: return cut && beyondAscii;
    }
  }
  return beyondAscii;
}

char Cp437Of(char32_t cp) {
  if (cp < 0x80) return static_cast<char>(cp);
  const int byte = cp437::FromUnicode(cp);
  if (byte >= 0) return static_cast<char>(byte);
  for (const StandIn& s : kStandIns) {
    if (s.from == cp) return s.to;
  }
  return kMissingChar;
}

// Tab stops count characters already put out, not source bytes: at size 3 a tab adds 5 spaces, at
// size 8 it adds 8, and at 250 the stop 256 is capped to 255. The size must not exceed
// kMaxViewLine on entry, or the subtraction wraps around.
void Put(std::string& out, char c) {
  if (c != '\t') {
    out += c;
    return;
  }
  const size_t stop = std::min<size_t>((out.size() / kTabStop + 1) * kTabStop, kMaxViewLine);
  out.append(stop - out.size(), ' ');
}

}  // namespace

void DecodeTextLine(std::string_view raw, bool cut, std::string& out) {
  // In a cut line the last byte is not the end of the line, so a CR there is kept.
  if (!cut && !raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  out.clear();
  if (IsUtf8Text(raw, cut)) {
    for (size_t i = 0; i < raw.size() && out.size() < kMaxViewLine;) {
      char32_t cp;
      // IsUtf8Text has already walked the line, so this stops only at the broken tail of a cut
      // line, which is dropped.
      if (NextCodePoint(raw, i, cp) != Utf8::kOk) break;
      Put(out, Cp437Of(cp));
    }
  } else {
    for (size_t i = 0; i < raw.size() && out.size() < kMaxViewLine; ++i) Put(out, raw[i]);
  }
  if (out.size() > kMaxViewLine) out.resize(kMaxViewLine);
}

// Keeps a reference and measures the width once, so the vector must outlive this object and stay
// unchanged meanwhile.
LineText::LineText(const std::vector<std::string>& lines) : lines_(lines) {
  for (const std::string& line : lines_) {
    longest_ = std::max(longest_, static_cast<int>(line.size()));
  }
}

std::string LineText::Line(int n) {
  if (n < 1 || n > Count()) return {};
  return lines_[n - 1];
}

FileText::FileText(sys::System& system, sys::Handle handle) : system_(system), handle_(handle) {}

// Seeks only when the handle is elsewhere, as after Line has fetched a window between two scans.
// The first error is kept and makes later calls fail at once, with got at 0.
bool FileText::ReadAt(uint64_t offset, char* buffer, uint32_t count, uint32_t& got) {
  got = 0;
  if (error_ != sys::dos::kOk) return false;
  if (offset != position_) {
    int64_t at = 0;
    const sys::DosCode code =
        system_.SeekFile(handle_, static_cast<int64_t>(offset), sys::SeekFrom::kStart, at);
    if (code != sys::dos::kOk) {
      error_ = code;
      return false;
    }
    position_ = static_cast<uint64_t>(at);
  }
  const sys::DosCode code = system_.ReadFile(handle_, buffer, count, got);
  if (code != sys::dos::kOk) {
    error_ = code;
    got = 0;
    return false;
  }
  position_ += got;
  return true;
}

// The start is stored only when the line is finished, so Count never includes a line still being
// scanned. Reaching kMaxViewLines ends the index as the end of the file does.
void FileText::EndLine() {
  DecodeTextLine(head_, head_.size() >= kHeadBytes, decoded_);
  longest_ = std::max(longest_, static_cast<int>(decoded_.size()));
  starts_.push_back(lineStart_);
  inLine_ = false;
  if (Count() >= kMaxViewLines) complete_ = true;
}

void FileText::ScanChunk() {
  if (complete_) return;
  chunk_.resize(kChunkBytes);
  uint32_t got = 0;
  if (!ReadAt(scanned_, chunk_.data(), kChunkBytes, got) || got == 0) {
    // A last line without a line end is a line too.
    if (inLine_) EndLine();
    complete_ = true;
  } else {
    const char* data = chunk_.data();
    size_t i = 0;
    while (i < got && !complete_) {
      // A line begins only when a byte exists for it, and inLine_ carries it across chunks.
      // "a\nb\n" gives the starts 0 and 2, with no empty third line.
      if (!inLine_) {
        inLine_ = true;
        lineStart_ = scanned_ + i;
        head_.clear();
      }
      const void* lineEnd = std::memchr(data + i, '\n', got - i);
      const size_t end = lineEnd != nullptr ? static_cast<const char*>(lineEnd) - data : got;
      if (head_.size() < kHeadBytes) {
        head_.append(data + i, std::min(end - i, kHeadBytes - head_.size()));
      }
      i = end;
      if (lineEnd != nullptr) {
        ++i;
        EndLine();
      }
    }
    scanned_ += got;
  }
  // Released only after the loop, since data points into chunk_ and EndLine reads head_.
  if (complete_) {
    std::vector<char>().swap(chunk_);
    std::string().swap(head_);
  }
}

void FileText::EnsureLines(int n) {
  while (!complete_ && Count() < n) ScanChunk();
}

// A step that finds nothing but the end of the file still returns true, as Complete has changed.
bool FileText::ReadAhead(bool small) {
  if (complete_) return false;
  const int chunks = small ? kChunksPerSmallStep : kChunksPerStep;
  for (int k = 0; k < chunks && !complete_; ++k) ScanChunk();
  return true;
}

std::string FileText::Line(int n) {
  if (n < 1 || n > Count()) return {};
  const uint64_t start = starts_[n - 1];
  // The last known line has no following start, so only kHeadBytes limits it.
  const uint64_t next =
      n < Count() ? starts_[n] : std::numeric_limits<uint64_t>::max();
  const uint64_t wanted = std::min<uint64_t>(next - start, kHeadBytes);
  // A short window reached the end of the file or a read error, so reading again would bring no
  // more bytes for a line inside it.
  const bool windowAtEnd = windowLength_ < kWindowBytes;
  const bool covered = start >= windowStart_ && start <= windowStart_ + windowLength_ &&
                       (start + wanted <= windowStart_ + windowLength_ || windowAtEnd);
  if (!covered || window_.empty()) {
    window_.resize(kWindowBytes);
    uint32_t got = 0;
    ReadAt(start, window_.data(), kWindowBytes, got);
    // The window starts at the requested line, so rows drawn downwards mostly share one read,
    // while a line above it needs another.
    windowStart_ = start;
    windowLength_ = got;
  }
  const size_t from = static_cast<size_t>(start - windowStart_);
  size_t length = std::min<size_t>(wanted, windowLength_ - from);
  std::string_view raw(window_.data() + from, length);
  const size_t lineEnd = raw.find('\n');
  // Matches the test in EndLine, so a line is decoded here just as it was measured for longest_.
  const bool cut = lineEnd == std::string_view::npos && raw.size() >= kHeadBytes;
  if (lineEnd != std::string_view::npos) raw = raw.substr(0, lineEnd);
  std::string line;
  DecodeTextLine(raw, cut, line);
  return line;
}

}  // namespace view
