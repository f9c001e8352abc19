#include <windows.h>

#include "platform/system.h"

namespace quiplet {
namespace {

// Names and values are in the ANSI code page, as the command line the
// program receives is.
class ProcessEnvironment : public Environment {
 public:
  std::optional<std::string> get(const std::string& name) const override {
    if (name.empty() || name.find('=') != std::string::npos) {
      return std::nullopt;
    }
    std::string value(256, '\0');
    for (;;) {
      SetLastError(ERROR_SUCCESS);
      const DWORD size =
          GetEnvironmentVariableA(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
      if (size == 0) {
        // An empty variable is set; a missing one says so.
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
          return std::nullopt;
        }
        return std::string();
      }
      if (size < value.size()) {
        value.resize(size);
        return value;
      }
      // Too small: `size` is what it takes, the terminating NUL included.
      value.resize(size);
    }
  }
};

}  // namespace

std::unique_ptr<Environment> make_process_environment() {
  return std::make_unique<ProcessEnvironment>();
}

}  // namespace quiplet
