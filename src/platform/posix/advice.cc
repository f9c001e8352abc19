/*
 * Gives, on POSIX, the advice that follows the Windows-1252 message: the iconv command converting
 * the file to UTF-8.
 */
#include "platform/advice.h"

namespace quiplet {

// Without extern, a namespace-scope const would have internal linkage and be invisible to other
// files.
extern const std::string_view CONVERT_FROM_WINDOWS_1252 =
    "convert it with iconv -f WINDOWS-1252 -t UTF-8";

}  // namespace quiplet
