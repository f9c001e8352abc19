/*
 * Tests the Windows file system, standard stream, environment and clock against real files in a
 * per-test WinScratch folder. Each test writes files through the scratch folder, then goes through
 * make_file_system to open inputs, the cache (open_data), text outputs (create_text) and
 * identities, and reads the bytes on disk afterwards with dir.read. Several tests hold a second
 * raw handle from CreateFileA that plays another program, locking or writing while the file
 * system's own handle is open. Tests that need hard links, symbolic links or a refused read skip
 * themselves where the system cannot provide them.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <thread>

#include "platform/system.h"
#include "testing/platform/memory_platform.h"
#include "testing/platform/read_all.h"
#include "testing/platform/win_scratch.h"

namespace quiplet {
namespace {

// make_file_system takes no notice of its environment, so one empty MemoryEnvironment serves every
// test.
const MemoryEnvironment no_locale;

TEST(Win32FileSystem, TaglineFileReadsWholeAgainAfterRewindAndStaysOpenToOthers) {
  WinScratch dir;
  dir.write("TAGS.TXT", "one\r\ntwo\r\n");
  auto files = make_file_system(no_locale);
  // Names have no case and either separator will do.
  auto input = files->open_input(dir.at("tags.txt"));
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(read_all(*input), "one\r\ntwo\r\n");
  // rewind sets the file pointer back to byte 0, so the second read_all again gets all 10 bytes.
  ASSERT_TRUE(input->rewind());
  EXPECT_EQ(read_all(*input), "one\r\ntwo\r\n");

  // Another program may read, and even rewrite, the file meanwhile.
  HANDLE other =
      CreateFileA(dir.at("TAGS.TXT").c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  // This write-access open succeeds only because open_input shares read, write and delete; with
  // read sharing alone it would fail while `input` is open.
  EXPECT_NE(other, INVALID_HANDLE_VALUE);
  CloseHandle(other);

  std::string slashed = dir.at("TAGS.TXT");
  for (char& c : slashed) {
    c = c == '\\' ? '/' : c;
  }
  auto again = files->open_input(slashed);
  ASSERT_NE(again, nullptr);
  // size is taken once, when the file is opened: "one\r\ntwo\r\n" is 3 + 2 + 3 + 2 = 10 bytes.
  EXPECT_EQ(again->size(), 10u);
  // Two spellings of one file give the same FileId, read from the handle rather than the name.
  EXPECT_EQ(again->id(), input->id());
}

TEST(Win32FileSystem, WhatIsNotARegularFileIsNotFound) {
  WinScratch dir;
  CreateDirectoryA(dir.at("SUB").c_str(), nullptr);
  auto files = make_file_system(no_locale);
  // A missing name, a directory, an empty path (turned away before CreateFileW) and the NUL
  // device, which is no disk file, must all come back as no input.
  for (const std::string& path :
       {dir.at("MISSING.TXT"), dir.at("SUB"), std::string(), std::string("NUL")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(files->open_input(path), nullptr);
  }
  // Opening the directory fails, and failure_for sees its directory attribute and chooses
  // cannot_create.
  EXPECT_EQ(files->open_data(dir.at("SUB")).failure, DataOpenFailure::cannot_create);
  // NUL is not FILE_TYPE_DISK, and the cache asks for regular files only.
  EXPECT_EQ(files->open_data("NUL").file, nullptr);
  // Text output accepts devices but still refuses a directory.
  EXPECT_EQ(files->create_text(dir.at("SUB"), {}), nullptr);
}

TEST(Win32FileSystem, CacheIsReadAndRewrittenFromItsStart) {
  WinScratch dir;
  dir.write("QUIPLET.CFG", "0123456789");
  auto files = make_file_system(no_locale);
  {
    DataOpening cache = files->open_data(dir.at("quiplet.cfg"));
    ASSERT_NE(cache.file, nullptr);
    EXPECT_EQ(cache.size, 10u);
    char start[4];
    // read_start always reads from offset 0, whatever was read or written before.
    ASSERT_EQ(cache.file->read_start(start, sizeof start).size, 4u);
    EXPECT_EQ(std::string(start, 4), "0123");
    // write_start writes at offset 0 and never truncates, which is why the last eight bytes
    // survive.
    EXPECT_TRUE(cache.file->write_start("ab"));
  }
  // Never emptied: a rewrite replaces the start and keeps the rest.
  EXPECT_EQ(dir.read("QUIPLET.CFG"), "ab23456789");
  {
    // No file has this name: open_existing_data gives nothing and make_data creates it with size
    // 0.
    DataOpening created = files->open_data(dir.at("NEW.CFG"));
    ASSERT_NE(created.file, nullptr);
    EXPECT_EQ(created.size, 0u);
    // A successful write marks the file as found, so the destructor keeps it; a made file left
    // empty would be marked for removal on close.
    EXPECT_TRUE(created.file->write_start("new"));
  }
  EXPECT_EQ(dir.read("NEW.CFG"), "new");
}

/// Another handle on `path` holding an exclusive lock on its first bytes,
/// or INVALID_HANDLE_VALUE.
HANDLE lock_start_of(const std::string& path) {
  HANDLE other = CreateFileA(path.c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  OVERLAPPED from_start{};
  // LOCKFILE_FAIL_IMMEDIATELY makes the helper give up at once rather than wait; it locks bytes 0
  // to 99, past the end of these 10-byte files.
  if (other != INVALID_HANDLE_VALUE &&
      !LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 100, 0,
                  &from_start)) {
    CloseHandle(other);
    other = INVALID_HANDLE_VALUE;
  }
  return other;
}

// A read past the end of the file reads nothing; a read that fails is told
// apart from it. Windows fails a read of bytes another program has locked;
// wine does not, but reads the Linux files of its drive Z:, among them one
// the kernel refuses to read.
TEST(Win32FileSystem, AReadThatFailsIsNotTakenForTheEnd) {
  WinScratch dir;
  dir.write("TAGS.TXT", "one\r\ntwo\r\n");
  dir.write("QUIPLET.CFG", "0123456789");
  auto files = make_file_system(no_locale);
  auto input = files->open_input(dir.at("tags.txt"));
  ASSERT_NE(input, nullptr);
  DataOpening cache = files->open_data(dir.at("quiplet.cfg"));
  ASSERT_NE(cache.file, nullptr);
  char bytes[16];
  // With a 16-byte buffer, read_start gets 10 bytes, then its read at offset 10 reaches the end
  // and stops the loop, so the result is data of size 10 rather than a failure.
  const ReadResult short_record = cache.file->read_start(bytes, sizeof bytes);
  EXPECT_EQ(short_record.status, ReadStatus::data);
  EXPECT_EQ(short_record.size, 10u);
  EXPECT_EQ(read_all(*input), "one\r\ntwo\r\n");
  // At the end, ReadFile succeeds with 0 bytes, which must read as end, not failed.
  EXPECT_EQ(input->read(bytes, sizeof bytes).status, ReadStatus::end);
  ASSERT_TRUE(input->rewind());

  HANDLE tags_lock = lock_start_of(dir.at("TAGS.TXT"));
  HANDLE cache_lock = lock_start_of(dir.at("QUIPLET.CFG"));
  ASSERT_NE(tags_lock, INVALID_HANDLE_VALUE);
  ASSERT_NE(cache_lock, INVALID_HANDLE_VALUE);
  // Both reads run while the other handles hold their locks; the locks are dropped before any
  // check so an early return leaves nothing locked.
  const ReadResult locked = input->read(bytes, sizeof bytes);
  const ReadResult locked_record = cache.file->read_start(bytes, sizeof bytes);
  CloseHandle(tags_lock);
  CloseHandle(cache_lock);
  // Where locks block reads, both kinds of read must say failed rather than end or data.
  if (locked.status != ReadStatus::data) {
    EXPECT_EQ(locked.status, ReadStatus::failed);
    EXPECT_EQ(locked_record.status, ReadStatus::failed);
    return;
  }
  // Otherwise the failed read comes from a file that opens but whose read the system refuses;
  // without such a file the test skips.
  auto unreadable = files->open_input("Z:\\proc\\self\\mem");
  if (unreadable == nullptr) {
    GTEST_SKIP() << "locks do not stop reads here, and there is no Z:\\proc\\self\\mem";
  }
  EXPECT_EQ(unreadable->read(bytes, sizeof bytes).status, ReadStatus::failed);
}

TEST(Win32FileSystem, CacheWithASecondNameIsRefusedAndLeftAlone) {
  WinScratch dir;
  dir.write("ELSEWHERE.TXT", "precious");
  // QUIPLET.CFG becomes a second name of ELSEWHERE.TXT, so the file has two links.
  if (!CreateHardLinkA(dir.at("QUIPLET.CFG").c_str(), dir.at("ELSEWHERE.TXT").c_str(), nullptr)) {
    GTEST_SKIP() << "this file system makes no hard links";
  }
  auto files = make_file_system(no_locale);
  // acceptable refuses a link count of 2; failure_for finds a non-empty file and picks
  // cannot_open, and since that refusal is a value, open_data returns it without trying to make a
  // file.
  EXPECT_EQ(files->open_data(dir.at("QUIPLET.CFG")).failure, DataOpenFailure::cannot_open);
  EXPECT_EQ(dir.read("ELSEWHERE.TXT"), "precious");
}

TEST(Win32FileSystem, CacheThatIsASymbolicLinkIsRefusedAndItsTargetLeftAlone) {
  WinScratch dir;
  dir.write("ELSEWHERE.TXT", "precious");
  // wine reports success and makes nothing.
  if (!CreateSymbolicLinkA(dir.at("QUIPLET.CFG").c_str(), dir.at("ELSEWHERE.TXT").c_str(), 0) ||
      GetFileAttributesA(dir.at("QUIPLET.CFG").c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "no symbolic links here (privilege, file system or wine)";
  }
  auto files = make_file_system(no_locale);
  // The reparse-point flag opens the link itself, which acceptable refuses; its reparse attribute
  // keeps its zero size from counting as empty, so the message is cannot_open.
  EXPECT_EQ(files->open_data(dir.at("QUIPLET.CFG")).failure, DataOpenFailure::cannot_open);
  EXPECT_EQ(dir.read("ELSEWHERE.TXT"), "precious");
}

TEST(Win32FileSystem, TextFilesGetCrLfAndReplaceWhatWasThere) {
  WinScratch dir;
  dir.write("OUT.TXT", "something much longer than what comes");
  auto files = make_file_system(no_locale);
  {
    auto text = files->create_text(dir.at("out.txt"), {});
    ASSERT_NE(text, nullptr);
    // Text is held in memory and turned to CRLF as it comes: "\n" becomes "\r\n", and the existing
    // "\r\n" becomes "\r\r\n".
    text->write("one\ntwo\r\n");
    // finish empties the file under the lock before writing, so none of the longer old text is
    // left.
    EXPECT_TRUE(text->finish());
  }
  EXPECT_EQ(dir.read("OUT.TXT"), "one\r\ntwo\r\r\n");
  // The null device takes text and keeps none.
  auto nowhere = files->create_text("NUL", {});
  // A device has no identity, so finish writes to it without locking or emptying.
  ASSERT_NE(nowhere, nullptr);
  nowhere->write("gone\n");
  EXPECT_TRUE(nowhere->finish());
}

TEST(Win32FileSystem, OutputThatIsTheKeptFileIsRefusedUntouched) {
  WinScratch dir;
  dir.write("TAGS.TXT", "one\r\ntwo\r\n");
  auto files = make_file_system(no_locale);
  auto tags = files->open_input(dir.at("TAGS.TXT"));
  ASSERT_NE(tags, nullptr);
  // The handle opened to compare identities writes nothing, and the refused output is closed as a
  // file that was found, so the tagline file keeps every byte.
  EXPECT_EQ(files->create_text(dir.at("tags.txt"), {tags->id()}), nullptr);
  EXPECT_EQ(dir.read("TAGS.TXT"), "one\r\ntwo\r\n");
  EXPECT_NE(files->create_text(dir.at("OTHER.TXT"), {tags->id()}), nullptr);
}

// Another writer holds the file locked: the box waits for it, then replaces
// what that writer left, so the file never holds parts of two texts.
TEST(Win32FileSystem, FinishWaitsForAnotherWritersLock) {
  WinScratch dir;
  // An existing empty file makes create_text open it as found, so nothing is removed afterwards.
  dir.write("BOX.TXT", "");
  auto files = make_file_system(no_locale);
  auto text = files->create_text(dir.at("box.txt"), {});
  ASSERT_NE(text, nullptr);
  text->write("short\n");
  HANDLE other = CreateFileA(dir.at("BOX.TXT").c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  OVERLAPPED whole{};
  ASSERT_TRUE(LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole));
  // finish blocks in LockFileEx until the other handle unlocks.
  std::thread finishing([&] { EXPECT_TRUE(text->finish()); });
  // The pause gives finish time to reach the lock before the other writer writes.
  Sleep(300);
  const std::string longer = "a much longer text of the other writer\r\n";
  DWORD written = 0;
  ASSERT_TRUE(
      WriteFile(other, longer.data(), static_cast<DWORD>(longer.size()), &written, nullptr));
  ASSERT_TRUE(UnlockFileEx(other, 0, MAXDWORD, MAXDWORD, &whole));
  finishing.join();
  CloseHandle(other);
  // Once the lock is free, finish empties the file and writes its own text, so nothing of the
  // longer text remains.
  EXPECT_EQ(dir.read("BOX.TXT"), "short\r\n");
}

// A standard stream redirected to a file has that file's identity, as the
// file system gives it, so a run can tell it is the tagline file.
TEST(Win32StdStream, RedirectedToAFileItIsKnownByTheFilesIdentity) {
  WinScratch dir;
  dir.write("TAGS.TXT", "one\r\n");
  auto files = make_file_system(no_locale);
  HANDLE file = CreateFileA(dir.at("TAGS.TXT").c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
  // The redirection lasts only while make_std_stream runs; the stream must keep the handle it
  // found then.
  SetStdHandle(STD_ERROR_HANDLE, file);
  std::unique_ptr<StdStream> err = make_std_stream(2, no_locale);
  SetStdHandle(STD_ERROR_HANDLE, saved);
  EXPECT_EQ(err->id(), files->identify(dir.at("tags.txt")));
  EXPECT_TRUE(err->id().has_value());
  err.reset();
  CloseHandle(file);
  // The stream wrote nothing, so the file is as it was.
  EXPECT_EQ(dir.read("TAGS.TXT"), "one\r\n");
}

// A name outside every ANSI code page: taken through the code page it
// would reach another file, or none.
const std::string OMEGA_NAME = "\xCE\xA9mega.txt";
const wchar_t* const OMEGA_WIDE = L"\u03A9mega.txt";

TEST(Win32FileSystem, NamesInAnyScriptReachTheFileOfExactlyThatName) {
  WinScratch dir;
  // The scratch directory's path is plain ASCII.
  const std::string narrow_dir = dir.at("");
  // Widening byte by byte is correct only because the scratch path is ASCII.
  const std::wstring wide_dir(narrow_dir.begin(), narrow_dir.end());
  // The file is made through the wide call directly, independent of the code under test.
  HANDLE made = CreateFileW((wide_dir + OMEGA_WIDE).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            0, nullptr);
  ASSERT_NE(made, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(made, "omega\r\n", 7, &written, nullptr);
  CloseHandle(made);
  // The look-alike the ANSI code page maps it to must not be what is read.
  dir.write("Omega.txt", "impostor\r\n");

  auto files = make_file_system(no_locale);
  // open_input receives UTF-8 and must reach the wide-named file, not the look-alike.
  auto input = files->open_input(dir.at(OMEGA_NAME));
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(read_all(*input), "omega\r\n");
  EXPECT_TRUE(files->identify(dir.at(OMEGA_NAME)).has_value());

  auto text = files->create_text(dir.at("Gr\xC3\xBC\xC3\x9F"
                                        "e.box"),
                                 {});
  ASSERT_NE(text, nullptr);
  text->write("box\n");
  EXPECT_TRUE(text->finish());
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((wide_dir + L"Gr\u00FC\u00DFe.box").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  FindClose(search);
  // The name found on disk must match the wide name exactly.
  EXPECT_EQ(std::wstring(found.cFileName), L"Gr\u00FC\u00DFe.box");

  DataOpening cache = files->open_data(dir.at("\xD0\xAE.cfg"));
  ASSERT_NE(cache.file, nullptr);
  // The cache made under a UTF-8 name must exist under the matching wide name.
  EXPECT_NE(GetFileAttributesW((wide_dir + L"\u042E.cfg").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Win32FileSystem, PathsBeyondTheClassicLimitWork) {
  WinScratch dir;
  // Each folder within the limit of a name, the whole far beyond 260.
  std::string path = dir.at("");
  std::wstring wide = L"\\\\?\\" + std::wstring(path.begin(), path.end());
  for (int i = 0; i < 4; ++i) {
    const std::string folder(80, static_cast<char>('a' + i));
    path += folder + "\\";
    wide += std::wstring(folder.begin(), folder.end()) + L"\\";
    ASSERT_TRUE(CreateDirectoryW(wide.c_str(), nullptr));
  }
  // Each folder adds 81 characters, so the four together pass 300.
  ASSERT_GT(path.size(), 300u);
  auto files = make_file_system(no_locale);
  {
    auto text = files->create_text(path + "LONG.TXT", {});
    ASSERT_NE(text, nullptr);
    text->write("far\n");
    EXPECT_TRUE(text->finish());
  }
  // Read back plainly, with slashes and a "..", and in the \\?\ form.
  std::string slashed = path + "..\\" + std::string(80, 'd') + "\\LONG.TXT";
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  for (const std::string& name : {path + "long.txt", slashed, "\\\\?\\" + path + "LONG.TXT"}) {
    SCOPED_TRACE(name);
    auto input = files->open_input(name);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(read_all(*input), "far\r\n");
  }
  {
    DataOpening cache = files->open_data(path + "quiplet.cfg");
    EXPECT_NE(cache.file, nullptr);
    EXPECT_TRUE(files->identify(path + "quiplet.cfg").has_value());
    // The missing folder makes the open fail, GetFileAttributesExW finds nothing, and failure_for
    // gives cannot_create.
    EXPECT_EQ(files->open_data(path + "NO\\quiplet.cfg").failure, DataOpenFailure::cannot_create);
  }
  // The scratch directory's own clean-up cannot reach this deep.
  DeleteFileW((wide + L"LONG.TXT").c_str());
  DeleteFileW((wide + L"quiplet.cfg").c_str());
  for (int i = 0; i < 4; ++i) {
    RemoveDirectoryW(wide.c_str());
    // Searching from size - 2 skips the trailing backslash, cutting off one folder per pass.
    wide.resize(wide.find_last_of(L'\\', wide.size() - 2) + 1);
  }
}

TEST(Win32Environment, ValuesInAnyScriptComeAsUtf8) {
  auto environment = make_process_environment();
  // The variable is set after the environment object is made, so get must read the process's
  // current values.
  SetEnvironmentVariableW(L"QUIPLET_TEST_WIDE", L"C:\\\u042E\u043B\u044F\\\u03A9");
  EXPECT_EQ(environment->get("QUIPLET_TEST_WIDE"), "C:\\\xD0\xAE\xD0\xBB\xD1\x8F\\\xCE\xA9");
  SetEnvironmentVariableW(L"QUIPLET_\u00DC", L"u");
  EXPECT_EQ(environment->get("QUIPLET_\xC3\x9C"), "u");
}

TEST(Win32Environment, VariablesAsSetIncludingEmptyAndLongOnes) {
  auto environment = make_process_environment();
  SetEnvironmentVariableA("QUIPLET_TEST_EMPTY", "");
  const std::string long_value(1000, 'x');
  SetEnvironmentVariableA("QUIPLET_TEST_LONG", long_value.c_str());
  // A null value removes the variable, which must read as absent, unlike the empty one.
  SetEnvironmentVariableA("QUIPLET_TEST_UNSET", nullptr);
  EXPECT_EQ(environment->get("QUIPLET_TEST_LONG"), long_value);
  EXPECT_EQ(environment->get("QUIPLET_TEST_UNSET"), std::nullopt);
  EXPECT_EQ(environment->get("QUIPLET_TEST_EMPTY"), "");
  // An empty name and one holding "=" name no variable.
  EXPECT_EQ(environment->get(""), std::nullopt);
  EXPECT_EQ(environment->get("A=B"), std::nullopt);
}

TEST(Win32Clock, TellsTheTimeInSecondsAsTimeDoes) {
  auto clock = make_system_clock();
  const auto before = static_cast<uint32_t>(std::time(nullptr));
  const uint32_t now = clock->now_seconds();
  EXPECT_GE(now, before);
  // One second of slack allows for the clock ticking between the two readings.
  EXPECT_LE(now, before + 1);
}

}  // namespace
}  // namespace quiplet
