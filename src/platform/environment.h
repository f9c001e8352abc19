// The process environment, looked up by exact name.
#pragma once

#include <optional>
#include <string>

namespace quiplet {

class Environment {
 public:
  virtual ~Environment() = default;
  /// The value of the variable `name`, or nothing when it is not set.
  /// `name` is a plain variable name: not empty, no "=".
  virtual std::optional<std::string> get(const std::string& name) const = 0;
};

}  // namespace quiplet
