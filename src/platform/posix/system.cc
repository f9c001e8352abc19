/*
 * Serves the POSIX file system as this platform's file system.
 */
#include "platform/posix/posix.h"

namespace quiplet {

std::unique_ptr<FileSystem> make_file_system() {
  return make_posix_file_system();
}

}  // namespace quiplet
