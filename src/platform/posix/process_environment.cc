/*
 * Supplies the process's real environment: get reads a variable with std::getenv, giving nullopt
 * when it is unset and its value as a string otherwise.
 */
#include <cstdlib>

#include "platform/system.h"

namespace quiplet {
namespace {

class ProcessEnvironment : public Environment {
 public:
  std::optional<std::string> get(const std::string& name) const override {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
      return std::nullopt;
    }
    return std::string(value);
  }
};

}  // namespace

std::unique_ptr<Environment> make_process_environment() {
  return std::make_unique<ProcessEnvironment>();
}

}  // namespace quiplet
