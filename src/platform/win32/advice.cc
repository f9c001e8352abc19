/*
 * Supplies the Windows advice for re-saving a file as UTF-8.
 */
#include "platform/advice.h"

namespace quiplet {

extern const std::string_view CONVERT_FROM_WINDOWS_1252 =
    "save it as UTF-8 (Notepad: Save As, Encoding)";

}  // namespace quiplet
