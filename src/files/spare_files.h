// Spare files: a file that is to be rewritten (a saved data file, the settings file) is
// written under a spare name of the program's own in its folder, VIRADAV.$$N to
// VIRADAV.$$Z, and put in the old file's place by one Replace once it is complete and
// on the disk. The user's name so holds the old or the new file, whole, at every moment.
//
// A spare is held exclusively (OpenExclusive) from its creation until it is gone, so a
// spare that no running program holds is a leftover of a program killed outright; such
// leftovers are removed before a new spare is made in their folder, and from the start
// folder at start-up. The name can never be the user's file: the swap file's
// VIRADAV.$$$ and the file being replaced are never taken or removed.
//
// Owns nothing but the Watch hook; the caller owns the open spare.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/interfaces/dos.h"

namespace viradav {

class SpareFiles {
 public:
  explicit SpareFiles(Dos& dos) : Dos_(dos) {}

  // Told the DOS name of the spare while it exists under its spare name, "" once it
  // has gone: the host removes it from there when the program is killed meanwhile.
  std::function<void(const std::string&)> Watch;

  // Removes the spares in `directory` ("C:\DATA\", "" for the current one) that no
  // running program holds; `keep` (a full name) is never touched.
  void RemoveStale(const std::string& directory, const std::string& keep = "");
  // Makes and holds a fresh spare in the folder of `target`, after removing stale ones
  // there: the open's code; on success `f` is open and `name` is the spare's name.
  uint16_t Create(const std::string& target, uint16_t recordSize, DosFile& f, std::string& name);
  // Puts the committed spare in the place of `target`; the Replace's code (0: the
  // spare's name is gone, the caller then only closes the file).
  uint16_t Replace(const std::string& name, const std::string& target);
  // Removes a spare that is not to be used and closes it; its codes do not matter.
  void Discard(DosFile& f, const std::string& name);

 private:
  Dos& Dos_;
};

}  // namespace viradav
