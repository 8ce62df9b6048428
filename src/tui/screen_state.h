// The screen as the program found it at start-up (cursor, mode, rows), recorded once
// and put back at shutdown.
#pragma once

#include <cstdint>

namespace viradav {

class Video;

// What the screen looked like when the program started.
struct SavedScreen {
  uint8_t CursorCol = 1, CursorRow = 1;
  uint8_t CursorStart = 0, CursorEnd = 0;
  bool CursorShown = true;
  uint8_t VideoMode = 3;
  uint8_t ScreenRows = 25;
};

// The cursor's position, shape and visibility, the video mode and the rows now.
SavedScreen RecordScreen(Video& video);
// The recorded mode and rows again if they changed, the screen cleared in 7 on 0, the
// recorded cursor shape, position and visibility back.
void RestoreScreen(Video& video, const SavedScreen& saved);

}  // namespace viradav
