// The colours of two names that tests know to be valid, found as a run
// finds them: by the check.
#pragma once

#include <stdexcept>
#include <string>

#include "present/colors.h"
#include "testing/platform/memory_platform.h"

namespace quiplet {

inline ColorChoice chosen_colors(const std::string& bg_name, const std::string& fg_name) {
  MemoryStream messages;
  std::optional<ColorChoice> colors = validate_colors(bg_name, fg_name, messages);
  if (!colors) {
    throw std::invalid_argument(messages.bytes);
  }
  return *colors;
}

}  // namespace quiplet
