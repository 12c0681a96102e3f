#include "posix/aliases.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/cp437.h"

namespace sys {
namespace {

// The accented lower-case letters of code page 437 and the capitals DOS gives them.
constexpr struct { uint8_t from, to; } kUpperHigh[] = {
    {129, 154}, {130, 69},  {131, 65},  {132, 142}, {133, 65},  {134, 143}, {135, 128},
    {136, 69},  {137, 69},  {138, 69},  {139, 73},  {140, 73},  {141, 73},  {145, 146},
    {147, 79},  {148, 153}, {149, 79},  {150, 85},  {151, 85},  {152, 89},  {160, 65},
    {161, 73},  {162, 79},  {163, 85},  {164, 165}};

struct ByteTables {
  uint8_t upper[256];
  bool shortOk[256];
};

// Runs at compile time. shortOk leaves out lower-case ASCII, the space and the dot, so a name has
// to be upper-cased and split at its dot before its bytes are looked up.
constexpr ByteTables MakeTables() {
  ByteTables t{};
  for (int c = 0; c < 256; ++c) {
    t.upper[c] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    t.shortOk[c] = c >= 128 || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  }
  // Has to follow the loop above, which writes all 256 entries and would put the accented letters
  // back to themselves. Byte 130, for example, first maps to 130 and here to 69, 'E'.
  for (auto m : kUpperHigh) t.upper[m.from] = m.to;
  for (const char* p = "$%'-_@~!(){}^#&`"; *p != 0; ++p) t.shortOk[static_cast<uint8_t>(*p)] = true;
  return t;
}

constexpr ByteTables kTables = MakeTables();

bool AllowedInShortName(uint8_t ch) { return kTables.shortOk[ch]; }

// Folds a 32-bit hash to 16 bits by xoring its halves, which gives four hex digits. These digits
// become part of alias text, so another hash would give different aliases for the same names.
uint16_t NameHash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return static_cast<uint16_t>(h ^ (h >> 16));
}

}  // namespace

uint8_t DosUpper(uint8_t ch) { return kTables.upper[ch]; }

// Works byte by byte on code page 437 text. UTF-8 has to be converted first, or the bytes of its
// multi-byte characters would be mapped as if they were letters.
std::string DosUpper(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(DosUpper(static_cast<uint8_t>(c)));
  return out;
}

bool IsShortName(const std::string& name) {
  // Splits at the first dot. A second dot ends up in the extension and fails the character check,
  // so "A.B.C" is refused although its extension "B.C" has only three bytes.
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  // A trailing dot, as in "FOO.", is refused here; without a dot an empty extension is fine.
  if (dot != std::string::npos && ext.empty()) return false;
  for (unsigned char c : base + ext) {
    if (!AllowedInShortName(c)) return false;
  }
  return true;
}

namespace {

bool IsPlainAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 32 || c >= 127) return false;
  }
  return true;
}

// Code page 437 bytes of a host name, upper-cased; plain ASCII names need no conversion.
std::string UpperOf(std::string_view host, char missing) {
  std::string out;
  if (IsPlainAscii(host)) {
    out.assign(host);
  } else {
    out = cp437::FromUtf8(std::string(host), missing);
  }
  for (char& c : out) c = static_cast<char>(DosUpper(static_cast<uint8_t>(c)));
  return out;
}

constexpr int kNotPlain = -1;

// ShortForm of a name of at most 12 characters, checked as it is upper-cased: the common name
// costs one pass and no allocation. The form's length, 0 when it has none, or kNotPlain for a
// name outside printable ASCII, which takes the general way.
int PlainShortForm(std::string_view host, char (&out)[12]) {
  // Twelve is 8 + 1 + 3. A longer name is not refused here, because its UTF-8 bytes may be more
  // than its characters; ShortForm decides.
  if (host.size() > 12) return kNotPlain;
  size_t dot = std::string_view::npos;
  bool valid = true;
  for (size_t i = 0; i < host.size(); ++i) {
    const auto c = static_cast<uint8_t>(host[i]);
    if (c < 32 || c >= 127) return kNotPlain;
    const uint8_t u = kTables.upper[c];
    if (c == '.' && dot == std::string_view::npos) {
      dot = i;
    } else if (!kTables.shortOk[u]) {
      // Only noted, not returned at once, because a later byte outside printable ASCII must still
      // give kNotPlain. A second dot lands here too, since a dot is not an allowed character.
      valid = false;
    }
    out[i] = static_cast<char>(u);
  }
  if (!valid) return 0;
  const size_t base = dot == std::string_view::npos ? host.size() : dot;
  if (base == 0 || base > 8) return 0;
  if (dot != std::string_view::npos && (host.size() - dot - 1 == 0 || host.size() - dot - 1 > 3)) {
    return 0;
  }
  // Each ASCII byte upper-cases to one byte, so the form is as long as the host name. The output
  // buffer has no terminator and means nothing when the result is 0 or kNotPlain.
  return static_cast<int>(host.size());
}

std::string ShortForm(std::string_view hostName) {
  // A host name that loses characters on the way to code page 437 is not its own short form.
  if (hostName.size() > 12 && IsPlainAscii(hostName)) return "";
  std::string upper = UpperOf(hostName, '\0');
  if (upper.find('\0') != std::string::npos) return "";
  return IsShortName(upper) ? upper : "";
}

// The indexes' hash: eight bytes a step, since a name is hashed at least twice as it is given.
uint32_t HashOf(std::string_view text) {
  // The length is mixed in because the tail loads below can overlap or be padded with zero:
  // without it, an empty text and a single zero byte would hash alike. Words are loaded in the
  // machine's byte order, so the values are fit for use in memory only.
  uint64_t h = 0x9E3779B97F4A7C15ull ^ text.size();
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  // The last bytes by whole loads (overlapping the ones already taken): a copy of a few bytes
  // into a word stalls the load that follows it.
  const size_t n = text.size();
  const char* p = text.data();
  uint64_t w = 0;
  if (n >= 8) {
    // With 13 bytes the loop took 0 to 7 and this load takes 5 to 12. With 16 nothing is left and
    // w stays 0.
    if (i < n) std::memcpy(&w, p + n - 8, 8);
  } else if (n >= 4) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + n - 4, 4);
    w = uint64_t{hi} << 32 | lo;
  } else {
    for (size_t k = 0; k < n; ++k) w = w << 8 | static_cast<uint8_t>(p[k]);
  }
  h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 29;
  return static_cast<uint32_t>(h);
}

// Equality of two names without a library call for the usual short ones.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const size_t n = a.size();
  // Two eight-byte loads cover lengths 8 to 16: for 12 they are bytes 0 to 7 and 4 to 11. A
  // shorter text would be read past its end, and a longer one would have unchecked bytes in the
  // middle.
  if (n < 8 || n > 16) return a == b;
  uint64_t a0, a1, b0, b1;
  std::memcpy(&a0, a.data(), 8);
  std::memcpy(&b0, b.data(), 8);
  std::memcpy(&a1, a.data() + n - 8, 8);
  std::memcpy(&b1, b.data() + n - 8, 8);
  return a0 == b0 && a1 == b1;
}

enum : int { kByHost, kByAlias, kByUpper };

}  // namespace

std::string ShortFormOf(const std::string& hostName) { return ShortForm(hostName); }

namespace {

// Whether a host name is a valid 8.3 name as it stands (in any case).
bool IsOwnShortForm(std::string_view host) {
  char plain[12];
  const int len = PlainShortForm(host, plain);
  return len > 0 || (len == kNotPlain && !ShortForm(host).empty());
}

}  // namespace

namespace {

// The alias search of MakeAlias, with candidates built in place and asked by view.
template <typename Taken>
std::string AliasFor(std::string_view hostName, const Taken& taken) {
  // The views taken below point into this string, so it must not change after the leading dots are
  // gone. ".bashrc" becomes "BASHRC", a base without an extension, while a name of dots alone
  // becomes empty and gets the base "_".
  std::string name = UpperOf(hostName, '_');
  size_t lead = name.find_first_not_of('.');
  name.erase(0, lead == std::string::npos ? name.size() : lead);
  size_t lastDot = name.rfind('.');
  std::string_view whole(name);
  std::string_view rawBase = lastDot == std::string::npos ? whole : whole.substr(0, lastDot);
  std::string_view rawExt = lastDot == std::string::npos ? std::string_view() : whole.substr(lastDot + 1);
  // Drops spaces and dots, turns other disallowed bytes into '_' and stops at the limit. Splitting
  // at the last dot turns "my.long.text" into base "MYLONG" and extension "TEX".
  auto clean = [](std::string_view part, size_t limit) {
    std::string out;
    for (unsigned char c : part) {
      if (c == ' ' || c == '.') continue;
      if (out.size() == limit) break;
      out += AllowedInShortName(c) ? static_cast<char>(c) : '_';
    }
    return out;
  };
  // More than eight base characters never reach an alias.
  std::string base = clean(rawBase, 8);
  std::string ext = clean(rawExt, 3);
  if (base.empty()) base = "_";

  char alias[16];
  // Writes head, "~n" and extension into the shared buffer and returns a view of it. The next call
  // overwrites that text, so a caller must copy a candidate it wants to keep. The head must leave
  // room for the tail within eight characters.
  auto build = [&](std::string_view head, int n) {
    // "~n" by hand: a formatted print per candidate was a third of reading a large directory.
    char tail[12];
    char digits[10];
    size_t count = 0;
    // Digits come out lowest first and are reversed below: 12 is stored as '2', '1' and written as
    // "~12".
    for (unsigned v = static_cast<unsigned>(n); count == 0 || v != 0; v /= 10) {
      digits[count++] = static_cast<char>('0' + v % 10);
    }
    tail[0] = '~';
    for (size_t k = 0; k < count; ++k) tail[1 + k] = digits[count - 1 - k];
    const int tailLen = static_cast<int>(count + 1);
    size_t len = 0;
    for (char c : head) alias[len++] = c;
    std::memcpy(alias + len, tail, static_cast<size_t>(tailLen));
    len += static_cast<size_t>(tailLen);
    if (!ext.empty()) {
      alias[len++] = '.';
      std::memcpy(alias + len, ext.data(), ext.size());
      len += ext.size();
    }
    return std::string_view(alias, len);
  };
  auto tailWidth = [](int n) { return static_cast<size_t>(1 + (n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4 : n < 100000 ? 5 : 6)); };
  for (int n = 1; n <= 4; ++n) {
    // The base gives up as many characters as the tail needs: "LONGFILE" with n = 1 keeps six and
    // becomes "LONGFI~1".
    std::string_view a = build(std::string_view(base).substr(0, 8 - tailWidth(n)), n);
    if (!taken(a)) return std::string(a);
  }
  // Past ~4 the hash of the long name keeps the numbers from piling up.
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  const uint16_t hash = NameHash(hostName);
  char hex[5] = {kHexDigits[hash >> 12], kHexDigits[(hash >> 8) & 15], kHexDigits[(hash >> 4) & 15],
                 kHexDigits[hash & 15], '\0'};
  for (int n = 1;; ++n) {
    size_t tail = tailWidth(n);
    // Up to two base characters stay if the four hash digits still fit. A tail of 2 leaves two
    // base characters and four digits, a tail of 3 leaves one and four, and a tail of 4 leaves
    // none and four. With a tail of 5 only three digits fit.
    size_t keep = 8 - tail >= 4 ? std::min<size_t>(2, 8 - tail - 4) : 0;
    std::string head = base.substr(0, keep) + std::string(hex).substr(0, 8 - tail - keep);
    std::string_view a = build(head, n);
    if (!taken(a)) return std::string(a);
  }
}

}  // namespace

std::string MakeAlias(const std::string& hostName,
                      const std::function<bool(const std::string&)>& taken) {
  // The search ends only when the callback returns false, so a callback that refuses every
  // candidate never lets this return.
  return AliasFor(hostName, [&taken](std::string_view a) { return taken(std::string(a)); });
}

// ---- one directory's names ---------------------------------------------------------------------

void AliasTable::Dir::PlaceHashed(std::vector<uint32_t>& index, uint32_t i, uint32_t hash) {
  // Masking works as a remainder because index sizes are powers of two. The probe needs a free
  // slot to stop at. Equal keys are not looked for: a later one lands further along the run, so
  // lookups meet the earlier entry first.
  size_t mask = index.size() - 1;
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    if (index[slot] == kNone) {
      index[slot] = i;
      return;
    }
  }
}

// Takes the key from the stored entry, so the entry and its host name must be in place before this
// is called.
void AliasTable::Dir::Place(std::vector<uint32_t>& index, int which, uint32_t i) {
  if (which == kByUpper) {
    PlaceHashed(index, i, HashOf(UpperOf(Host(i), '?')));
  } else {
    PlaceHashed(index, i, HashOf(which == kByHost ? Host(i) : Alias(i)));
  }
}

void AliasTable::Dir::Rehash(std::vector<uint32_t>& index, int which, size_t atLeast) {
  // Doubling from 16 keeps the size a power of two. Seven entries need 16 slots and stay at 16;
  // eight need 18 and get 32.
  size_t want = 16;
  while (want < entries_.size() * 2 + 2 || want < atLeast) want *= 2;
  // Clears and asks to release the old slots first, so that old and new storage need not exist
  // together. Nothing is lost, since the index is rebuilt from the entries.
  index.clear();
  index.shrink_to_fit();
  index.assign(want, kNone);
  for (uint32_t i = 0; i < entries_.size(); ++i) Place(index, which, i);
}

uint32_t AliasTable::Dir::FindHostHashed(std::string_view host, uint32_t hash) const {
  // An index has no slots before the first insert or reservation, and the mask would wrap around
  // to a huge value. The hash passed in must be HashOf of the same text, or the probe starts in
  // the wrong run.
  if (byHost_.empty()) return kNone;
  size_t mask = byHost_.size() - 1;
  for (size_t slot = hash & mask; byHost_[slot] != kNone; slot = (slot + 1) & mask) {
    if (SameText(Host(byHost_[slot]), host)) return byHost_[slot];
  }
  return kNone;
}

uint32_t AliasTable::Dir::FindAliasHashed(std::string_view alias, uint32_t hash) const {
  if (byAlias_.empty()) return kNone;
  size_t mask = byAlias_.size() - 1;
  for (size_t slot = hash & mask; byAlias_[slot] != kNone; slot = (slot + 1) & mask) {
    if (SameText(Alias(byAlias_[slot]), alias)) return byAlias_[slot];
  }
  return kNone;
}

uint32_t AliasTable::Dir::FindHost(std::string_view host) const {
  return FindHostHashed(host, HashOf(host));
}

uint32_t AliasTable::Dir::FindAlias(std::string_view alias) const {
  return FindAliasHashed(alias, HashOf(alias));
}

uint32_t AliasTable::Dir::FindUpper(std::string_view upper) {
  if (entries_.empty()) return kNone;
  // As large as the host index: it grows with it, so it is never the fuller of the two.
  if (byUpper_.empty()) Rehash(byUpper_, kByUpper, byHost_.size());
  size_t mask = byUpper_.size() - 1;
  for (size_t slot = HashOf(upper) & mask; byUpper_[slot] != kNone; slot = (slot + 1) & mask) {
    if (UpperOf(Host(byUpper_[slot]), '?') == upper) return byUpper_[slot];
  }
  return kNone;
}

std::string AliasTable::Dir::AliasOfHost(std::string_view host) const {
  uint32_t i = FindHost(host);
  return i == kNone ? std::string() : std::string(Alias(i));
}

void AliasTable::Dir::Reserve(size_t more) {
  const size_t total = entries_.size() + more;
  if (entries_.capacity() < total) entries_.reserve(std::max(total, entries_.capacity() * 2));
  const size_t need = total * 2 + 2;
  if (byHost_.size() < need) Rehash(byHost_, kByHost, need);
  if (byAlias_.size() < need) Rehash(byAlias_, kByAlias, need);
  if (!byUpper_.empty() && byUpper_.size() < need) Rehash(byUpper_, kByUpper, need);
}

uint32_t AliasTable::Dir::Insert(std::string_view host, std::string_view alias) {
  // An entry stores at most 12 alias bytes, so the hash covers just those; a hash of the longer
  // text would put the entry where a lookup of the stored alias does not start.
  return InsertHashed(host, alias, HashOf(host), HashOf(alias.substr(0, sizeof(Entry::alias))));
}

uint32_t AliasTable::Dir::InsertHashed(std::string_view host, std::string_view alias,
                                       uint32_t hostHash, uint32_t aliasHash) {
  auto i = static_cast<uint32_t>(entries_.size());
  // Filled in place: a struct copied right after a short copy into it stalls.
  Entry& e = entries_.emplace_back();
  e.hostAt = static_cast<uint32_t>(arena_.size());
  e.hostLen = static_cast<uint16_t>(host.size());
  e.aliasLen = static_cast<uint8_t>(std::min<size_t>(alias.size(), sizeof e.alias));
  std::memcpy(e.alias, alias.data(), e.aliasLen);
  arena_.append(host);
  // Indexes stay at most half full, each checked on its own: a reserve or a rename may have
  // left them of different sizes. The upper-case one exists only once it was asked.
  const size_t need = entries_.size() * 2 + 2;
  if (byHost_.size() < need) {
    Rehash(byHost_, kByHost);
  } else {
    PlaceHashed(byHost_, i, hostHash);
  }
  if (byAlias_.size() < need) {
    Rehash(byAlias_, kByAlias);
  } else {
    PlaceHashed(byAlias_, i, aliasHash);
  }
  if (byUpper_.empty()) {
  } else if (byUpper_.size() < need) {
    Rehash(byUpper_, kByUpper);
  } else {
    Place(byUpper_, kByUpper, i);
  }
  return i;
}

// The new name goes to the end of the arena and the old bytes stay there unused. Entry number and
// alias do not change, so the alias index is left alone.
void AliasTable::Dir::Rename(uint32_t i, std::string_view newHost) {
  entries_[i].hostAt = static_cast<uint32_t>(arena_.size());
  entries_[i].hostLen = static_cast<uint16_t>(newHost.size());
  arena_.append(newHost);
  // Rebuilt whole, because emptying a single slot would cut a probe run short and hide the names
  // placed after it.
  Rehash(byHost_, kByHost);
  if (!byUpper_.empty()) Rehash(byUpper_, kByUpper);
}

// ---- the table -----------------------------------------------------------------------------------

namespace {

// Raised in TakeChunk for names the table already knows too, so reading a directory again counts
// them again.
uint64_t namesRead = 0;

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool IsDotEntry(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// An empty directory string stands for the root.
const char* PathOf(const std::string& hostDir) { return hostDir.empty() ? "/" : hostDir.c_str(); }

// A read of a few hundred names: a reader that stops early reads about as many as it uses, and
// the first names reach the threads that look at them soon.
constexpr size_t kChunk = 8 * 1024;
// A directory changing under every read is read on as it is, rather than begun again forever.
constexpr uint8_t kMaxRestarts = 3;

}  // namespace

uint64_t NamesRead() { return namesRead; }

void AliasTable::PassOf(const Dir& dir, Chunk& chunk) {
  chunk.scanned = dir.scanned;
  chunk.resumeAt = dir.resumeAt;
  chunk.restarts = dir.restarts;
}

// Lets a next read be prepared before the finished one is taken. Each d_off is where the record
// after it begins, so the last one is where to go on; a read without records leaves the position
// as it was. The buffer in next is not touched and can be reused.
void AliasTable::PassAfter(const Chunk& done, Chunk& next) {
  next.scanned = done.scanned;
  next.restarts = done.restarts;
  next.resumeAt = done.resumeAt;
  for (long at = 0; at < done.n;) {
    auto* e = reinterpret_cast<struct dirent64*>(done.buf.get() + at);
    at += e->d_reclen;
    next.resumeAt = e->d_off;
  }
}

void AliasTable::ReadChunk(int fd, Chunk& chunk) {
  struct stat st;
  if (::fstat(fd, &st) == 0 && !SameTime(st.st_mtim, chunk.scanned)) {
    // Offsets into a directory that changed may pass over names: begin the pass again; the
    // names already known are passed over instead.
    if (chunk.resumeAt != 0 && chunk.restarts < kMaxRestarts) {
      ++chunk.restarts;
      chunk.resumeAt = 0;
      chunk.scanned = st.st_mtim;
    } else if (chunk.resumeAt == 0) {
      chunk.scanned = st.st_mtim;
    }
    // A pass read on past a change keeps the time it began at: once at its end, the directory
    // still counts as changed, and the next lookup reads it again from its start.
  }
  if (!chunk.buf) chunk.buf.reset(new char[kChunk]);
  chunk.n = -1;
  if (::lseek(fd, chunk.resumeAt, SEEK_SET) >= 0) {
    do {
      chunk.n = ::syscall(SYS_getdents64, fd, chunk.buf.get(), kChunk);
    } while (chunk.n < 0 && errno == EINTR);
  }
}

size_t AliasTable::NamesIn(const Chunk& chunk) {
  size_t names = 0;
  for (long at = 0; at < chunk.n;) {
    auto* e = reinterpret_cast<struct dirent64*>(chunk.buf.get() + at);
    at += e->d_reclen;
    names += !IsDotEntry(e->d_name);
  }
  return names;
}

bool AliasTable::TakeChunk(Dir& dir, Chunk& chunk) {
  dir.scanned = chunk.scanned;
  dir.restarts = chunk.restarts;
  dir.resumeAt = chunk.resumeAt;
  if (chunk.n <= 0) {
    dir.complete = true;
    dir.restarts = 0;
    return false;
  }
  // Room for as many names as the read can hold, at the smallest record a name takes.
  dir.Reserve(static_cast<size_t>(chunk.n) / 24 + 1);
  // Names that are their own 8.3 form first, so that generated aliases step around them.
  std::vector<const char*> others;
  for (long at = 0; at < chunk.n;) {
    auto* e = reinterpret_cast<struct dirent64*>(chunk.buf.get() + at);
    at += e->d_reclen;
    dir.resumeAt = e->d_off;
    if (IsDotEntry(e->d_name)) continue;
    ++namesRead;
    if (IsOwnShortForm(e->d_name)) {
      AddOne(dir, e->d_name);
    } else {
      others.push_back(e->d_name);
    }
  }
  for (const char* name : others) AddOne(dir, name);
  return true;
}

bool AliasTable::ReadMore(const std::string& hostDir, Dir& dir, int fd) {
  if (dir.complete) return false;
  int own = -1;
  if (fd < 0) {
    // Only a descriptor opened here is closed below; one passed in stays with the caller.
    own = fd = ::open(PathOf(hostDir), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      // A directory that cannot be opened counts as complete, so callers stop asking. Its recorded
      // time is left alone, and Refresh can start a pass later.
      dir.complete = true;
      return false;
    }
  }
  PassOf(dir, chunk_);
  ReadChunk(fd, chunk_);
  if (own >= 0) ::close(own);
  return TakeChunk(dir, chunk_);
}

void AliasTable::Refresh(const std::string& hostDir, Dir& dir, const struct stat* known) {
  // A pass still under way needs no check here, since ReadChunk compares the times itself.
  if (!dir.complete) return;
  struct stat st;
  if (known != nullptr) st = *known;
  if ((known != nullptr || ::stat(PathOf(hostDir), &st) == 0) && !SameTime(st.st_mtim, dir.scanned)) {
    // Only the pass starts over. Entries stay, and the new read adds just the names not yet known.
    dir.complete = false;
    dir.resumeAt = 0;
  }
}

uint32_t AliasTable::Find(const std::string& hostDir, Dir& dir, std::string_view host) {
  uint32_t i;
  // Looks before it reads, so a known name costs no disk access. The result is kNone only once the
  // directory has ended.
  while ((i = dir.FindHost(host)) == Dir::kNone && ReadMore(hostDir, dir)) {
  }
  return i;
}

void AliasTable::Add(Dir& dir, const std::vector<std::string>& hostNames) {
  Add(dir, std::vector<std::string_view>(hostNames.begin(), hostNames.end()));
}

void AliasTable::Add(Dir& dir, const std::vector<std::string_view>& hostNames) {
  dir.Reserve(hostNames.size());
  for (auto host : hostNames) {
    if (IsOwnShortForm(host)) AddOne(dir, host);
  }
  for (auto host : hostNames) AddOne(dir, host);
}

void AliasTable::AddOne(Dir& dir, std::string_view host) {
  const uint32_t hostHash = HashOf(host);
  // Keeps the alias a name was given first, and makes it harmless to meet the name again in a
  // later pass.
  if (dir.FindHostHashed(host, hostHash) != Dir::kNone) return;
  char plain[12];
  const int plainLen = PlainShortForm(host, plain);
  if (plainLen > 0) {
    const std::string_view form(plain, static_cast<size_t>(plainLen));
    const uint32_t formHash = form == host ? hostHash : HashOf(form);
    // A host "readme.txt" takes "README.TXT". If "ReadMe.txt" follows in the same directory, its
    // form is taken and the search below gives "README~1.TXT".
    if (dir.FindAliasHashed(form, formHash) == Dir::kNone) {
      dir.InsertHashed(host, form, hostHash, formHash);
      return;
    }
  } else if (plainLen == kNotPlain) {
    const std::string form = ShortForm(host);
    if (!form.empty()) {
      const uint32_t formHash = HashOf(form);
      if (dir.FindAliasHashed(form, formHash) == Dir::kNone) {
        dir.InsertHashed(host, form, hostHash, formHash);
        return;
      }
    }
  }
  auto taken = [&dir](std::string_view alias) { return dir.FindAlias(alias) != Dir::kNone; };
  const std::string alias = AliasFor(host, taken);
  dir.InsertHashed(host, alias, hostHash, HashOf(alias));
}

std::string AliasTable::AliasOf(const std::string& hostDir, const std::string& hostName) {
  Dir& dir = Of(hostDir);
  uint32_t i = Find(hostDir, dir, hostName);
  if (i == Dir::kNone) {
    // The directory has been read to its end by now, so names found on disk had first choice of
    // their short forms.
    Add(dir, std::vector<std::string_view>{hostName});
    i = dir.FindHost(hostName);
  }
  return std::string(dir.Alias(i));
}

void AliasTable::TakeAsRead(const std::string& hostDir, Dir& dir) {
  // With a pass under way the old time stays, so the next ReadChunk sees the difference and starts
  // again.
  if (!dir.complete) return;
  struct stat st;
  if (::stat(PathOf(hostDir), &st) == 0) dir.scanned = st.st_mtim;
}

void AliasTable::Made(const std::string& hostDir, const std::string& hostName) {
  // Comes first because it may read the directory to its end, and TakeAsRead acts only on a
  // complete one.
  AliasOf(hostDir, hostName);
  TakeAsRead(hostDir, Of(hostDir));
}

void AliasTable::Removed(const std::string& hostDir) {
  // Looks the directory up without Of, which would create a record for one never asked about.
  auto it = dirs_.find(hostDir);
  if (it != dirs_.end()) TakeAsRead(hostDir, it->second);
}

void AliasTable::Renamed(const std::string& hostDir, const std::string& oldHost,
                         const std::string& newHost) {
  Dir& dir = Of(hostDir);
  // Not read on: the new name is on the disk already and would be taken as first seen there.
  if (dir.FindHost(newHost) != Dir::kNone) return;
  uint32_t old = dir.FindHost(oldHost);
  // "SETUP.TXT" renamed to "setup notes.text" keeps "SETUP.TXT". Renamed to "NEWS.TXT" it goes
  // through Made instead, as the new name has a short form of its own; the old entry then stays
  // and still holds its alias.
  bool keep = old != Dir::kNone && ShortFormOf(oldHost) == dir.Alias(old) &&
              ShortFormOf(newHost).empty();
  if (!keep) {
    Made(hostDir, newHost);
    return;
  }
  dir.Rename(old, newHost);
  TakeAsRead(hostDir, dir);
}

void AliasTable::CaseChanged(const std::string& hostDir, const std::string& oldHost,
                             const std::string& newHost) {
  Dir& dir = Of(hostDir);
  const uint32_t old = dir.FindHost(oldHost);
  // Without an old entry there is no alias to carry over, and a new name already known has its
  // own; renaming onto it would give two entries the same host name.
  if (old == Dir::kNone || dir.FindHost(newHost) != Dir::kNone) {
    Made(hostDir, newHost);
    return;
  }
  dir.Rename(old, newHost);
  TakeAsRead(hostDir, dir);
}

}  // namespace sys
