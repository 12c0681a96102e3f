#include "base/settings.h"

namespace config {
namespace {

template <std::size_t N>
constexpr void SetConst(PString<N>& field, std::string_view s) {
  field.length = static_cast<uint8_t>(s.size() < N ? s.size() : N);
  for (std::size_t i = 0; i < field.length; ++i) field.text[i] = s[i];
}

// The factory values of every field but the marker.
constexpr InstallArea FactoryValues() {
  InstallArea a{};
  a.Novice = 0;
  SetConst(a.Editor, "ME.EXE");
  SetConst(a.View, "ME.EXE");
  SetConst(a.Patch, "PATCH.EXE");
  a.EgaMode = 0;
  a.ExplodeDelay = 12;
  a.Explode = 0;
  a.Shadow = 1;
  a.Sound = 0;
  a.Snow = 0;
  a.integrityWord = 0;
  a.MiniHelp = 0;
  a.MonoOnly = 0;
  a.Resident = 0;
  a.MainDimColor = 0x17;
  a.MainHiColor = 0x1B;
  a.MainBorderColor = 0x12;
  a.SubDimColor = 0x67;
  a.SubHiColor = 0x6E;
  a.SubBorderColor = 0x62;
  a.HeaderColor = 0x5E;
  a.TreeMode = 0;
  a.Order = order::kName;
  a.Overwrite = overwrite::kNewer;
  a.ReverseOrder = 0;
  a.InsertMode = 1;
  SetConst(a.FileMask, "*.*");
  return a;
}

// Evaluated only by the compiler: the marker text reaches the binary solely inside the block,
// so the search in the program file can never stop at a stray copy.
consteval InstallArea ProgramBlockImage() {
  InstallArea a = FactoryValues();
  SetConst(a.marker, kMarkerText);
  return a;
}

// The settings in force: initialised data of the program image, overwritten in the program file
// by a save, so that the saved values are simply there at the next start.
[[gnu::used]] constinit InstallArea gInstallArea = ProgramBlockImage();

// The marker rebuilt at run time from a shifted copy; the volatile key keeps the compiler from
// folding it back into a literal.
volatile uint8_t gMarkerShift = 1;
constexpr uint8_t kShiftedMarker[] = {'C', 'W', ':', '!', 'J', 'O', 'T', 'U',
                                      '!', 'B', 'S', 'F', 'B'};

consteval bool ShiftedMarkerMatches() {
  if (sizeof(kShiftedMarker) != kMarkerText.size()) return false;
  for (std::size_t i = 0; i < kMarkerText.size(); ++i)
    if (kShiftedMarker[i] - 1 != static_cast<uint8_t>(kMarkerText[i])) return false;
  return true;
}
static_assert(ShiftedMarkerMatches());

}  // namespace

std::string MarkerPattern() {
  std::string s(sizeof(kShiftedMarker), '\0');
  const uint8_t shift = gMarkerShift;
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(kShiftedMarker[i] - shift);
  return s;
}

Settings DefaultSettings() {
  Settings s = FactoryValues();
  s.marker.set(MarkerPattern());
  return s;
}

Settings& ProgramSettings() { return gInstallArea; }

}  // namespace config
