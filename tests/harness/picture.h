// Stored pictures of the screen: what a tagline's screen must look like,
// captured once from a run that was checked by eye, and compared cell by
// cell. Only the footer's numbers may differ from the picture: which line
// was drawn, and how many there are, depend on the file and the draw. The
// title is stored as a mark and stands for whatever the build names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "expected.h"
#include "pane_screen.h"

namespace e2e {

/// `text` (UTF-8 or code page 437) with each bottom edge's "Number P of N", and the line before it,
/// replaced by as many '#' as they take cells, so that pictures of other
/// picks or counts compare equal.
std::string footer_masked(std::string_view text);

/// Compares `screen` with the picture `name` under tests/fixtures/screens:
/// its text (footer masked) and which cells show in `colours` rather than
/// in the terminal's default colours. Empty when they agree; otherwise what
/// differs. With QUIPLET_RECORD_PICTURES set in the environment, a missing
/// picture is written from `screen` instead; set to "all", every picture
/// compared is written anew.
std::string picture_mismatches(const Screen& screen, const std::string& name,
                               const BoxColours& colours = WHITE_ON_CYAN);

/// Compares the bytes of a box written to a file with the stored picture
/// `name` under tests/fixtures/boxes, the footer masked. Recorded as above.
std::string file_picture_mismatches(const std::string& bytes, const std::string& name);

/// A box file of a run on twelve_equal_taglines(): the pick is random, so it
/// is read from the file's footer and checked; everything else is compared
/// byte for byte with the picture of the file in those colours. The masked
/// footer keeps its width, so a footer of two digits that made the box
/// wider would differ.
void expect_twelve_line_box(const std::string& bytes, const std::optional<AnsiCodes>& ansi);

/// The screen of a tagline file of `line_count` lines at its prompt: the
/// footer on row 9 names a pick within the file, and the screen is the
/// picture `name` (a file of one line) or `name`-PICK (one picture for each
/// line of the file).
ScreenCheck check_tagline_picture(const Screen& screen, const std::string& name, int line_count,
                                  const BoxColours& colours = WHITE_ON_CYAN);

}  // namespace e2e
