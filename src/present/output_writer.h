// The boxed tagline as a text file, plain or with ANSI colour sequences.
#pragma once

#include "platform/text_sink.h"
#include "present/box.h"
#include "present/colors.h"

namespace quiplet {

/// How the box is written: as plain text (/O), or with every row wrapped in
/// the colour sequences of the chosen colours (/A).
enum class BoxForm { plain, ansi };

/// Writes two empty lines, then the five rows, each indented to where the
/// screen would show it and, in the ANSI form, wrapped in colour sequences.
/// `colors` is read only in the ANSI form.
void write_box(TextSink& out, BoxForm form, const ColorChoice& colors, const TaglineBox& box);

}  // namespace quiplet
