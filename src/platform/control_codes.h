// The control codes the program names.
#pragma once

namespace quiplet {

/// Escape: it opens every terminal command and ANSI colour sequence, and
/// it is the code the Esc key gives.
inline constexpr char ESC = '\x1B';

}  // namespace quiplet
