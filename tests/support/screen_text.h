// Test helpers that read the headless screen back: the text of a row, the attribute
// of a cell, code page 437 bytes shown as they are.
#pragma once

#include <cstdint>
#include <string>

#include "platform/terminal/pc_video.h"

namespace viradav::testing {

// Characters of row `row` (1-based), columns `col` to `col` + `count` - 1.
inline std::string RowText(const PcVideo& screen, int row, int col = 1, int count = 80) {
  const VisibleScreen v = screen.Visible();
  std::string text;
  for (int c = col; c < col + count && c <= v.Cols; ++c) {
    text += static_cast<char>(v.Cells[((row - 1) * v.Cols + (c - 1)) * 2]);
  }
  return text;
}

inline uint8_t CellAttr(const PcVideo& screen, int col, int row) {
  const VisibleScreen v = screen.Visible();
  return v.Cells[((row - 1) * v.Cols + (col - 1)) * 2 + 1];
}

inline uint8_t CellChar(const PcVideo& screen, int col, int row) {
  const VisibleScreen v = screen.Visible();
  return v.Cells[((row - 1) * v.Cols + (col - 1)) * 2];
}

// The whole screen, cells and attributes, for before/after comparisons.
inline std::string Snapshot(const PcVideo& screen) {
  const VisibleScreen v = screen.Visible();
  return std::string(reinterpret_cast<const char*>(v.Cells), v.Cols * v.Rows * 2);
}

}  // namespace viradav::testing
