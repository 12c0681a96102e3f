// The terminal key decoder fed arbitrary input in arbitrary pieces, with the escape delay running
// out at arbitrary moments. Every key must come from at least one byte, and once the delay has run
// out nothing may stay held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminal/key_decoder.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte chooses the flavour and whether the terminal adds sequences of its own, the
  // second how the rest is cut into reads.
  const uint8_t options = data[0];
  const uint8_t cut = data[1] | 1;
  std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);

  tk::KeyDecoder decoder(options & 1 ? tk::KeyDecoder::Flavour::kRxvt
                                     : tk::KeyDecoder::Flavour::kStandard);
  if (options & 2) {
    decoder.AddSequence("\x1bOP", {0, 0x3B});
    decoder.AddSequence("\x1b[11~", {0, 0x3B});
    decoder.AddSequence("\x1b[", {0, 0x01});  // a prefix of every CSI sequence
  }
  size_t keys = 0;
  size_t fed = 0;
  size_t step = 0;
  while (fed < input.size()) {
    const size_t piece = 1 + (cut * (step + 1)) % 17;
    const std::string_view part = input.substr(fed, piece);
    decoder.Feed(part);
    fed += part.size();
    while (decoder.HasKey()) {
      decoder.TakeKey();
      ++keys;
    }
    if ((options >> 2) & (1u << (step % 6))) {
      decoder.Expire();
      Check(!decoder.Incomplete());
      while (decoder.HasKey()) {
        decoder.TakeKey();
        ++keys;
      }
    }
    ++step;
  }
  decoder.Expire();
  Check(!decoder.Incomplete());
  while (decoder.HasKey()) {
    decoder.TakeKey();
    ++keys;
  }
  Check(keys <= fed);
  decoder.Reset();
  Check(!decoder.HasKey() && !decoder.Incomplete());
  return 0;
}
