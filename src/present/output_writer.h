// The boxed tagline as a text file, plain or with ANSI colour sequences.
#pragma once

#include <string_view>

#include "platform/text_sink.h"
#include "present/box.h"

namespace quiplet {

/// Writes two empty lines, then the five rows, each indented to where the
/// screen would show it and, in ANSI mode, wrapped in colour sequences.
void write_box(TextSink& out, bool ansi_mode, std::string_view bg_code, std::string_view fg_code,
               const TaglineBox& box);

}  // namespace quiplet
