// The box on the screen, the prompt under it and the wait for a key.
#pragma once

#include "console/console.h"
#include "present/box.h"

namespace quiplet {

/// Draws the box on rows 5 to 9 in the current attribute and the prompt in
/// the normal one, then waits: true for Enter, false for Esc.
bool show_box(Console& console, const TaglineBox& box);

}  // namespace quiplet
