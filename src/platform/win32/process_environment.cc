#include <windows.h>

#include "platform/system.h"
#include "platform/win32/wide.h"

namespace quiplet {
namespace {

// Names and values are Unicode, given on as UTF-8, as file names are.
class ProcessEnvironment : public Environment {
 public:
  std::optional<std::string> get(const std::string& name) const override {
    const std::wstring wide_name = to_wide(name);
    std::wstring value(256, L'\0');
    for (;;) {
      SetLastError(ERROR_SUCCESS);
      const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                 static_cast<DWORD>(value.size()));
      if (size == 0) {
        // An empty variable is set; a missing one says so.
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
          return std::nullopt;
        }
        return std::string();
      }
      if (size < value.size()) {
        value.resize(size);
        return to_utf8(value);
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
