// Terminal input bytes to BIOS keyboard pairs: a character {ch, 0} or an extended key {0, scan}.
//
// Pure and table-driven: the terminal back end feeds it whatever read() returned and asks for the
// keys. A sequence cut short by the end of the input is held until more bytes come or the escape
// delay passes (Expire), which is how a lone Esc is told from the start of a key sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "base/key_codes.h"

namespace tk {

class KeyDecoder {
 public:
  // Terminals disagree about the legacy codes 25~..34~: the Linux console and VT220 send them for
  // Shift-F1..F8, rxvt for Shift-F3..F10.
  enum class Flavour { kStandard, kRxvt };

  explicit KeyDecoder(Flavour flavour = Flavour::kStandard) : flavour_(flavour) {}
  // The flavour a TERM value asks for.
  static Flavour FlavourForTerm(std::string_view term);

  // Adds a sequence of this terminal (from terminfo) that wins over the built-in table.
  void AddSequence(std::string sequence, sys::KeyPair key);

  void Feed(std::string_view bytes);
  bool HasKey() const { return !keys_.empty(); }
  sys::KeyPair TakeKey();
  const sys::KeyPair& PeekKey() const { return keys_.front(); }
  // Bytes are held that more input could turn into a longer sequence.
  bool Incomplete() const { return !held_.empty(); }
  // The escape delay passed with nothing more: decide what the held bytes were.
  void Expire();
  // Forgets held bytes and decoded keys (the terminal was given away meanwhile).
  void Reset();

 private:
  struct Step {
    size_t used = 0;        // 0: more bytes are needed
    bool hasKey = false;
    sys::KeyPair key;
  };
  void Decode(bool final);
  Step DecodeOne(std::string_view in, bool final) const;
  Step DecodeEscape(std::string_view in, bool final) const;
  Step DecodeUtf8(std::string_view in, bool final) const;
  bool MatchCustom(std::string_view in, bool final, Step& step) const;

  struct Custom {
    std::string sequence;
    sys::KeyPair key;
  };
  Flavour flavour_;
  std::vector<Custom> custom_;
  std::string held_;
  std::deque<sys::KeyPair> keys_;
};

}  // namespace tk
