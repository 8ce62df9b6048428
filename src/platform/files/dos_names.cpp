#include "platform/files/dos_names.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/interfaces/dos.h"

namespace viradav {

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string UpperAscii(std::string s) {
  for (char& c : s) c = Upper(c);
  return s;
}

// Characters a DOS directory entry may hold besides letters and digits. Code page
// 437 letters are left out: host names are UTF-8, so only ASCII round-trips.
bool IsDosNameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// Splits "NAME.EXT" at its dot; false when there is more than one dot.
bool SplitNameExt(const std::string& s, std::string& name, std::string& ext) {
  size_t dot = s.find('.');
  if (dot == std::string::npos) {
    name = s;
    ext.clear();
    return true;
  }
  if (s.find('.', dot + 1) != std::string::npos) return false;
  name = s.substr(0, dot);
  ext = s.substr(dot + 1);
  return true;
}

bool AllDosChars(const std::string& s) { return std::all_of(s.begin(), s.end(), IsDosNameChar); }

// One 8- or 3-character field of a mask: "*" fills the rest with "?", blanks pad.
std::string MaskField(const std::string& part, size_t width) {
  std::string field;
  for (char c : part) {
    if (field.size() == width) break;
    if (c == '*') {
      field.append(width - field.size(), '?');
      break;
    }
    field += c;
  }
  field.append(width - field.size(), ' ');
  return field;
}

std::string NameField(const std::string& part, size_t width) {
  std::string field = part.substr(0, width);
  field.append(width - field.size(), ' ');
  return field;
}

}  // namespace

bool IsOtherDrive(const std::string& name) {
  return name.size() >= 2 && name[1] == ':' && name[0] != 'C' && name[0] != 'c';
}

uint16_t ParseDosPath(const std::string& name, const std::vector<std::string>& current,
                      std::vector<std::string>& dirs, std::string& last) {
  std::string path = UpperAscii(name);
  std::replace(path.begin(), path.end(), '/', '\\');
  if (path.size() >= 2 && path[1] == ':') {
    if (path[0] != 'C') return DosCode::InvalidDrive;
    path.erase(0, 2);
  }
  std::vector<std::string> parts;
  if (path.empty() || path[0] != '\\') parts = current;
  size_t pos = 0;
  bool endsInDirectory = path.empty() || path.back() == '\\';
  while (pos <= path.size()) {
    size_t next = path.find('\\', pos);
    if (next == std::string::npos) next = path.size();
    std::string part = path.substr(pos, next - pos);
    bool isLast = next == path.size();
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      if (isLast) endsInDirectory = true;
    } else if (part == ".") {
      if (isLast) endsInDirectory = true;
    } else if (!part.empty()) {
      parts.push_back(part);
    }
    pos = next + 1;
  }
  if (endsInDirectory || parts.empty()) {
    last.clear();
  } else {
    last = parts.back();
    parts.pop_back();
  }
  dirs = std::move(parts);
  return DosCode::Ok;
}

bool NormalizeDosComponent(const std::string& component, std::string& dosName) {
  std::string name, ext;
  if (!SplitNameExt(UpperAscii(component), name, ext)) return false;
  if (name.empty() || !AllDosChars(name) || !AllDosChars(ext)) return false;
  name.resize(std::min<size_t>(name.size(), 8));
  ext.resize(std::min<size_t>(ext.size(), 3));
  dosName = ext.empty() ? name : name + "." + ext;
  return true;
}

bool FitsDos83(const std::string& hostName) {
  std::string name, ext;
  if (!SplitNameExt(UpperAscii(hostName), name, ext)) return false;
  if (name.empty() || name.size() > 8 || ext.size() > 3) return false;
  if (hostName.back() == '.') return false;  // "a." has no DOS spelling of its own
  return AllDosChars(name) && AllDosChars(ext);
}

std::vector<std::string> DosNamesOf(const std::vector<std::string>& hostNames) {
  std::vector<size_t> order(hostNames.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return hostNames[a] < hostNames[b]; });
  std::vector<std::string> result(hostNames.size());
  std::set<std::string> taken;
  // Real 8.3 names first, so that no alias ever hides one.
  for (size_t i : order) {
    if (!FitsDos83(hostNames[i])) continue;
    std::string upper = UpperAscii(hostNames[i]);
    if (taken.insert(upper).second) result[i] = upper;
  }
  for (size_t i : order) {
    if (!result[i].empty()) continue;
    std::string host = hostNames[i];
    size_t start = host.find_first_not_of('.');
    host = start == std::string::npos ? "" : host.substr(start);
    size_t dot = host.rfind('.');
    std::string base, ext;
    for (size_t k = 0; k < host.size() && k < dot; ++k) {
      char c = Upper(host[k]);
      if (IsDosNameChar(c)) base += c;
    }
    if (dot != std::string::npos) {
      for (size_t k = dot + 1; k < host.size() && ext.size() < 3; ++k) {
        char c = Upper(host[k]);
        if (IsDosNameChar(c)) ext += c;
      }
    }
    if (base.empty()) base = "_";
    for (unsigned n = 1;; ++n) {
      std::string tail = "~" + std::to_string(n);
      std::string alias = base.substr(0, 8 - tail.size()) + tail;
      if (!ext.empty()) alias += "." + ext;
      if (taken.insert(alias).second) {
        result[i] = alias;
        break;
      }
    }
  }
  return result;
}

bool DosMaskMatches(const std::string& mask, const std::string& dosName) {
  std::string maskName, maskExt, name, ext;
  std::string upperMask = UpperAscii(mask);
  if (dosName == "." || dosName == "..") {
    name = dosName;
  } else if (!SplitNameExt(dosName, name, ext)) {
    return false;
  }
  size_t dot = upperMask.find('.');
  maskName = upperMask.substr(0, dot);
  maskExt = dot == std::string::npos ? "" : upperMask.substr(dot + 1);
  std::string pattern = MaskField(maskName, 8) + MaskField(maskExt, 3);
  std::string subject = NameField(name, 8) + NameField(ext, 3);
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != subject[i]) return false;
  }
  return true;
}

namespace {

// Index of the first CR, LF or Ctrl-Z in p[0 .. n), n when there is none: 16 bytes a
// step where the processor has SSE2 (every x86-64 one does).
#if defined(__SSE2__)
[[gnu::always_inline]] inline unsigned LineStops16(const uint8_t* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hit = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))),
      _mm_cmpeq_epi8(v, _mm_set1_epi8(0x1A)));
  return unsigned(_mm_movemask_epi8(hit));
}
#endif

[[gnu::always_inline]] inline size_t FindLineStop(const uint8_t* p, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    if (const unsigned mask = LineStops16(p + i)) return i + size_t(__builtin_ctz(mask));
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == '\n' || p[i] == '\r' || p[i] == 0x1A) return i;
  }
  return n;
}

}  // namespace

int DosTextReader::Peek(const Fill& fill) {
  if (AtEnd_) return -1;
  if (Pos_ == Len_) {
    long got = fill(Buffer_, BufferSize);
    Pos_ = 0;
    Len_ = got > 0 ? size_t(got) : 0;
    if (got < 0) Failed_ = true;
    if (got <= 0) {
      AtEnd_ = true;
      return -1;
    }
  }
  if (Buffer_[Pos_] == 0x1A) {  // Ctrl-Z: the end of a DOS text file
    AtEnd_ = true;
    return -1;
  }
  return Buffer_[Pos_];
}

bool DosTextReader::ReadLn(std::string& line, const Fill& fill) {
  line.clear();
  Failed_ = false;
  ReadRest(line, fill);
  return !Failed_;
}

void DosTextReader::ReadRest(std::string& line, const Fill& fill) {
  for (;;) {
    int c = Peek(fill);
    if (c < 0) break;
    // Take the run of ordinary bytes up to a line end, a Ctrl-Z or the buffer's end in
    // one piece; byte by byte this loop was most of a HEX file's load time.
    const size_t start = Pos_;
    Pos_ += FindLineStop(Buffer_ + Pos_, Len_ - Pos_);
    if (Pos_ > start) {
      const size_t room = MaxLine - std::min(line.size(), MaxLine);
      line.append(reinterpret_cast<const char*>(Buffer_ + start), std::min(room, Pos_ - start));
      continue;
    }
    ++Pos_;
    if (c == '\n') break;
    if (c == '\r') {
      if (Peek(fill) == '\n') ++Pos_;
      break;
    }
  }
}

DosTextReader::Next DosTextReader::NextLine(std::string_view& line, const Fill& fill) {
  Failed_ = false;
  line = {};
  // Peek only where a refill or the end may be due: most lines start inside the buffer.
  if (AtEnd_ || Pos_ == Len_ || Buffer_[Pos_] == 0x1A) {
    if (Peek(fill) < 0) return Failed_ ? Next::Failed : Next::End;
  }
  // Where the line and the whole of its end lie in the buffer, the line is handed out
  // where it is and the reader moves past it as ReadLn would. A Ctrl-Z stays where it
  // is (the next call meets it as the end); a CR in the buffer's last byte needs the
  // next refill to tell CR LF from CR alone, so that line goes the way of ReadLn.
  const size_t start = Pos_;
  const size_t stop = start + FindLineStop(Buffer_ + start, Len_ - start);
  if (stop < Len_ && (Buffer_[stop] != '\r' || stop + 1 < Len_)) {
    line = std::string_view(reinterpret_cast<const char*>(Buffer_ + start),
                            std::min(stop - start, MaxLine));
    Pos_ = stop;
    if (Buffer_[stop] == '\n') {
      Pos_ = stop + 1;
    } else if (Buffer_[stop] == '\r') {
      Pos_ = stop + (Buffer_[stop + 1] == '\n' ? 2 : 1);
    }
    return Next::Line;
  }
  Spill_.clear();
  ReadRest(Spill_, fill);
  if (Failed_) return Next::Failed;
  line = Spill_;
  return Next::Line;
}

bool DosTextReader::Eof(bool& failed, const Fill& fill) {
  Failed_ = false;
  bool end = Peek(fill) < 0;
  failed = Failed_;
  return end;
}

}  // namespace viradav
