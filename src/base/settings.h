// The settings record. It is stored byte for byte inside the program file, behind its marker, so
// the layout below is a file format: every offset is fixed and checked at compile time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace config {

// A length-prefixed string field of a fixed capacity.
template <std::size_t N>
struct PString {
  uint8_t length = 0;
  char text[N] = {};

  std::string str() const { return std::string(text, length <= N ? length : N); }
  void set(std::string_view s) {
    length = static_cast<uint8_t>(s.size() < N ? s.size() : N);
    std::memcpy(text, s.data(), length);
  }
  static constexpr std::size_t capacity = N;
};

#pragma pack(push, 1)
struct InstallArea {
  PString<13> marker;
  uint8_t Novice;
  uint8_t reserved15;
  PString<12> Editor;
  uint8_t reserved29;
  PString<12> View;
  uint8_t reserved43;
  PString<12> Patch;
  uint8_t reserved57;
  PString<76> TempPath;
  uint8_t reserved135;
  uint8_t EgaMode;
  uint8_t ExplodeDelay;
  uint8_t Explode;
  uint8_t Shadow;
  uint8_t Sound;
  uint8_t Snow;
  uint16_t integrityWord;
  uint8_t MiniHelp;
  uint8_t MonoOnly;
  uint8_t Resident;
  uint8_t MainDimColor;
  uint8_t MainHiColor;
  uint8_t MainBorderColor;
  uint8_t SubDimColor;
  uint8_t SubHiColor;
  uint8_t SubBorderColor;
  uint8_t HeaderColor;
  uint8_t TreeMode;
  char Order;
  char Overwrite;
  uint8_t ReverseOrder;
  uint8_t InsertMode;
  uint8_t reserved159;
  PString<12> FileMask;
};
#pragma pack(pop)

using Settings = InstallArea;

// The values of Settings.Overwrite, each the key of the setup question that chooses it.
namespace overwrite {
inline constexpr char kNever = '1';   // never ask
inline constexpr char kNewer = '2';   // ask when the existing destination is newer
inline constexpr char kAlways = '3';  // ask whenever the destination exists
}  // namespace overwrite

// The values of Settings.Order, each the key of the sort menu that chooses it.
namespace order {
inline constexpr char kName = '1';
inline constexpr char kExtension = '2';
inline constexpr char kDate = '3';
inline constexpr char kSize = '4';
inline constexpr char kUnsorted = '5';  // the order the system reads the directory in

// Each order's name in the status panel, kName first.
inline constexpr std::string_view kNames[] = {"Name", "Ext ", "Date", "Size", "UnSt"};

// The status panel's name of an order; empty for a value that is none.
constexpr std::string_view NameOf(char order) {
  return order >= kName && order <= kUnsorted ? kNames[order - kName] : std::string_view();
}
}  // namespace order

inline constexpr std::size_t kInstallAreaSize = 173;
inline constexpr std::string_view kMarkerText = "BV9 INST AREA";

static_assert(sizeof(InstallArea) == kInstallAreaSize);
static_assert(offsetof(InstallArea, marker) == 0);
static_assert(offsetof(InstallArea, Novice) == 14);
static_assert(offsetof(InstallArea, reserved15) == 15);
static_assert(offsetof(InstallArea, Editor) == 16);
static_assert(offsetof(InstallArea, reserved29) == 29);
static_assert(offsetof(InstallArea, View) == 30);
static_assert(offsetof(InstallArea, reserved43) == 43);
static_assert(offsetof(InstallArea, Patch) == 44);
static_assert(offsetof(InstallArea, reserved57) == 57);
static_assert(offsetof(InstallArea, TempPath) == 58);
static_assert(offsetof(InstallArea, reserved135) == 135);
static_assert(offsetof(InstallArea, EgaMode) == 136);
static_assert(offsetof(InstallArea, ExplodeDelay) == 137);
static_assert(offsetof(InstallArea, Explode) == 138);
static_assert(offsetof(InstallArea, Shadow) == 139);
static_assert(offsetof(InstallArea, Sound) == 140);
static_assert(offsetof(InstallArea, Snow) == 141);
static_assert(offsetof(InstallArea, integrityWord) == 142);
static_assert(offsetof(InstallArea, MiniHelp) == 144);
static_assert(offsetof(InstallArea, MonoOnly) == 145);
static_assert(offsetof(InstallArea, Resident) == 146);
static_assert(offsetof(InstallArea, MainDimColor) == 147);
static_assert(offsetof(InstallArea, MainHiColor) == 148);
static_assert(offsetof(InstallArea, MainBorderColor) == 149);
static_assert(offsetof(InstallArea, SubDimColor) == 150);
static_assert(offsetof(InstallArea, SubHiColor) == 151);
static_assert(offsetof(InstallArea, SubBorderColor) == 152);
static_assert(offsetof(InstallArea, HeaderColor) == 153);
static_assert(offsetof(InstallArea, TreeMode) == 154);
static_assert(offsetof(InstallArea, Order) == 155);
static_assert(offsetof(InstallArea, Overwrite) == 156);
static_assert(offsetof(InstallArea, ReverseOrder) == 157);
static_assert(offsetof(InstallArea, InsertMode) == 158);
static_assert(offsetof(InstallArea, reserved159) == 159);
static_assert(offsetof(InstallArea, FileMask) == 160);

// The marker text, built at run time: a literal copy would be a second match in the binary.
std::string MarkerPattern();

// The factory defaults, as a fresh build carries them.
Settings DefaultSettings();

// The block inside this program's own image: its values are the ones last saved into the file.
Settings& ProgramSettings();

}  // namespace config
