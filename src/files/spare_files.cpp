/*
 * Gives a file being rewritten a temporary name in its own folder. Create clears leftovers through
 * RemoveStale, then opens the first free letter; the caller writes through that handle and ends
 * with Replace or Discard. Watch, when set, hears the name after a successful open and an empty
 * string after a successful Replace or a Discard.
 */
#include "files/spare_files.h"

#include "core/text.h"

namespace viradav {

namespace {

constexpr char SpareBase[] = "VIRADAV.$$";
constexpr char FirstLetter = 'N';
constexpr char LastLetter = 'Z';

bool IsSpareName(const std::string& name) {
  const std::string base = SpareBase;
  // The search mask's ? also matches VIRADAV.$$$, so the last character decides: 'N' passes, '$'
  // does not, and the swap file is left alone.
  return name.size() == base.size() + 1 && name.compare(0, base.size(), base) == 0 &&
         name.back() >= FirstLetter && name.back() <= LastLetter;
}

}  // namespace

void SpareFiles::RemoveStale(const std::string& directory, const std::string& keep) {
  const std::string avoid = keep.empty() ? "" : UpcaseText(Dos_.FExpand(keep));
  SearchRec s;
  for (uint16_t code = Dos_.FindFirst(directory + SpareBase + "?", DosAttr::Archive, s); code == 0;
       code = Dos_.FindNext(s)) {
    if (!IsSpareName(s.Name)) continue;
    const std::string name = directory + s.Name;
    if (!avoid.empty() && UpcaseText(Dos_.FExpand(name)) == avoid) continue;
    // Held means a running program is writing it; otherwise its writer is gone. It is
    // erased while this program holds it, so nobody can take it up meanwhile.
    DosFile f = Dos_.OpenExclusive(name, 1, false);
    if (Dos_.IOResult() != 0) continue;
    Dos_.Erase(name);
    Dos_.Close(f);
    Dos_.IOResult();
  }
}

uint16_t SpareFiles::Create(const std::string& target, uint16_t recordSize, DosFile& f,
                            std::string& name) {
  std::string dir, base, ext;
  Dos::FSplit(target, dir, base, ext);
  RemoveStale(dir, target);
  const std::string avoid = UpcaseText(Dos_.FExpand(target));
  // Remains the result when all 13 letters, N to Z, are passed over as existing files or as the
  // target itself.
  uint16_t code = DosCode::AccessDenied;
  for (char c = FirstLetter; c <= LastLetter; ++c) {
    const std::string candidate = dir + SpareBase + c;
    uint8_t attr = 0;
    if (UpcaseText(Dos_.FExpand(candidate)) == avoid || Dos_.GetFAttr(candidate, attr) == 0) {
      continue;
    }
    f = Dos_.OpenExclusive(candidate, recordSize, true);
    code = Dos_.IOResult();
    // 32: another program made it just now; any other failure is the folder's.
    if (code == DosCode::SharingViolation) continue;
    if (code == 0) {
      name = candidate;
      if (Watch) Watch(name);
    }
    break;
  }
  return code;
}

uint16_t SpareFiles::Replace(const std::string& name, const std::string& target) {
  const uint16_t code = Dos_.Replace(name, target);
  // After a failure the spare still exists, so Watch keeps its name until Discard.
  if (code == 0 && Watch) Watch("");
  return code;
}

void SpareFiles::Discard(DosFile& f, const std::string& name) {
  // Erasing before closing keeps the exclusive hold until the name is gone.
  Dos_.Erase(name);
  if (Watch) Watch("");
  Dos_.Close(f);
  Dos_.IOResult();
}

}  // namespace viradav
