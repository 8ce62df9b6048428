#include "tui/screen_state.h"

#include "tui/video.h"

namespace viradav {

SavedScreen RecordScreen(Video& video) {
  SavedScreen saved;
  const CursorInfo cursor = video.GetCursorPos();
  saved.CursorCol = cursor.Col;
  saved.CursorRow = cursor.Row;
  saved.CursorStart = cursor.FirstLine;
  saved.CursorEnd = cursor.LastLine;
  saved.CursorShown = video.CursorVisible();
  saved.VideoMode = video.VideoMode;
  saved.ScreenRows = video.ScreenRows;
  return saved;
}

void RestoreScreen(Video& video, const SavedScreen& saved) {
  if (video.VideoMode != saved.VideoMode || video.ScreenRows != saved.ScreenRows) {
    // A refused mode is ignored: there is nothing better to do at the very end.
    video.SetVideoMode(saved.VideoMode, saved.ScreenRows);
  }
  video.ClearScreen(7, 0);
  video.SetCursorShape(saved.CursorStart, saved.CursorEnd);
  video.SetCursorPos(saved.CursorCol, saved.CursorRow);
  // Shown again too if the program left it hidden: the user gets the cursor they had.
  video.HideCursor(!saved.CursorShown);
}

}  // namespace viradav
