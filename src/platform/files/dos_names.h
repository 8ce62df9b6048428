// DOS name rules shared by the Dos backends: parsing a DOS path into components,
// 8.3 name checks and normalisation, the short aliases of host names that do not fit
// 8.3, find-first mask matching, and the line splitter of the text reader.
// Pure functions and one small buffer class; no host calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace viradav {

// Turns a DOS name into the components below the drive's root: drive letter checked
// (only "C:", else 15), relative names put after `current`, "/" taken as "\", "." and
// ".." resolved (".." at the root stays at the root). The components are upper case
// but otherwise as given; `last` is the text after the last "\" ("" when the name
// ends in "\" or names a directory by "." or ".."). Returns 0 or 15.
uint16_t ParseDosPath(const std::string& name, const std::vector<std::string>& current,
                      std::vector<std::string>& dirs, std::string& last);

// True when a name starts with a drive letter other than C: (the only drive).
bool IsOtherDrive(const std::string& name);

// A name component as DOS stores it: upper case, name cut to 8 and extension to 3, as
// DOS cuts longer names. False for an empty name, wildcards, a second dot, or a
// character DOS does not allow (ASCII letters, digits and !#$%&'()-@^_`{}~ only).
bool NormalizeDosComponent(const std::string& component, std::string& dosName);

// True when a host name is already a DOS 8.3 name apart from its case.
bool FitsDos83(const std::string& hostName);

// The DOS name of each host name of one directory, in the same order: the upper-case
// name where it fits 8.3 (the first in byte order when two differ only in case), else
// a short alias NAME~n.EXT that no other entry of the folder uses. The result depends
// only on the set of names, so it is stable while the folder does not change.
std::vector<std::string> DosNamesOf(const std::vector<std::string>& hostNames);

// Whether a DOS name matches a find-first mask component ("*.HEX", "A?C.*", "*.*"),
// both taken as 8 + 3 character fields: "*" fills the rest of its field with "?", "?"
// matches any character or the blank padding. "." and ".." match only "*.*"-like masks.
bool DosMaskMatches(const std::string& mask, const std::string& dosName);

// The text reader behind Dos::ReadLn/TextEof/NextLine: a 4096-byte buffer refilled
// through `fill` (bytes read, 0 at the physical end, -1 on a host failure). The backend
// passes `fill` on every call, so the reader holds no pointer back into its drive.
class DosTextReader {
 public:
  static constexpr size_t BufferSize = 4096;
  static constexpr size_t MaxLine = 255;

  // The refill, taken by reference for the length of one call: a function pointer and
  // the callable's address, so that a call builds nothing and frees nothing.
  class Fill {
   public:
    template <typename F>
    Fill(const F& f)
        : Call_([](const void* c, uint8_t* buffer, size_t size) -> long {
            return (*static_cast<const F*>(c))(buffer, size);
          }),
          Callable_(&f) {}
    long operator()(uint8_t* buffer, size_t size) const { return Call_(Callable_, buffer, size); }

   private:
    long (*Call_)(const void*, uint8_t*, size_t);
    const void* Callable_;
  };

  // False when a refill failed; the line then holds what was read before.
  bool ReadLn(std::string& line, const Fill& fill);
  // True at the physical end, at a Ctrl-Z, or after a failed refill (`failed` set).
  bool Eof(bool& failed, const Fill& fill);

  // Eof followed by ReadLn, in one call: End where Eof is true, Failed where Eof or
  // ReadLn saw a failed refill, else Line. The line is a view into the text buffer when
  // it lies whole in it, else into a copy the reader keeps; valid until the next call.
  enum class Next : uint8_t { Line, End, Failed };
  Next NextLine(std::string_view& line, const Fill& fill);

 private:
  int Peek(const Fill& fill);  // next byte, or -1 at the end
  // The ReadLn loop: appends the rest of the line to `line` (up to MaxLine in all).
  void ReadRest(std::string& line, const Fill& fill);

  uint8_t Buffer_[BufferSize];
  size_t Pos_ = 0;
  size_t Len_ = 0;
  bool AtEnd_ = false;
  bool Failed_ = false;
  std::string Spill_;  // NextLine's copy of a line that spans a refill
};

}  // namespace viradav
