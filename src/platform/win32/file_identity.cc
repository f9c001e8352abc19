#include "platform/win32/file_identity.h"

#include <cstring>

namespace quiplet {

std::optional<FileId> identity_of(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    return std::nullopt;
  }
  // Asked first, as it needs no access to the file's attributes: a stream
  // that cmd.exe opened for writing alone may not be allowed to read them.
  FILE_ID_INFO id{};
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
    uint64_t index = 0;
    std::memcpy(&index, id.FileId.Identifier, sizeof index);
    return FileId{id.VolumeSerialNumber, index};
  }
  // Older systems know only the classic call; there every handle is asked
  // this way, so identities still compare.
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    return std::nullopt;
  }
  return FileId{info.dwVolumeSerialNumber,
                (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace quiplet
