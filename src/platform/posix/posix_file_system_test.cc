#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/posix.h"
#include "platform/test_scratch_dir.h"

namespace quiplet {
namespace {

/// Ends the test binary if an open ever blocks, rather than hanging it.
class BlockingGuard {
 public:
  BlockingGuard() { alarm(5); }
  ~BlockingGuard() { alarm(0); }
  BlockingGuard(const BlockingGuard&) = delete;
  BlockingGuard& operator=(const BlockingGuard&) = delete;
};

std::string read_all(InputFile& file) {
  std::string text;
  char block[7];
  while (size_t got = file.read(block, sizeof block)) {
    text.append(block, got);
  }
  return text;
}

class PosixFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }

  ScratchDir dir_;
  std::unique_ptr<FileSystem> fs_ = make_posix_file_system();
};

TEST_F(PosixFileSystemTest, InputFileReadsToTheEndAndRewinds) {
  dir_.make_dir("Tags");
  dir_.write("Tags/Mixed.TXT", "one\r\ntwo\n\x1A tail");
  // Found through a lowered backslash path, as /T leaves it.
  auto file = fs_->open_input(with_backslashes(dir_.path()) + "\\tags\\mixed.txt");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(read_all(*file), "one\r\ntwo\n\x1A tail");
  char byte;
  EXPECT_EQ(file->read(&byte, 1), 0u);
  EXPECT_TRUE(file->rewind());
  EXPECT_EQ(read_all(*file), "one\r\ntwo\n\x1A tail");
}

TEST_F(PosixFileSystemTest, FindFileReportsTheSizeOfRegularFilesOnly) {
  dir_.write("Tags.TXT", std::string(70000, 'x'));
  dir_.write("empty.txt", "");
  dir_.make_dir("Folder.TXT");
  EXPECT_EQ(fs_->find_file(dir_.at("tags.txt")), 70000u);
  EXPECT_EQ(fs_->find_file(dir_.at("EMPTY.TXT")), 0u);
  EXPECT_EQ(fs_->find_file(dir_.at("folder.txt")), std::nullopt);
  EXPECT_EQ(fs_->find_file(dir_.at("missing.txt")), std::nullopt);
  EXPECT_EQ(fs_->find_file(""), std::nullopt);
}

TEST_F(PosixFileSystemTest, WhatIsNoRegularFileIsNeitherFoundNorOpened) {
  dir_.make_dir("Folder");
  ASSERT_EQ(mkfifo(dir_.at("Pipe").c_str(), 0600), 0);
  ASSERT_EQ(symlink("Loop2", dir_.at("Loop1").c_str()), 0);
  ASSERT_EQ(symlink("Loop1", dir_.at("Loop2").c_str()), 0);
  ASSERT_EQ(symlink("gone.txt", dir_.at("Dangling").c_str()), 0);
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
    EXPECT_EQ(fs_->find_file(path), std::nullopt) << path;
    EXPECT_EQ(fs_->open_data(path), nullptr) << path;
  }
  // Nothing was created by the attempts.
  EXPECT_EQ(dir_.list(),
            (std::vector<std::string>{"Dangling", "Folder", "Loop1", "Loop2", "Pipe"}));
}

TEST_F(PosixFileSystemTest, PermissionsAreRespected) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "root reads and writes every file";
  }
  dir_.write("secret.txt", "x");
  dir_.write("locked.cfg", "000001230000004");
  ASSERT_EQ(chmod(dir_.at("secret.txt").c_str(), 0), 0);
  ASSERT_EQ(chmod(dir_.at("locked.cfg").c_str(), 0444), 0);
  EXPECT_EQ(fs_->open_input(dir_.at("secret.txt")), nullptr);
  EXPECT_EQ(fs_->open_data(dir_.at("locked.cfg")), nullptr);
  EXPECT_EQ(fs_->create_data(dir_.at("locked.cfg")), nullptr);
  EXPECT_EQ(dir_.read("locked.cfg"), "000001230000004");
}

TEST_F(PosixFileSystemTest, NewTextFileIsCreatedUnderTheNameAsGiven) {
  dir_.make_dir("Out");
  {
    auto sink = fs_->create_text(with_backslashes(dir_.path()) + "\\out\\box.txt");
    ASSERT_NE(sink, nullptr);
    sink->write("hi\n");
  }
  EXPECT_EQ(dir_.list("Out"), std::vector<std::string>{"box.txt"});
  EXPECT_EQ(dir_.read("Out/box.txt"), "hi\r\n");
}

TEST_F(PosixFileSystemTest, ExistingFileInAnotherCaseIsReplacedInPlace) {
  dir_.write("Box.TXT", "an old and much longer content\r\n");
  dir_.write("Quiplet.CFG", "0000034500000210123");
  {
    auto sink = fs_->create_text(dir_.at("box.txt"));
    ASSERT_NE(sink, nullptr);
    sink->write("new\n");
    auto data = fs_->create_data(dir_.at("quiplet.cfg"));
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->write_start("000000070000002"));
  }
  EXPECT_EQ(dir_.list(), (std::vector<std::string>{"Box.TXT", "Quiplet.CFG"}));
  EXPECT_EQ(dir_.read("Box.TXT"), "new\r\n");
  EXPECT_EQ(dir_.read("Quiplet.CFG"), "000000070000002");
}

TEST_F(PosixFileSystemTest, TextFileThatCannotBeMadeFailsAtOnce) {
  dir_.make_dir("Folder");
  dir_.write("plain.txt", "keep");
  ASSERT_EQ(mkfifo(dir_.at("pipe").c_str(), 0600), 0);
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
    EXPECT_EQ(fs_->create_text(path), nullptr) << path;
    EXPECT_EQ(fs_->create_data(path), nullptr) << path;
  }
  EXPECT_EQ(dir_.read("plain.txt"), "keep");
  EXPECT_EQ(dir_.list(), (std::vector<std::string>{"Folder", "pipe", "plain.txt"}));
}

TEST_F(PosixFileSystemTest, CharacterDevicesTakeTextAndSwallowErrors) {
  for (const char* device : {"/dev/null", "/dev/full"}) {
    auto sink = fs_->create_text(device);
    ASSERT_NE(sink, nullptr) << device;
    // Enough to fill the buffer several times: each failed write is ignored.
    sink->write(std::string(100000, 'x') + "\n");
  }
}

TEST_F(PosixFileSystemTest, TextFileHoldsExactlyTheTranslatedBytes) {
  std::string big;
  for (int i = 0; i < 5000; ++i) {
    big += "line " + std::to_string(i) + "\n";
  }
  std::string expected_big;
  for (char c : big) {
    expected_big += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  struct TextCase {
    std::string written;
    std::string expected;
  };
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
      auto sink = fs_->create_text(dir_.at("out.txt"));
      ASSERT_NE(sink, nullptr);
      // In two pieces, split inside a line.
      sink->write(std::string_view(c.written).substr(0, c.written.size() / 2));
      sink->write(std::string_view(c.written).substr(c.written.size() / 2));
    }
    std::string bytes = dir_.read("out.txt");
    EXPECT_EQ(bytes.size(), c.expected.size());
    EXPECT_TRUE(bytes == c.expected) << "from " << c.written.substr(0, 20);
  }
}

TEST_F(PosixFileSystemTest, DataFileWritesFromTheStartAndKeepsTheTail) {
  dir_.write("QUIPLET.CFG", "0000034500000210123tail");
  auto data = fs_->open_data(dir_.at("quiplet.cfg"));
  ASSERT_NE(data, nullptr);
  char record[15];
  ASSERT_EQ(data->read_start(record, sizeof record), 15u);
  EXPECT_EQ(std::string(record, 15), "000003450000021");
  EXPECT_TRUE(data->write_start("000004640000007"));
  ASSERT_EQ(data->read_start(record, sizeof record), 15u);
  EXPECT_EQ(std::string(record, 15), "000004640000007");
  data.reset();
  EXPECT_EQ(dir_.read("QUIPLET.CFG"), "0000046400000070123tail");
}

TEST_F(PosixFileSystemTest, DataFileIsOpenedOnlyIfPresentAndCreatedEmpty) {
  EXPECT_EQ(fs_->open_data(dir_.at("quiplet.cfg")), nullptr);
  EXPECT_TRUE(dir_.list().empty());
  dir_.write("short.cfg", "123");
  auto data = fs_->create_data(dir_.at("short.cfg"));
  ASSERT_NE(data, nullptr);
  char record[15];
  EXPECT_EQ(data->read_start(record, sizeof record), 0u);
  EXPECT_TRUE(data->write_start("000000050000001"));
  EXPECT_EQ(data->read_start(record, sizeof record), 15u);
  auto created = fs_->create_data(dir_.at("quiplet.cfg"));
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(dir_.list(), (std::vector<std::string>{"quiplet.cfg", "short.cfg"}));
}

TEST_F(PosixFileSystemTest, PathsLongerThanEightyCharactersWork) {
  const std::string nested = "A-Rather-Long-Directory-Name/Another-Long-Directory-Name/Third-Level";
  dir_.make_dir(nested);
  dir_.write(nested + "/Tags.txt", "one\n");
  std::string lowered = dir_.path() + "/" + nested;
  std::transform(lowered.begin() + static_cast<long>(dir_.path().size()), lowered.end(),
                 lowered.begin() + static_cast<long>(dir_.path().size()),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  const std::string dos_dir = "c:" + with_backslashes(lowered);
  ASSERT_GT(dos_dir.size() + std::string("\\quiplet.cfg").size(), 79u);

  EXPECT_EQ(fs_->find_file(dos_dir + "\\tags.txt"), 4u);
  EXPECT_NE(fs_->open_input(dos_dir + "\\tags.txt"), nullptr);
  ASSERT_EQ(fs_->find_file(dos_dir + "\\quiplet.cfg"), std::nullopt);
  auto created = fs_->create_data(dos_dir + "\\quiplet.cfg");
  ASSERT_NE(created, nullptr);
  EXPECT_TRUE(created->write_start("000000040000001"));
  created.reset();
  EXPECT_EQ(fs_->find_file(dos_dir + "\\quiplet.cfg"), 15u);
  EXPECT_NE(fs_->open_data(dos_dir + "\\quiplet.cfg"), nullptr);
  EXPECT_EQ(dir_.read(nested + "/quiplet.cfg"), "000000040000001");
}

TEST_F(PosixFileSystemTest, RelativeDosPathsUseTheCurrentDirectory) {
  dir_.write("TAGLINES.TXT", "one\ntwo\n");
  ChangedDirectory here(dir_.path());
  EXPECT_EQ(fs_->find_file("TAGLINES.TXT"), 8u);
  EXPECT_EQ(fs_->find_file("c:taglines.txt"), 8u);
  EXPECT_NE(fs_->open_input("taglines.txt"), nullptr);
  EXPECT_NE(fs_->create_data("quiplet.cfg"), nullptr);
  EXPECT_TRUE(std::filesystem::exists(dir_.at("quiplet.cfg")));
}

}  // namespace
}  // namespace quiplet
