// Checks shared by the tests that watch the program wait at its prompt.
#pragma once

#include <cstddef>
#include <string>

#include "pane_screen.h"
#include "tmux_session.h"

namespace e2e {

/// True when row 17 holds the prompt.
bool prompt_shown(const Screen& screen);

/// How often `what` stands in `text`.
size_t count_of(const std::string& text, const std::string& what);

/// Presses Esc and checks the run ends as a normal run does: status 0, the
/// cursor shown again, the terminal's settings exactly as before the run.
void expect_esc_ends_the_run(TmuxSession& tmux);

}  // namespace e2e
