/*
 * Tests the POSIX FileSystem from make_file_system against real files, with a fresh ScratchDir for
 * each test. The tests expect DOS-style paths, with backslashes, a drive prefix and any letter
 * case, to find files case-insensitively. An exact spelling wins, and a name that matches two
 * files is refused. Text outputs turn each line feed into CR LF and change nothing on disk until
 * finish, data files are rewritten in place from their start, and anything that is not a regular
 * file with one name is refused.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

#include "platform/system.h"
#include "testing/platform/memory_platform.h"
#include "testing/platform/read_all.h"
#include "testing/platform/test_scratch_dir.h"

namespace quiplet {
namespace {

/// Ends the test binary if an open ever blocks, rather than hanging it.
class BlockingGuard {
 public:
  // alarm(5) raises SIGALRM after five seconds, and its default action ends the process, so an
  // open stuck on a FIFO fails the run instead of hanging it; a process has one alarm, so a second
  // guard restarts the count.
  BlockingGuard() { alarm(5); }
  // Cancels the pending alarm so it cannot end a later test.
  ~BlockingGuard() { alarm(0); }
  // A copy's destructor would call alarm(0) and cancel the alarm early.
  BlockingGuard(const BlockingGuard&) = delete;
  BlockingGuard& operator=(const BlockingGuard&) = delete;
};

/// Writes `text` to a new or emptied text file; false if it cannot be made.
bool write_text(FileSystem& files, const std::string& path, std::string_view text) {
  // The empty braces give no file ids that the output must differ from; the kept-file test below
  // passes one.
  std::unique_ptr<OutputFile> sink = files.create_text(path, {});
  if (!sink) {
    return false;
  }
  sink->write(text);
  // Only finish decides success here; the /dev/full case below expects a failed write to show up
  // in its result.
  return sink->finish();
}

class PosixFileSystemTest : public ::testing::Test {
 protected:
  // An ASSERT in SetUp stops the test before its body when the scratch directory could not be
  // made.
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }

  ScratchDir dir_;
  MemoryEnvironment environment_;
  // Declared after environment_, so that member is built first and outlives fs_, which is given
  // it.
  std::unique_ptr<FileSystem> fs_ = make_file_system(environment_);
};

TEST_F(PosixFileSystemTest, InputFileReadsToTheEndAndRewinds) {
  dir_.make_dir("Tags");
  // The bytes come back unchanged, carriage return and control byte included: input gets no
  // line-end translation.
  dir_.write("Tags/Mixed.TXT", "one\r\ntwo\n\x1A tail");
  // Found through a lowered backslash path, as /T leaves it.
  auto file = fs_->open_input(with_backslashes(dir_.path()) + "\\tags\\mixed.txt");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(read_all(*file), "one\r\ntwo\n\x1A tail");
  char byte;
  // Past the end, a read reports end rather than an error.
  EXPECT_EQ(file->read(&byte, 1).status, ReadStatus::end);
  // rewind goes back to offset 0 so the same open file can be read again.
  EXPECT_TRUE(file->rewind());
  EXPECT_EQ(read_all(*file), "one\r\ntwo\n\x1A tail");
}

// st_dev and st_ino together identify the file itself, whatever name reached it; a failing stat is
// reported with the path, but the test goes on.
FileId id_at(const std::string& path) {
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return FileId{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

TEST_F(PosixFileSystemTest, InputFileTellsSizeAndIdentityOfTheFileItOpened) {
  dir_.write("Tags.TXT", std::string(70000, 'x'));
  dir_.write("other.txt", "short\n");
  // A hard link is a second name for the same inode, so second-name must report the same id below.
  ASSERT_EQ(link(dir_.at("Tags.TXT").c_str(), dir_.at("second-name").c_str()), 0);
  FileId tags = id_at(dir_.at("Tags.TXT"));
  auto file = fs_->open_input(dir_.at("tags.txt"));
  ASSERT_NE(file, nullptr);
  // Another file renamed over the name changes nothing for the open file.
  ASSERT_EQ(rename(dir_.at("other.txt").c_str(), dir_.at("Tags.TXT").c_str()), 0);
  // Size and id come from the file that was opened, not from the name, which now leads to
  // other.txt's inode.
  EXPECT_EQ(file->size(), 70000u);
  EXPECT_EQ(file->id(), tags);
  EXPECT_EQ(read_all(*file).size(), 70000u);
  auto second = fs_->open_input(dir_.at("second-name"));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->id(), tags);
  // A fresh open of the same name now finds the renamed file, so its id differs.
  EXPECT_NE(fs_->open_input(dir_.at("tags.txt"))->id(), tags);
}

TEST_F(PosixFileSystemTest, WhatIsNoRegularFileIsNotOpenedForInput) {
  dir_.make_dir("Folder");
  ASSERT_EQ(mkfifo(dir_.at("Pipe").c_str(), 0600), 0);
  ASSERT_EQ(symlink("Loop2", dir_.at("Loop1").c_str()), 0);
  ASSERT_EQ(symlink("Loop1", dir_.at("Loop2").c_str()), 0);
  ASSERT_EQ(symlink("gone.txt", dir_.at("Dangling").c_str()), 0);
  // Each must give nullptr: a directory, a FIFO, a symlink loop, a dangling link, a missing name,
  // a device, the empty string and the scratch directory itself.
  const std::string paths[] = {
      dir_.at("folder"),
      dir_.at("pipe"),
      dir_.at("loop1"),
      dir_.at("dangling"),
      dir_.at("missing"),
      "/dev/null",
      "",
      dir_.path(),
  };
  BlockingGuard guard;
  for (const std::string& path : paths) {
    EXPECT_EQ(fs_->open_input(path), nullptr) << path;
  }
  // The refusals created nothing and removed nothing.
  EXPECT_EQ(dir_.list(),
            (std::vector<std::string>{"Dangling", "Folder", "Loop1", "Loop2", "Pipe"}));
}

// One refused name and the failure that open_data must report for it.
struct DataCase {
  const char* name;
  DataOpenFailure failure;
};

// A cache file in a directory others can write to: whatever they plant
// under its name is refused before it is opened for writing, and nothing
// the name leads to changes.
TEST_F(PosixFileSystemTest, DataFileIsOnlyARegularFileWithOneName) {
  dir_.write("victim.txt", "the victim's own data\n");
  dir_.make_dir("Folder");
  dir_.write("Folder/inside", "kept");
  ASSERT_EQ(mkfifo(dir_.at("pipe.cfg").c_str(), 0600), 0);
  ASSERT_EQ(symlink("victim.txt", dir_.at("symlink.cfg").c_str()), 0);
  ASSERT_EQ(symlink("created-by-link.txt", dir_.at("dangling.cfg").c_str()), 0);
  ASSERT_EQ(symlink("Folder", dir_.at("to-folder.cfg").c_str()), 0);
  ASSERT_EQ(link(dir_.at("victim.txt").c_str(), dir_.at("hardlink.cfg").c_str()), 0);
  // Two spellings of one name, so "twice.cfg" below matches both.
  dir_.write("Twice.cfg", "000000010000001");
  dir_.write("TWICE.CFG", "000000010000001");
  // cannot_open marks a name leading to something that exists but is refused; cannot_create marks
  // one where no regular file exists and none can be made.
  const DataCase cases[] = {
      {"symlink.cfg", DataOpenFailure::cannot_open},
      {"dangling.cfg", DataOpenFailure::cannot_open},
      {"to-folder.cfg", DataOpenFailure::cannot_open},
      {"hardlink.cfg", DataOpenFailure::cannot_open},
      {"pipe.cfg", DataOpenFailure::cannot_open},
      // Two names differ only in case from the one asked for.
      {"twice.cfg", DataOpenFailure::cannot_open},
      // A directory is no file, and none can be made in its place.
      {"folder", DataOpenFailure::cannot_create},
      {"missing/quiplet.cfg", DataOpenFailure::cannot_create},
      {"victim.txt/quiplet.cfg", DataOpenFailure::cannot_create},
      {"new/", DataOpenFailure::cannot_create},
  };
  BlockingGuard guard;
  for (const DataCase& c : cases) {
    DataOpening opening = fs_->open_data(dir_.at(c.name));
    EXPECT_EQ(opening.file, nullptr) << c.name;
    EXPECT_EQ(opening.failure, c.failure) << c.name;
  }
  // Nothing was written through the links to victim.txt.
  EXPECT_EQ(dir_.read("victim.txt"), "the victim's own data\n");
  // No file appeared behind a link, such as created-by-link.txt, and "new/" made nothing.
  EXPECT_EQ(dir_.list(), (std::vector<std::string>{"Folder", "TWICE.CFG", "Twice.cfg",
                                                   "dangling.cfg", "hardlink.cfg", "pipe.cfg",
                                                   "symlink.cfg", "to-folder.cfg", "victim.txt"}));
  EXPECT_EQ(dir_.list("Folder"), std::vector<std::string>{"inside"});
}

TEST_F(PosixFileSystemTest, PermissionsAreRespected) {
  // Permission bits do not stop root, so the refusals below could not be seen.
  if (geteuid() == 0) {
    GTEST_SKIP() << "root reads and writes every file";
  }
  dir_.write("secret.txt", "x");
  dir_.write("locked.cfg", "000001230000004");
  dir_.write("empty-locked.cfg", "");
  // Mode 0 allows no reading, so open_input must fail.
  ASSERT_EQ(chmod(dir_.at("secret.txt").c_str(), 0), 0);
  // Read-only, so the data file cannot be opened for writing and create_text cannot replace it.
  ASSERT_EQ(chmod(dir_.at("locked.cfg").c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir_.at("empty-locked.cfg").c_str(), 0444), 0);
  EXPECT_EQ(fs_->open_input(dir_.at("secret.txt")), nullptr);
  EXPECT_EQ(fs_->open_data(dir_.at("locked.cfg")).failure, DataOpenFailure::cannot_open);
  // An empty file counts as missing, and this one cannot be made anew.
  EXPECT_EQ(fs_->open_data(dir_.at("empty-locked.cfg")).failure, DataOpenFailure::cannot_create);
  EXPECT_EQ(fs_->create_text(dir_.at("locked.cfg"), {}), nullptr);
  // The refused create_text left the content whole, not truncated.
  EXPECT_EQ(dir_.read("locked.cfg"), "000001230000004");
}

TEST_F(PosixFileSystemTest, NewTextFileIsCreatedUnderItsNameInLowerCase) {
  dir_.make_dir("Out");
  // The lower-case "out" in the backslash path finds Out, and the new file is named box.txt in
  // lower case.
  EXPECT_TRUE(write_text(*fs_, with_backslashes(dir_.path()) + "\\out\\Box.TXT", "hi\n"));
  EXPECT_EQ(dir_.list("Out"), std::vector<std::string>{"box.txt"});
  EXPECT_EQ(dir_.read("Out/box.txt"), "hi\r\n");
}

TEST_F(PosixFileSystemTest, ExistingFileInAnotherCaseIsReplacedInPlace) {
  dir_.write("Box.TXT", "an old and much longer content\r\n");
  dir_.write("Quiplet.CFG", "0000034500000210123");
  // "box.txt" matches Box.TXT, which is replaced under its existing spelling rather than beside
  // it.
  EXPECT_TRUE(write_text(*fs_, dir_.at("box.txt"), "new\n"));
  {
    // Inside a block, so the data file is closed before the checks read it.
    DataOpening data = fs_->open_data(dir_.at("quiplet.cfg"));
    ASSERT_NE(data.file, nullptr);
    // 19 is the length of the existing content.
    EXPECT_EQ(data.size, 19u);
    // Overwrites the first 15 bytes only: "0000034500000210123" becomes "000000070000002" followed
    // by the kept "0123".
    EXPECT_TRUE(data.file->write_start("000000070000002"));
  }
  EXPECT_EQ(dir_.list(), (std::vector<std::string>{"Box.TXT", "Quiplet.CFG"}));
  EXPECT_EQ(dir_.read("Box.TXT"), "new\r\n");
  EXPECT_EQ(dir_.read("Quiplet.CFG"), "0000000700000020123");
}

// Of two names that differ only in case, the one typed is the one used; a
// name typed in a third spelling matches both and is refused, not guessed.
TEST_F(PosixFileSystemTest, CaseVariantsAreNeverConfused) {
  dir_.write("Notes.txt", "mixed\n");
  dir_.write("NOTES.TXT", "capitals\n");
  // The exact spelling Notes.txt is used, and NOTES.TXT is left alone.
  EXPECT_TRUE(write_text(*fs_, dir_.at("Notes.txt"), "box\n"));
  EXPECT_EQ(dir_.read("Notes.txt"), "box\r\n");
  EXPECT_EQ(dir_.read("NOTES.TXT"), "capitals\n");
  auto input = fs_->open_input(dir_.at("NOTES.TXT"));
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(read_all(*input), "capitals\n");
  // "notes.txt" matches both files case-insensitively and is refused by every kind of open.
  EXPECT_EQ(fs_->open_input(dir_.at("notes.txt")), nullptr);
  EXPECT_EQ(fs_->create_text(dir_.at("notes.txt"), {}), nullptr);
  EXPECT_EQ(fs_->open_data(dir_.at("notes.TXT")).failure, DataOpenFailure::cannot_open);
  EXPECT_EQ(dir_.list(), (std::vector<std::string>{"NOTES.TXT", "Notes.txt"}));
  EXPECT_EQ(dir_.read("NOTES.TXT"), "capitals\n");
}

// The tagline file must never be emptied to take the box, by whatever name
// or link the output reaches it.
TEST_F(PosixFileSystemTest, OutputThatIsTheKeptFileIsRefusedUntouched) {
  const std::string text = "one\ntwo\n";
  dir_.write("Tags.txt", text);
  dir_.write("other.txt", "replaced\n");
  ASSERT_EQ(link(dir_.at("Tags.txt").c_str(), dir_.at("hard.txt").c_str()), 0);
  ASSERT_EQ(symlink("Tags.txt", dir_.at("soft.txt").c_str()), 0);
  auto tags = fs_->open_input(dir_.at("Tags.txt"));
  ASSERT_NE(tags, nullptr);
  // Five ways to reach the one inode: exact name, other case, hard link, symlink and a "./" path;
  // each equals the kept id and is refused.
  for (const char* name : {"Tags.txt", "TAGS.TXT", "hard.txt", "soft.txt", "./Tags.txt"}) {
    EXPECT_EQ(fs_->create_text(dir_.at(name), {tags->id()}), nullptr) << name;
  }
  EXPECT_EQ(dir_.read("Tags.txt"), text);
  // A different file passes the id check, but its output is dropped unfinished, so other.txt keeps
  // its text.
  EXPECT_NE(fs_->create_text(dir_.at("other.txt"), {tags->id()}), nullptr);
  EXPECT_EQ(dir_.read("other.txt"), "replaced\n");
  // Nor through the descriptor of a caller that opened it for writing.
  const int fd = open(dir_.at("Tags.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // /dev/fd/N reaches the same inode through the caller's descriptor and is refused by id as well.
  EXPECT_EQ(fs_->create_text("/dev/fd/" + std::to_string(fd), {tags->id()}), nullptr);
  close(fd);
  EXPECT_EQ(dir_.read("Tags.txt"), text);
}

// An output that is never finished leaves what was there as it was, through
// whatever link it was reached; a file the open made goes, and so does one
// made through a link to nothing, whose link stays.
TEST_F(PosixFileSystemTest, UnfinishedOutputLeavesTheTreeAsItWas) {
  dir_.make_dir("Sub");
  dir_.write("old.txt", "old\n");
  ASSERT_EQ(symlink("old.txt", dir_.at("to-old").c_str()), 0);
  ASSERT_EQ(symlink("Sub/target.txt", dir_.at("to-nothing").c_str()), 0);
  ASSERT_EQ(symlink("to-nothing", dir_.at("to-link").c_str()), 0);
  // Each output is destroyed at the end of its iteration without finish.
  for (const char* name :
       {"old.txt", "to-old", "new.txt", "Sub/new.txt", "to-nothing", "to-link"}) {
    auto file = fs_->create_text(dir_.at(name), {});
    ASSERT_NE(file, nullptr) << name;
    file->write("box\n");
  }
  // new.txt, Sub/new.txt and Sub/target.txt are gone again, and all links stay.
  EXPECT_EQ(dir_.list(),
            (std::vector<std::string>{"Sub", "old.txt", "to-link", "to-nothing", "to-old"}));
  EXPECT_EQ(dir_.list("Sub"), std::vector<std::string>{});
  EXPECT_EQ(dir_.read("old.txt"), "old\n");
  // Finished, the link to nothing has made its target.
  EXPECT_TRUE(write_text(*fs_, dir_.at("to-link"), "box\n"));
  EXPECT_EQ(dir_.read("Sub/target.txt"), "box\r\n");
}

// /dev/stdout and its kin name a descriptor the caller opened: it is
// written where it stands (appended to, or at its offset), never emptied;
// one not open for writing is refused.
TEST_F(PosixFileSystemTest, CallersDescriptorIsWrittenWhereItStands) {
  dir_.write("log", "earlier\n");
  dir_.write("at-offset", "0123456789");
  const int appending = open(dir_.at("log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  const int positioned = open(dir_.at("at-offset").c_str(), O_WRONLY | O_CLOEXEC);
  const int reading = open(dir_.at("log").c_str(), O_RDONLY | O_CLOEXEC);
  const int path_only = open(dir_.at("log").c_str(), O_PATH | O_CLOEXEC);
  ASSERT_TRUE(appending >= 0 && positioned >= 0 && reading >= 0 && path_only >= 0);
  // Offset 4 makes "ab" cover '4' and '5', giving "0123ab6789", and leaves the offset at 4 + 2 =
  // 6.
  ASSERT_EQ(lseek(positioned, 4, SEEK_SET), 4);
  auto name_of = [](int fd) { return "/dev/fd/" + std::to_string(fd); };
  EXPECT_TRUE(write_text(*fs_, name_of(appending), "box\n"));
  // An upper-case backslash spelling of /dev/fd names the descriptor too.
  EXPECT_TRUE(write_text(*fs_, "\\DEV\\FD\\" + std::to_string(positioned), "ab"));
  // The O_APPEND descriptor puts the text after "earlier\n" without emptying the file.
  EXPECT_EQ(dir_.read("log"), "earlier\nbox\r\n");
  EXPECT_EQ(dir_.read("at-offset"), "0123ab6789");
  // The caller's descriptor stays open, its offset moved past the text.
  EXPECT_EQ(lseek(positioned, 0, SEEK_CUR), 6);
  // Refused: a read-only descriptor, an O_PATH one, descriptor 999, which the test never opened,
  // and no number at all.
  for (const std::string& refused : {name_of(reading), name_of(path_only),
                                     std::string("/dev/fd/999"), std::string("/dev/fd/")}) {
    EXPECT_EQ(fs_->create_text(refused, {}), nullptr) << refused;
  }
  for (int fd : {appending, positioned, reading, path_only}) {
    close(fd);
  }
  EXPECT_EQ(dir_.read("log"), "earlier\nbox\r\n");
}

// Another writer holds the file: the box waits for it, then replaces what
// that writer left, so the file never holds parts of two texts.
TEST_F(PosixFileSystemTest, FinishWaitsForAnotherWritersLock) {
  // The file exists beforehand, so the output replaces it rather than creating it.
  dir_.write("box.txt", "");
  auto file = fs_->create_text(dir_.at("box.txt"), {});
  ASSERT_NE(file, nullptr);
  file->write("short\n");
  const int other = open(dir_.at("box.txt").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  // The other descriptor holds an exclusive flock that finish has to wait for.
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  // finish runs on its own thread because it blocks until the lock is released.
  std::thread finishing([&] { EXPECT_TRUE(file->finish()); });
  // 200 ms gives finish time to reach the lock before the other writer writes.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::string longer = "a much longer text of the other writer\r\n";
  ASSERT_EQ(write(other, longer.data(), longer.size()), static_cast<ssize_t>(longer.size()));
  // Only the other writer's text is there, so finish has not written yet.
  EXPECT_EQ(dir_.read("box.txt"), longer);
  ASSERT_EQ(flock(other, LOCK_UN), 0);
  finishing.join();
  close(other);
  // After the unlock, finish replaced the whole file; none of the longer text remains.
  EXPECT_EQ(dir_.read("box.txt"), "short\r\n");
}

TEST_F(PosixFileSystemTest, TextFileThatCannotBeMadeFailsAtOnce) {
  dir_.make_dir("Folder");
  dir_.write("plain.txt", "keep");
  ASSERT_EQ(mkfifo(dir_.at("pipe").c_str(), 0600), 0);
  // Each must fail without blocking: a directory, a name under a missing or a plain-file parent, a
  // FIFO, a trailing slash and the empty string.
  const std::string paths[] = {
      dir_.at("folder"),
      dir_.at("missing/out.txt"),
      dir_.at("plain.txt/out.txt"),
      dir_.at("pipe"),
      dir_.at("new/"),
      "",
  };
  BlockingGuard guard;
  for (const std::string& path : paths) {
    EXPECT_EQ(fs_->create_text(path, {}), nullptr) << path;
  }
  EXPECT_EQ(dir_.read("plain.txt"), "keep");
  EXPECT_EQ(dir_.list(), (std::vector<std::string>{"Folder", "pipe", "plain.txt"}));
}

TEST_F(PosixFileSystemTest, FinishTellsWhetherTheTextReachedTheFile) {
  struct FinishCase {
    std::string path;
    bool stored;
  };
  // /dev/null takes every byte, writes to /dev/full fail with ENOSPC so finish must return false,
  // and a regular file stores the text.
  const FinishCase cases[] = {{"/dev/null", true}, {"/dev/full", false}, {dir_.at("a"), true}};
  for (const FinishCase& c : cases) {
    auto sink = fs_->create_text(c.path, {});
    ASSERT_NE(sink, nullptr) << c.path;
    // Enough to fill the buffer several times.
    sink->write(std::string(100000, 'x') + "\n");
    EXPECT_EQ(sink->finish(), c.stored) << c.path;
  }
  // 100000 bytes of 'x' plus one line feed turned into CR LF make 100002.
  EXPECT_EQ(dir_.read("a").size(), 100002u);
}

TEST_F(PosixFileSystemTest, TextFileHoldsExactlyTheTranslatedBytes) {
  std::string big;
  for (int i = 0; i < 5000; ++i) {
    big += "line " + std::to_string(i) + "\n";
  }
  // The expected bytes replace each line feed with CR LF.
  std::string expected_big;
  for (char c : big) {
    expected_big += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  struct TextCase {
    std::string written;
    std::string expected;
  };
  // Non-ASCII and control bytes pass through unchanged; only line feeds change.
  const TextCase cases[] = {
      {"", ""},
      {"\n\n", "\r\n\r\n"},
      {"  \xDA\xC4\xBF\n\x1B[0m\n", "  \xDA\xC4\xBF\r\n\x1B[0m\r\n"},
      // Every line feed is translated, also one behind a carriage return.
      {"a\r\nb", "a\r\r\nb"},
      {big, expected_big},
  };
  for (const TextCase& c : cases) {
    {
      auto sink = fs_->create_text(dir_.at("out.txt"), {});
      ASSERT_NE(sink, nullptr);
      // In two pieces, split inside a line.
      sink->write(std::string_view(c.written).substr(0, c.written.size() / 2));
      // For "a\r\nb" the halves are "a\r" and "\nb", so the line feed in the second piece still
      // gets its own CR.
      sink->write(std::string_view(c.written).substr(c.written.size() / 2));
      EXPECT_TRUE(sink->finish());
    }
    std::string bytes = dir_.read("out.txt");
    // Sizes are compared apart because the byte comparison below prints no contents on failure,
    // only the first 20 written bytes.
    EXPECT_EQ(bytes.size(), c.expected.size());
    EXPECT_TRUE(bytes == c.expected) << "from " << c.written.substr(0, 20);
  }
}

TEST_F(PosixFileSystemTest, DataFileWritesFromTheStartAndKeepsTheTail) {
  // 23 bytes: a 15-byte record, then "0123" and "tail".
  dir_.write("QUIPLET.CFG", "0000034500000210123tail");
  DataOpening data = fs_->open_data(dir_.at("quiplet.cfg"));
  ASSERT_NE(data.file, nullptr);
  EXPECT_EQ(data.size, 23u);
  char record[15];
  // read_start reads from offset 0, whatever was read before.
  ASSERT_EQ(data.file->read_start(record, sizeof record).size, 15u);
  EXPECT_EQ(std::string(record, 15), "000003450000021");
  EXPECT_TRUE(data.file->write_start("000004640000007"));
  ASSERT_EQ(data.file->read_start(record, sizeof record).size, 15u);
  EXPECT_EQ(std::string(record, 15), "000004640000007");
  // Closes the file so the check below reads what is on disk.
  data.file.reset();
  // Bytes 15 to 22, "0123tail", are kept, because writing never truncates.
  EXPECT_EQ(dir_.read("QUIPLET.CFG"), "0000046400000070123tail");
}

TEST_F(PosixFileSystemTest, DataFileIsCreatedWhenMissingAndNeverTruncated) {
  dir_.write("short.cfg", "123");
  // An existing file opens with its size, 3, and is left unchanged.
  DataOpening existing = fs_->open_data(dir_.at("short.cfg"));
  ASSERT_NE(existing.file, nullptr);
  EXPECT_EQ(existing.size, 3u);
  EXPECT_EQ(dir_.read("short.cfg"), "123");
  // A missing name is created empty, under the lower-case spelling that was asked for.
  DataOpening created = fs_->open_data(dir_.at("quiplet.cfg"));
  ASSERT_NE(created.file, nullptr);
  EXPECT_EQ(created.size, 0u);
  EXPECT_TRUE(created.file->write_start("000000050000001"));
  char record[15];
  EXPECT_EQ(created.file->read_start(record, sizeof record).size, 15u);
  EXPECT_EQ(dir_.list(), (std::vector<std::string>{"quiplet.cfg", "short.cfg"}));
}

TEST_F(PosixFileSystemTest, PathsLongerThanEightyCharactersWork) {
  const std::string nested = "A-Rather-Long-Directory-Name/Another-Long-Directory-Name/Third-Level";
  dir_.make_dir(nested);
  dir_.write(nested + "/Tags.txt", "one\n");
  std::string lowered = dir_.path() + "/" + nested;
  // Lower-cases only the part below the scratch path, leaving that path as it is; c + 32 maps
  // ASCII 'A'..'Z' to 'a'..'z'.
  std::transform(lowered.begin() + static_cast<long>(dir_.path().size()), lowered.end(),
                 lowered.begin() + static_cast<long>(dir_.path().size()),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  // A "c:" drive prefix and backslashes, as a DOS-style caller would pass the path.
  const std::string dos_dir = "c:" + with_backslashes(lowered);
  // The cache path must exceed 79 characters, or the test would not cover long paths.
  ASSERT_GT(dos_dir.size() + std::string("\\quiplet.cfg").size(), 79u);

  auto tags = fs_->open_input(dos_dir + "\\tags.txt");
  ASSERT_NE(tags, nullptr);
  EXPECT_EQ(tags->size(), 4u);
  DataOpening created = fs_->open_data(dos_dir + "\\quiplet.cfg");
  ASSERT_NE(created.file, nullptr);
  EXPECT_EQ(created.size, 0u);
  EXPECT_TRUE(created.file->write_start("000000040000001"));
  created.file.reset();
  // Reopened, the file reports the 15 bytes written, not 0.
  DataOpening opened = fs_->open_data(dos_dir + "\\quiplet.cfg");
  ASSERT_NE(opened.file, nullptr);
  EXPECT_EQ(opened.size, 15u);
  EXPECT_EQ(dir_.read(nested + "/quiplet.cfg"), "000000040000001");
}

TEST_F(PosixFileSystemTest, RelativeDosPathsUseTheCurrentDirectory) {
  dir_.write("TAGLINES.TXT", "one\ntwo\n");
  // Switches the working directory for the rest of this test.
  ChangedDirectory here(dir_.path());
  EXPECT_NE(fs_->open_input("TAGLINES.TXT"), nullptr);
  // "c:" with no separator after it still resolves in the current directory.
  EXPECT_NE(fs_->open_input("c:taglines.txt"), nullptr);
  DataOpening cache = fs_->open_data("quiplet.cfg");
  ASSERT_NE(cache.file, nullptr);
  // The cache file was created in the working directory.
  EXPECT_TRUE(std::filesystem::exists(dir_.at("quiplet.cfg")));
}

}  // namespace
}  // namespace quiplet
