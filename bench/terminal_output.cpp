// Bytes the terminal renderer sends: moving a menu highlight by one item (one 12-cell
// run back to normal, the next one highlighted) against a full redraw of a frame like
// the main screen. The first must be a small fraction of the second: over SSH every
// byte counts, and a menu is where the user holds a key down.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/terminal_render.h"

namespace viradav {
namespace {

constexpr uint8_t Window = 0x1E;     // yellow on blue
constexpr uint8_t FrameAttr = 0x17;  // grey on blue
constexpr uint8_t Highlight = 0x70;  // black on grey
constexpr int MenuLeft = 30, MenuTop = 5, MenuWidth = 12, MenuItems = 8;

struct MainScreen {
  std::vector<uint8_t> Cells = std::vector<uint8_t>(80 * 25 * 2);
  VisibleScreen View;

  MainScreen() {
    View.Cells = Cells.data();
    View.CursorShown = false;
    for (int row = 0; row < 25; ++row) {
      for (int col = 0; col < 80; ++col) Put(col, row, ' ', row == 0 || row == 24 ? 0x70 : Window);
    }
    for (int col = 1; col < 79; ++col) {
      Put(col, 1, 0xCD, FrameAttr);
      Put(col, 23, 0xCD, FrameAttr);
    }
    for (int row = 2; row < 23; ++row) {
      Put(0, row, 0xBA, FrameAttr);
      Put(79, row, 0xBA, FrameAttr);
    }
    Put(0, 1, 0xC9, FrameAttr);
    Put(79, 1, 0xBB, FrameAttr);
    Put(0, 23, 0xC8, FrameAttr);
    Put(79, 23, 0xBC, FrameAttr);
    Text(1, 0, " File   Buffer   EPROM   Optionen   Info   Ende", 0x70);
    Text(3, 19, "Pfad:  C:\\", Window);
    Text(3, 20, "Datei: FIRMWARE.HEX", Window);
    Text(3, 21, "Puffer: 000000 - 00FFFF", Window);
    Text(0, 24,
         " F1 Hilfe  F10 Men\x81  \x18\x19 w\x84hlen  Enter ausf\x81hren  Esc zur\x81"
         "ck",
         0x70);
    // A pull-down menu with its items.
    for (int i = 0; i < MenuItems; ++i) {
      Text(MenuLeft, MenuTop + i, " Eintrag " + std::to_string(i + 1) + "  ", Window);
    }
    Recolour(0, Highlight);
  }
  void Put(int col, int row, uint8_t ch, uint8_t attr) {
    Cells[(row * 80 + col) * 2] = ch;
    Cells[(row * 80 + col) * 2 + 1] = attr;
  }
  void Text(int col, int row, const std::string& text, uint8_t attr) {
    for (unsigned char c : text) Put(col++, row, c, attr);
  }
  void Recolour(int item, uint8_t attr) {
    for (int col = MenuLeft; col < MenuLeft + MenuWidth; ++col) {
      Cells[((MenuTop + item) * 80 + col) * 2 + 1] = attr;
    }
  }
};

void MoveHighlight(benchmark::State& state) {
  MainScreen screen;
  TerminalRenderer renderer({ColourDepth::Sixteen, CursorShapes::Decscusr});
  std::string out;
  renderer.Render(screen.View, out);
  int item = 0;
  size_t bytes = 0, frames = 0;
  for (auto _ : state) {
    screen.Recolour(item, Window);
    item = (item + 1) % MenuItems;
    screen.Recolour(item, Highlight);
    out.clear();
    renderer.Render(screen.View, out);
    bytes += out.size();
    ++frames;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frames);
}
BENCHMARK(MoveHighlight);

void FullRedraw(benchmark::State& state) {
  MainScreen screen;
  TerminalRenderer renderer({ColourDepth::Sixteen, CursorShapes::Decscusr});
  std::string out;
  size_t bytes = 0, frames = 0;
  for (auto _ : state) {
    renderer.Invalidate();
    out.clear();
    renderer.Render(screen.View, out);
    bytes += out.size();
    ++frames;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frames);
}
BENCHMARK(FullRedraw);

}  // namespace
}  // namespace viradav

BENCHMARK_MAIN();
