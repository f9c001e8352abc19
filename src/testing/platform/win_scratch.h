// A fresh folder for one Windows test, removed with everything in it
// afterwards. Unlike ScratchDir, it hands out paths in the native form,
// backslashes and drive letter, as a Windows user types them.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quiplet {

class WinScratch {
 public:
  WinScratch() {
    char name[MAX_PATH];
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    GetTempFileNameA(base, "qpl", 0, name);
    DeleteFileA(name);
    CreateDirectoryA(name, nullptr);
    path_ = name;
  }
  ~WinScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  WinScratch(const WinScratch&) = delete;
  WinScratch& operator=(const WinScratch&) = delete;

  const std::string& path() const { return path_; }
  std::string at(const std::string& name) const { return path_ + "\\" + name; }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(at(name), std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(at(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string path_;
};

}  // namespace quiplet
