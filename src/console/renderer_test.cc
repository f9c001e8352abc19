/*
 * Checks the Renderer by feeding the bytes it returns into a small VirtualTerminal and holding
 * what that terminal shows against the Screen model: glyph, SGR and cursor for every cell. Most
 * tests go through the RendererTest fixture, whose clear() and update() pass the renderer's output
 * straight into the terminal, so the two stay in step from call to call. Other tests compare exact
 * bytes for single cases. A seeded random run mixes drawing and updates, and a parameterised test
 * feeds hostile tagline bytes through both glyph forms.
 */
#include "console/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace quiplet {
namespace {

// The style most tests render with; expected_sgr builds its SGR with this same palette, so the
// expected bytes match what the renderer sends.
constexpr RenderStyle COLOR_UTF8{true, SgrPalette::sixteen};

/// A small ECMA-48 terminal that understands exactly the sequences the
/// renderer may send and fails the test on anything else, so that what it
/// shows can be held against the screen model.
class VirtualTerminal {
 public:
  // Every cell starts with glyph "?" and SGR "?", and no SGR the renderer sends is "?", so a cell
  // it never drew fails the comparison.
  VirtualTerminal(int columns, int rows)
      : columns_(columns), rows_(rows), cells_(static_cast<size_t>(columns) * rows, {"?", "?"}) {}

  // Walks the bytes one at a time. ESC starts a control sequence, BEL is counted, CR and LF move
  // the cursor, and any other C0 byte or DEL fails the test. Everything else is printed as one
  // glyph.
  void feed(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1B) {
        i = control_sequence(bytes, i);
      } else if (byte == '\a') {
        ++bells;
        ++i;
      } else if (byte == '\r') {
        column_ = 1;
        wrap_pending_ = false;
        ++i;
      } else if (byte == '\n') {
        line_feed();
        ++i;
      } else if (byte < 0x20 || byte == 0x7F) {
        ADD_FAILURE() << "raw control byte " << int{byte};
        ++i;
      } else {
        // The glyph's length comes from its UTF-8 lead byte: "←" is E2 86 90, so three bytes;
        // continuation bytes are not checked here.
        const size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        print(std::string(bytes.substr(i, length)));
        i += length;
      }
    }
  }

  const std::string& glyph(int column, int row) const { return cell(column, row).glyph; }
  const std::string& sgr(int column, int row) const { return cell(column, row).sgr; }
  int cursor_column() const { return column_; }
  int cursor_row() const { return row_; }
  int bells = 0;

 private:
  struct VirtualCell {
    std::string glyph;
    std::string sgr;
  };

  const VirtualCell& cell(int column, int row) const {
    // Columns and rows are 1-based: column 3 of row 2 on 80 columns is index 1*80 + 2 = 82.
    return cells_[static_cast<size_t>(row - 1) * columns_ + (column - 1)];
  }

  // Returns the index just past the sequence. Only CSI with digit, ';' or '?' parameters is
  // accepted, and only the final bytes H, J and m.
  size_t control_sequence(std::string_view bytes, size_t start) {
    if (start + 1 >= bytes.size() || bytes[start + 1] != '[') {
      ADD_FAILURE() << "ESC not followed by [";
      return start + 1;
    }
    size_t end = start + 2;
    while (end < bytes.size() && (isdigit(bytes[end]) || bytes[end] == ';' || bytes[end] == '?')) {
      ++end;
    }
    // A sequence cut off at the end of the bytes fails the test and ends the walk.
    if (end >= bytes.size()) {
      ADD_FAILURE() << "unfinished sequence";
      return end;
    }
    const std::string params(bytes.substr(start + 2, end - start - 2));
    switch (bytes[end]) {
      case 'H':
        cursor_position(params);
        break;
      case 'J':
        // Only erase of the whole display is expected. It fills the cells with the SGR in force,
        // which is why the renderer must send the SGR before erasing.
        EXPECT_EQ(params, "2");
        for (VirtualCell& c : cells_) {
          c = {" ", sgr_};
        }
        break;
      case 'm':
        // The SGR is kept as its raw bytes, not parsed, so cells are compared by the exact
        // sequence that was in force when they were drawn.
        sgr_ = std::string(bytes.substr(start, end - start + 1));
        break;
      default:
        ADD_FAILURE() << "unexpected sequence ending in " << bytes[end];
    }
    return end + 1;
  }

  // With no parameters the cursor goes home. "5;11" means row 5, column 11. Values are clamped to
  // the terminal's size, as a real terminal stops the cursor at its edge.
  void cursor_position(const std::string& params) {
    int row = 1;
    int column = 1;
    if (!params.empty()) {
      const size_t semicolon = params.find(';');
      row = std::stoi(params.substr(0, semicolon));
      column = std::stoi(params.substr(semicolon + 1));
    }
    row_ = std::clamp(row, 1, rows_);
    column_ = std::clamp(column, 1, columns_);
    wrap_pending_ = false;
  }

  // Wrap is deferred: printing in the last column only sets wrap_pending_, and the next glyph
  // moves to a new line first. The renderer marks its cursor unknown in that state.
  void print(const std::string& glyph) {
    if (wrap_pending_) {
      column_ = 1;
      line_feed();
    }
    cells_[static_cast<size_t>(row_ - 1) * columns_ + (column_ - 1)] = {glyph, sgr_};
    if (column_ == columns_) {
      wrap_pending_ = true;
    } else {
      ++column_;
    }
  }

  // At the bottom row a line feed scrolls: the top row is dropped and a row of spaces in the
  // current SGR is added.
  void line_feed() {
    wrap_pending_ = false;
    if (row_ < rows_) {
      ++row_;
      return;
    }
    cells_.erase(cells_.begin(), cells_.begin() + columns_);
    cells_.insert(cells_.end(), static_cast<size_t>(columns_), {" ", sgr_});
  }

  int columns_;
  int rows_;
  std::vector<VirtualCell> cells_;
  int column_ = 1;
  int row_ = 1;
  bool wrap_pending_ = false;
  // The terminal starts in its default colours.
  std::string sgr_ = "\x1b[0m";
};

/// What a cell is drawn in: the terminal's own colours for the normal
/// attribute nobody chose, else the attribute's colours.
std::string expected_sgr(const Cell& cell, uint8_t normal) {
  // Mirrors the renderer's choice between a plain reset and the attribute's full SGR.
  if (cell.attr == normal && cell.coloring == Coloring::unset) {
    return "\x1b[0m";
  }
  return sgr_for_attribute(cell.attr, COLOR_UTF8.palette, SgrLayout::reset_first);
}

// Zero for columns or rows means the whole screen; smaller values compare only a viewport. ASSERT
// stops at the first cell that differs.
void expect_terminal_shows(const VirtualTerminal& terminal, const Screen& screen, int columns = 0,
                           int rows = 0) {
  columns = columns > 0 ? columns : screen.columns();
  rows = rows > 0 ? rows : screen.rows();
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = screen.at(column, row);
      ASSERT_EQ(terminal.glyph(column, row), cp437_glyph(cell.ch)) << column << "," << row;
      ASSERT_EQ(terminal.sgr(column, row), expected_sgr(cell, screen.normal_attribute()))
          << column << "," << row;
    }
  }
  EXPECT_EQ(terminal.cursor_column(), screen.cursor_column());
  EXPECT_EQ(terminal.cursor_row(), screen.cursor_row());
}

class RendererTest : public testing::Test {
 protected:
  Screen screen{80, 25, 0x07};
  Renderer renderer{COLOR_UTF8};
  VirtualTerminal terminal{80, 25};

  void clear() {
    screen.clear();
    terminal.feed(renderer.clear(screen));
  }
  std::string update() {
    std::string bytes = renderer.update(screen);
    terminal.feed(bytes);
    return bytes;
  }
};

// The normal attribute with no colours chosen is a plain reset. After background 1 and colour 14,
// the SGR "0;93;44" comes before the erase.
TEST_F(RendererTest, ClearSetsTheAttributeBeforeErasing) {
  EXPECT_EQ(renderer.clear(screen), "\x1b[0m\x1b[H\x1b[2J");
  screen.set_background(1);
  screen.set_color(14);
  screen.clear();
  EXPECT_EQ(renderer.clear(screen), "\x1b[0;93;44m\x1b[H\x1b[2J");
}

// The normal attribute nobody chose is the terminal's own; the same
// attribute set as colours is drawn in them, though its bytes are those of
// the attribute already sent.
TEST(RendererColoringTest, OnlyTheUnchosenNormalAttributeIsTheTerminalsOwn) {
  // Background 7 with colour 0 is the normal attribute 0x70 again, but chosen, so the renderer
  // sends its SGR before the "x".
  Screen screen(80, 25, 0x70);
  Renderer renderer(COLOR_UTF8);
  EXPECT_EQ(renderer.clear(screen), "\x1b[0m\x1b[H\x1b[2J");
  screen.set_background(7);
  screen.set_color(0);
  screen.put_text("x");
  EXPECT_EQ(renderer.update(screen), "\x1b[0;30;47mx");
}

// With eight colours, bright yellow 14 becomes bold with colour 33.
TEST(RendererColoringTest, ATerminalOfEightColoursGetsBrightAsBold) {
  Screen screen(80, 25, 0x07);
  Renderer renderer(RenderStyle{true, SgrPalette::eight});
  screen.set_background(1);
  screen.set_color(14);
  screen.clear();
  EXPECT_EQ(renderer.clear(screen), "\x1b[0;1;33;44m\x1b[H\x1b[2J");
}

TEST_F(RendererTest, DrawsABoxAndPromptAsTheModelHoldsThem) {
  clear();
  screen.set_background(3);
  screen.set_color(15);
  for (int row = 5; row <= 9; ++row) {
    screen.move_cursor(3, row);
    screen.put_text(row == 5 ? "\xDA\xC4\xC4 Title \xC4\xBF" : "\xB3 a tagline  \xB3");
  }
  screen.restore_normal();
  screen.move_cursor(16, 17);
  screen.put_text("Press Enter for another tagline or Esc to exit...\n");
  update();
  expect_terminal_shows(terminal, screen);
}

// A second update with no change in between returns no bytes.
TEST_F(RendererTest, AnUnchangedScreenCostsNothing) {
  clear();
  screen.put_text("hello");
  update();
  EXPECT_EQ(update(), "");
}

TEST_F(RendererTest, OnlyChangedCellsAreSentWithoutRepeatingTheAttribute) {
  clear();
  screen.move_cursor(10, 5);
  screen.put_text("abc");
  update();
  screen.move_cursor(11, 5);
  screen.put_text("X");
  screen.move_cursor(20, 5);
  screen.put_text("Y");
  // Each changed cell gets one CUP and no SGR, since the attribute already sent still holds. The
  // model's cursor ends at 21,5, right where the terminal's cursor is after the "Y".
  EXPECT_EQ(update(), "\x1b[5;11HX\x1b[5;20HY");
  // Writing the same character again changes nothing.
  screen.move_cursor(10, 5);
  screen.put_text("a");
  // Rewriting "a" leaves every cell as it was; only the cursor, now at 11,5, has to move.
  EXPECT_EQ(update(), "\x1b[5;11H");
  expect_terminal_shows(terminal, screen);
}

TEST_F(RendererTest, TheWholeRowIsRedrawnAfterAScroll) {
  clear();
  for (int row = 1; row <= 25; ++row) {
    // Puts one letter on the diagonal of each row so every row has something to compare. The "!!"
    // then starts in the bottom-right cell and runs past the end of the screen.
    screen.move_cursor(row, row);
    screen.put_text(std::string(1, static_cast<char>('A' + row)));
  }
  update();
  screen.set_background(4);
  screen.move_cursor(80, 25);
  screen.put_text("!!");
  update();
  expect_terminal_shows(terminal, screen);
}

TEST_F(RendererTest, AfterForgettingEverythingIsDrawnAnew) {
  clear();
  screen.set_background(2);
  screen.move_cursor(30, 12);
  screen.put_text("green");
  update();

  renderer.forget();
  // A fresh terminal full of "?" cells stands for one whose contents are unknown. The update must
  // begin with a reset and an erase, then draw everything.
  VirtualTerminal resized(80, 25);  // shows garbage in every cell
  const std::string bytes = renderer.update(screen);
  EXPECT_TRUE(bytes.starts_with("\x1b[0m\x1b[H\x1b[2J")) << bytes;
  resized.feed(bytes);
  expect_terminal_shows(resized, screen);
}

// Row 3 holds 80 characters but only 30 may be drawn, and row 12 lies below the 10 rows; only the
// viewport is compared.
TEST_F(RendererTest, CellsOutsideTheViewportAreNotDrawn) {
  VirtualTerminal narrow(30, 10);
  renderer.set_viewport(30, 10);
  screen.clear();
  narrow.feed(renderer.clear(screen));
  screen.move_cursor(1, 3);
  screen.put_text(std::string(80, 'w'));  // fills row 3, past the viewport
  screen.move_cursor(1, 12);
  screen.put_text("below");
  screen.move_cursor(5, 4);
  narrow.feed(renderer.update(screen));
  expect_terminal_shows(narrow, screen, 30, 10);
}

TEST_F(RendererTest, RandomDrawingKeepsTheTerminalInStep) {
  // A fixed seed makes every run draw the same sequence. Cursor moves may go past the 80x25
  // screen, text may hold any byte, and about one case-5 step in ten clears the screen.
  std::mt19937 random(20240611);
  clear();
  for (int step = 0; step < 300; ++step) {
    switch (random() % 7) {
      case 0:
        screen.move_cursor(static_cast<int>(random() % 82), static_cast<int>(random() % 27));
        break;
      case 1:
        screen.set_background(static_cast<int>(random() % 8));
        break;
      case 2:
        screen.set_color(static_cast<int>(random() % 16));
        break;
      case 3:
        screen.restore_normal();
        break;
      case 4: {
        std::string text(random() % 120, ' ');
        for (char& c : text) {
          c = static_cast<char>(random() % 256);
        }
        screen.put_text(text);
        break;
      }
      case 5:
        if (random() % 10 == 0) {
          clear();
        }
        break;
      default:
        update();
        expect_terminal_shows(terminal, screen);
        // ASSERT failures inside the helper only return from it, so they are checked here to stop
        // the run and report the step.
        if (HasFatalFailure()) {
          FAIL() << "at step " << step;
        }
    }
  }
}

// Three bells in the model between updates give one BEL, and none on the next update.
TEST_F(RendererTest, SeveralBellsRingOnce) {
  clear();
  screen.put_text("\a\a\a");
  EXPECT_EQ(update(), "\a");
  EXPECT_EQ(update(), "");
}

TEST_F(RendererTest, FinishLeavesTheCursorOnAFreshLineInDefaultColours) {
  clear();
  screen.set_background(1);
  screen.move_cursor(16, 17);
  screen.put_text("prompt\n");
  // The update moves to 17,16, sends the blue-background SGR and "prompt". The model's cursor is
  // then at 18,22, so "\r\n" follows the reset. The second finish only moves the cursor: its
  // column is 1, and default colours are already in force.
  EXPECT_EQ(renderer.finish(screen), "\x1b[17;16H\x1b[0;37;44mprompt\x1b[18;22H\x1b[0m\r\n");
  screen.move_cursor(1, 20);
  EXPECT_EQ(renderer.finish(screen), "\x1b[20;1H");
}

// Bytes of a tagline are shown, never obeyed: no escape, control or
// C1 byte reaches the terminal but the renderer's own sequences.
class TaglineSafetyTest : public testing::TestWithParam<bool> {};

// The text holds ESC, OSC and CSI sequences and the C1 bytes 0x9B, 0x90 and 0x9D; then all 256
// byte values follow on row 10.
TEST_P(TaglineSafetyTest, ControlBytesInTextAreDrawnAsGlyphs) {
  const bool utf8 = GetParam();
  Screen screen(80, 25, 0x07);
  Renderer renderer(RenderStyle{utf8, SgrPalette::sixteen});
  std::string output = renderer.clear(screen);
  screen.put_text(
      "\x1b[2J\x1b]0;title\a\x1b[6n\x9b"
      "6n\x90q\x9d"
      "0;x\x07\x1bP\x1b\\");
  std::string every_byte;
  for (int byte = 0; byte < 256; ++byte) {
    every_byte += static_cast<char>(byte);
  }
  screen.move_cursor(1, 10);
  screen.put_text(every_byte);
  output += renderer.update(screen);

  size_t i = 0;
  while (i < output.size()) {
    const auto byte = static_cast<unsigned char>(output[i]);
    // Only the renderer's own CSI forms may appear: CUP, SGR, and erase of the whole display as
    // "2J".
    if (byte == 0x1B) {
      // Our sequences only: CUP, SGR, erase in display.
      ASSERT_LT(i + 1, output.size());
      ASSERT_EQ(output[i + 1], '[') << "at " << i;
      size_t end = i + 2;
      while (end < output.size() && (isdigit(output[end]) || output[end] == ';')) {
        ++end;
      }
      ASSERT_LT(end, output.size());
      ASSERT_NE(std::string("HmJ").find(output[end]), std::string::npos) << "at " << i;
      if (output[end] == 'J') {
        ASSERT_EQ(output.substr(i, end - i + 1), "\x1b[2J");
      }
      i = end + 1;
      continue;
    }
    // BEL is allowed because bells in the text ring through the model; the count at the end allows
    // at most one.
    ASSERT_TRUE(byte >= 0x20 || byte == '\a') << "control byte " << int{byte} << " at " << i;
    ASSERT_NE(byte, 0x7F);
    if (!utf8) {
      ASSERT_LT(byte, 0x80) << "at " << i;
    } else if (byte >= 0x80) {
      // A lead byte and its continuation bytes: the code point decoded
      // must not be a C1 control.
      const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
      ASSERT_GE(byte, 0xC2) << "stray continuation byte at " << i;
      // The mask keeps the lead byte's payload bits: 0x1F for two bytes, so C2 80 decodes to 0x80,
      // a C1 control.
      long code = byte & (0x7F >> length);
      for (size_t k = 1; k < length; ++k) {
        code = (code << 6) | (static_cast<unsigned char>(output[i + k]) & 0x3F);
      }
      ASSERT_FALSE(code >= 0x80 && code < 0xA0) << "C1 control at " << i;
      i += length;
      continue;
    }
    ++i;
  }
  EXPECT_LE(std::count(output.begin(), output.end(), '\a'), 1);
  if (utf8) {
    EXPECT_NE(output.find("←[2J"), std::string::npos);
    EXPECT_NE(output.find("←]0;title"), std::string::npos);
    EXPECT_NE(output.find("¢6n"), std::string::npos);
  } else {
    EXPECT_NE(output.find("<[2J"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Glyphs, TaglineSafetyTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "utf8" : "stand_ins";
                         });

}  // namespace
}  // namespace quiplet
