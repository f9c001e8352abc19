// What every FileSystem promises, checked against the real one of the
// system the tests are built for and against the in-memory double, so that
// the double the other tests run on cannot drift from the real thing. Both
// are given the same relative paths: the real one works in a scratch
// directory made the current one.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/system.h"
#include "testing/platform/memory_file_system.h"
#include "testing/platform/memory_platform.h"
#include "testing/platform/read_all.h"
#include "testing/platform/test_scratch_dir.h"

namespace quiplet {
namespace {

/// A file system with the means to set the scene and look at the result
/// behind its back.
class FileWorld {
 public:
  virtual ~FileWorld() = default;
  // files() is the object under test; the other members work on the same storage directly, so a
  // test can place files before a call and look at the bytes afterwards without going through
  // FileSystem.
  virtual FileSystem& files() = 0;
  virtual void put(const std::string& name, const std::string& bytes) = 0;
  virtual void make_dir(const std::string& name) = 0;
  /// The bytes of the file with exactly this name; nothing when none has.
  virtual std::optional<std::string> bytes_of(const std::string& name) = 0;
  /// A second name for a file, and a symbolic link; false where the system
  /// cannot make one.
  virtual bool hard_link(const std::string& existing, const std::string& name) = 0;
  // Here name is the link that is made and target is where it points, the reverse of hard_link's
  // order of existing file, then new name.
  virtual bool symbolic_link(const std::string& name, const std::string& target) = 0;
  /// Whether two names that differ only in case can be two files. Where
  /// they cannot (Windows), the case a new name is stored in is not seen.
  virtual bool case_sensitive() = 0;
};

// Runs against the system's own file system inside a scratch directory, which is made the current
// directory while the object lives, so the tests' relative names land there.
class RealWorld : public FileWorld {
 public:
  // files_ is declared last, so it is built after environment_, which it is given, and destroyed
  // first. The directory change in the body happens after files_ is built, and inside_ is released
  // before dir_.
  RealWorld() : files_(make_file_system(environment_)) {
    // When the scratch directory could not be made, inside_ stays empty and ready() is false,
    // which SetUp turns into a failed assertion.
    if (dir_.ok()) {
      inside_.emplace(dir_.path());
    }
  }
  FileSystem& files() override { return *files_; }
  void put(const std::string& name, const std::string& bytes) override { dir_.write(name, bytes); }
  void make_dir(const std::string& name) override { dir_.make_dir(name); }
  std::optional<std::string> bytes_of(const std::string& name) override {
    // Looked for in a listing, not opened: the system may find a name in
    // another case, and that must not count.
    const std::filesystem::path path(name);
    std::error_code error;
    // When the listing fails, the error_code overload yields an end iterator, so the loop does not
    // run and the name counts as absent.
    for (const auto& entry :
         std::filesystem::directory_iterator(dir_.at(path.parent_path().string()), error)) {
      if (entry.path().filename() == path.filename()) {
        return dir_.read(name);
      }
    }
    return std::nullopt;
  }
  bool hard_link(const std::string& existing, const std::string& name) override {
    std::error_code error;
    // The failure comes back through error instead of as an exception, so a place without hard
    // links gives false and the calling test leaves that case out.
    std::filesystem::create_hard_link(dir_.at(existing), dir_.at(name), error);
    return !error;
  }
  bool symbolic_link(const std::string& name, const std::string& target) override {
    std::error_code error;
    // The target is passed as written, not through dir_.at, so a relative target is resolved from
    // the link's own directory: symlink.cfg leads to the victim.txt beside it.
    std::filesystem::create_symlink(target, dir_.at(name), error);
    return !error;
  }
  // On a system that folds case, the second write lands on the first file, so probe then reads
  // upper and the result is false. Both names are then removed with errors ignored, because there
  // the second removal finds nothing.
  bool case_sensitive() override {
    dir_.write("probe", "lower");
    dir_.write("PROBE", "upper");
    bool two_files = dir_.read("probe") == "lower";
    std::error_code ignored;
    std::filesystem::remove(dir_.at("probe"), ignored);
    std::filesystem::remove(dir_.at("PROBE"), ignored);
    return two_files;
  }
  bool ready() const { return inside_.has_value(); }

 private:
  MemoryEnvironment environment_;
  ScratchDir dir_;
  std::optional<ChangedDirectory> inside_;
  std::unique_ptr<FileSystem> files_;
};

// Sets the scene through MemoryFileSystem's own helpers; links can always be made and case always
// matters, so no test is skipped in this world.
class MemoryWorld : public FileWorld {
 public:
  FileSystem& files() override { return files_; }
  void put(const std::string& name, const std::string& bytes) override {
    files_.add_file(name, bytes);
  }
  void make_dir(const std::string& name) override { files_.add_directory(name); }
  std::optional<std::string> bytes_of(const std::string& name) override {
    // The existence check comes first, so a missing name gives nothing instead of calling contents
    // on it.
    if (!files_.exists(name)) {
      return std::nullopt;
    }
    return files_.contents(name);
  }
  bool hard_link(const std::string& existing, const std::string& name) override {
    files_.add_hard_link(existing, name);
    return true;
  }
  bool symbolic_link(const std::string& name, const std::string& target) override {
    files_.add_symbolic_link(name, target);
    return true;
  }
  bool case_sensitive() override { return true; }

 private:
  MemoryFileSystem files_;
};

struct WorldKind {
  const char* name;
  std::function<std::unique_ptr<FileWorld>()> make;
};

// Lets googletest print the world's name in its messages instead of the raw bytes of the struct.
void PrintTo(const WorldKind& kind, std::ostream* out) {
  *out << kind.name;
}

class FileSystemContract : public ::testing::TestWithParam<WorldKind> {
 protected:
  // Each test gets a fresh world from the parameter's factory, so files put by one test are never
  // seen by the next. A RealWorld without its scratch directory stops the test here, because its
  // relative paths would otherwise land in whatever directory was current.
  void SetUp() override {
    world_ = GetParam().make();
    auto* real = dynamic_cast<RealWorld*>(world_.get());
    ASSERT_TRUE(real == nullptr || real->ready()) << "no scratch directory";
  }
  FileSystem& files() { return world_->files(); }

  std::unique_ptr<FileWorld> world_;
};

std::string read_start(DataFile& file) {
  char buffer[64];
  return std::string(buffer, file.read_start(buffer, sizeof buffer).size);
}

// The bytes hold a CR LF, a lone LF, a Ctrl-Z and a trailing CR. open_input must return each of
// them unchanged, with no line-end translation and no early end of file, and rewind must allow a
// second full read.
TEST_P(FileSystemContract, InputReadsTheBytesAsStoredAndAgainAfterRewind) {
  const std::string bytes = "one\r\ntwo\n\x1A tail\r";
  world_->put("tags.txt", bytes);
  auto file = files().open_input("tags.txt");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->size(), bytes.size());
  EXPECT_EQ(read_all(*file), bytes);
  char byte;
  EXPECT_EQ(file->read(&byte, 1).status, ReadStatus::end);
  EXPECT_TRUE(file->rewind());
  EXPECT_EQ(read_all(*file), bytes);
}

// An empty path and a file under a missing directory must give null, just as a missing file does.
TEST_P(FileSystemContract, InputIsOnlyAnExistingFile) {
  world_->make_dir("folder");
  EXPECT_EQ(files().open_input("missing.txt"), nullptr);
  EXPECT_EQ(files().open_input("folder"), nullptr);
  EXPECT_EQ(files().open_input("folder/missing.txt"), nullptr);
  EXPECT_EQ(files().open_input(""), nullptr);
}

TEST_P(FileSystemContract, IdentityTellsFilesApartWhateverTheirNames) {
  world_->put("a.txt", "same bytes");
  world_->put("b.txt", "same bytes");
  auto a = files().open_input("a.txt");
  // A.TXT reaches a.txt only through the case-folding lookup, and both opens must report the same
  // identity.
  auto a_again = files().open_input("A.TXT");
  auto b = files().open_input("b.txt");
  ASSERT_TRUE(a && a_again && b);
  EXPECT_EQ(a->id(), a_again->id());
  EXPECT_NE(a->id(), b->id());
  // A data file, found or made, tells which file it is the same way.
  DataOpening a_data = files().open_data("a.txt");
  DataOpening made = files().open_data("made.cfg");
  ASSERT_TRUE(a_data.file && made.file);
  EXPECT_EQ(a_data.file->id(), a->id());
  // identify, which opens nothing, must agree with the identity of the open data file that created
  // the name.
  EXPECT_EQ(files().identify("made.cfg"), made.file->id());
  EXPECT_NE(made.file->id(), b->id());
  // So does a text file, made or emptied, whatever case it is named in.
  world_->put("c.txt", "old");
  auto made_text = files().create_text("made.txt", {});
  auto c_text = files().create_text("C.TXT", {});
  ASSERT_TRUE(made_text && c_text);
  EXPECT_EQ(made_text->id(), files().identify("made.txt"));
  EXPECT_EQ(c_text->id(), files().identify("c.txt"));
  EXPECT_NE(made_text->id(), c_text->id());
  // Runs only where the world could make the link; a second name for a.txt must carry a's
  // identity.
  if (world_->hard_link("a.txt", "second.txt")) {
    auto second = files().open_input("second.txt");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->id(), a->id());
  }
}

// Both the directory and the file differ in case from the typed path, so the lookup must fold case
// in every component, not only the last.
TEST_P(FileSystemContract, ANameInAnotherCaseFindsTheOneFile) {
  world_->make_dir("Tags");
  world_->put("Tags/Mixed.TXT", "found\n");
  auto file = files().open_input("tags/mixed.txt");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(read_all(*file), "found\n");
}

TEST_P(FileSystemContract, OfTwoCaseVariantsTheOneTypedIsUsedAndAThirdSpellingNeither) {
  // The two files below cannot both exist on such a system.
  if (!world_->case_sensitive()) {
    GTEST_SKIP() << "this system keeps no two names that differ only in case";
  }
  world_->put("Notes.txt", "mixed\n");
  world_->put("NOTES.TXT", "capitals\n");
  auto typed = files().open_input("NOTES.TXT");
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(read_all(*typed), "capitals\n");
  // notes.txt matches neither name exactly and both when case is ignored, so it names nothing:
  // reading, text creation and data opening all refuse, and neither file changes.
  EXPECT_EQ(files().open_input("notes.txt"), nullptr);
  EXPECT_EQ(files().create_text("notes.txt", {}), nullptr);
  EXPECT_EQ(files().open_data("notes.TXT").failure, DataOpenFailure::cannot_open);
  EXPECT_EQ(world_->bytes_of("Notes.txt"), "mixed\n");
  EXPECT_EQ(world_->bytes_of("NOTES.TXT"), "capitals\n");
}

TEST_P(FileSystemContract, DataFileIsMadeWhenMissingAndNeverTruncated) {
  {
    DataOpening made = files().open_data("quiplet.cfg");
    ASSERT_NE(made.file, nullptr);
    EXPECT_EQ(made.failure, DataOpenFailure::none);
    // A size of 0 marks a file that was just made.
    EXPECT_EQ(made.size, 0u);
    EXPECT_TRUE(made.file->write_start("000000120000034"));
  }
  EXPECT_EQ(world_->bytes_of("quiplet.cfg"), "000000120000034");
  {
    DataOpening opened = files().open_data("QUIPLET.CFG");
    ASSERT_NE(opened.file, nullptr);
    // The size comes from the reopened file: the 15 bytes written before.
    EXPECT_EQ(opened.size, 15u);
    EXPECT_EQ(read_start(*opened.file), "000000120000034");
    // Seven bytes replace the first seven, 0000001 becomes 0000007, and the remaining 20000034
    // stays, giving 000000720000034: write_start never truncates.
    EXPECT_TRUE(opened.file->write_start("0000007"));
  }
  EXPECT_EQ(world_->bytes_of("quiplet.cfg"), "000000720000034");
}

// A run whose count failed writes no record: the file it made for one goes
// again, so that a failed run leaves nothing new behind. A file that was
// there stays, empty or not.
TEST_P(FileSystemContract, DataFileMadeAndLeftWithoutARecordGoesAgain) {
  world_->put("empty.cfg", "");
  {
    DataOpening made = files().open_data("quiplet.cfg");
    DataOpening found = files().open_data("empty.cfg");
    ASSERT_TRUE(made.file && found.file);
  }
  // quiplet.cfg was made by open_data and never written, so it is removed on destruction;
  // empty.cfg was already there and stays, although it is just as empty.
  EXPECT_EQ(world_->bytes_of("quiplet.cfg"), std::nullopt);
  EXPECT_EQ(world_->bytes_of("empty.cfg"), "");
}

TEST_P(FileSystemContract, DataFileIsRefusedWhereItCouldNotBeTheOneFileMeant) {
  world_->put("victim.txt", "the victim's own data\n");
  world_->make_dir("folder");
  struct Case {
    const char* name;
    DataOpenFailure failure;
  };
  // A directory and a missing parent directory are cannot_create, because nothing usable is there
  // and nothing can be made. The link cases are added only where the world could make them; both
  // are cannot_open, because something exists that may not be used.
  std::vector<Case> cases = {
      {"folder", DataOpenFailure::cannot_create},
      {"missing/quiplet.cfg", DataOpenFailure::cannot_create},
  };
  if (world_->hard_link("victim.txt", "hardlink.cfg")) {
    cases.push_back({"hardlink.cfg", DataOpenFailure::cannot_open});
  }
  if (world_->symbolic_link("symlink.cfg", "victim.txt")) {
    cases.push_back({"symlink.cfg", DataOpenFailure::cannot_open});
  }
  for (const Case& c : cases) {
    DataOpening opening = files().open_data(c.name);
    EXPECT_EQ(opening.file, nullptr) << c.name;
    EXPECT_EQ(opening.failure, c.failure) << c.name;
  }
  // The refusal must come before any opening for writing, so the victim's bytes survive and no
  // file appears under the missing directory.
  EXPECT_EQ(world_->bytes_of("victim.txt"), "the victim's own data\n");
  EXPECT_EQ(world_->bytes_of("missing/quiplet.cfg"), std::nullopt);
}

TEST_P(FileSystemContract, TextFileIsMadeUnderItsNameInLowerCaseWithCrLf) {
  auto file = files().create_text("Box.TXT", {});
  ASSERT_NE(file, nullptr);
  // Every line feed gets a CR in front of it, so the existing CR LF becomes CR CR LF.
  file->write("one\ntwo\r\n\n");
  EXPECT_TRUE(file->finish());
  file.reset();
  // Where case is folded, the case a new name is stored in cannot be seen, so the test only checks
  // that the file reads back under its lower-case name.
  if (world_->case_sensitive()) {
    EXPECT_EQ(world_->bytes_of("box.txt"), "one\r\ntwo\r\r\n\r\n");
    EXPECT_EQ(world_->bytes_of("Box.TXT"), std::nullopt);
  } else {
    auto file_again = files().open_input("box.txt");
    ASSERT_NE(file_again, nullptr);
    EXPECT_EQ(read_all(*file_again), "one\r\ntwo\r\r\n\r\n");
  }
}

TEST_P(FileSystemContract, TextFileReplacesAnExistingOneInPlace) {
  world_->put("Out.TXT", "an old and much longer content\r\n");
  auto file = files().create_text("out.txt", {});
  ASSERT_NE(file, nullptr);
  file->write("new\n");
  EXPECT_TRUE(file->finish());
  file.reset();
  // Out.TXT matches out.txt when case is ignored, so that file is emptied and rewritten in place
  // under its stored name, and no lower-case second file appears.
  EXPECT_EQ(world_->bytes_of("Out.TXT"), "new\r\n");
  EXPECT_EQ(world_->bytes_of("out.txt"), std::nullopt);
}

TEST_P(FileSystemContract, TextFileThatIsTheKeptFileIsRefusedUntouched) {
  world_->put("tags.txt", "one\ntwo\n");
  world_->put("other.txt", "replaced\n");
  auto tags = files().open_input("tags.txt");
  ASSERT_NE(tags, nullptr);
  // The kept identity refuses the file under any spelling, and under any second name that reaches
  // it.
  EXPECT_EQ(files().create_text("tags.txt", {tags->id()}), nullptr);
  EXPECT_EQ(files().create_text("TAGS.TXT", {tags->id()}), nullptr);
  if (world_->hard_link("tags.txt", "hard.txt")) {
    EXPECT_EQ(files().create_text("hard.txt", {tags->id()}), nullptr);
  }
  EXPECT_EQ(world_->bytes_of("tags.txt"), "one\ntwo\n");
  EXPECT_NE(files().create_text("other.txt", {tags->id()}), nullptr);
  // The file created just above was destroyed without finish, so other.txt keeps its old bytes
  // even though it was opened for writing.
  EXPECT_EQ(world_->bytes_of("other.txt"), "replaced\n");
}

// A run that fails never finishes its outputs: an existing file keeps every
// byte, and one the open made is taken away again.
TEST_P(FileSystemContract, TextFileChangesOnlyOnFinishAndAMadeOneGoesWithoutIt) {
  world_->put("kept.txt", "old bytes\r\n");
  world_->put("finished.txt", "old bytes\r\n");
  {
    auto kept = files().create_text("kept.txt", {});
    auto made = files().create_text("made.txt", {});
    auto finished = files().create_text("finished.txt", {});
    ASSERT_TRUE(kept && made && finished);
    for (OutputFile* file : {kept.get(), made.get(), finished.get()}) {
      file->write("box\n");
    }
    // Written text is held until finish, so bytes_of still sees the old contents while all three
    // files are open.
    EXPECT_EQ(world_->bytes_of("kept.txt"), "old bytes\r\n");
    EXPECT_EQ(world_->bytes_of("finished.txt"), "old bytes\r\n");
    EXPECT_TRUE(finished->finish());
  }
  // Leaving the block destroys the two unfinished files: kept.txt keeps its old bytes, and
  // made.txt, which the open created, is gone.
  EXPECT_EQ(world_->bytes_of("kept.txt"), "old bytes\r\n");
  EXPECT_EQ(world_->bytes_of("made.txt"), std::nullopt);
  EXPECT_EQ(world_->bytes_of("finished.txt"), "box\r\n");
  // A file made and finished with nothing written stays, empty.
  EXPECT_TRUE(files().create_text("empty.txt", {})->finish());
  EXPECT_EQ(world_->bytes_of("empty.txt"), "");
}

TEST_P(FileSystemContract, IdentityIsTakenWithoutOpeningAndAnyKeptFileIsRefused) {
  world_->put("tags.txt", "one\n");
  world_->put("quiplet.cfg", "000000000000000");
  auto tags = files().open_input("tags.txt");
  ASSERT_NE(tags, nullptr);
  EXPECT_EQ(files().identify("tags.txt"), std::optional<FileId>(tags->id()));
  EXPECT_EQ(files().identify("TAGS.TXT"), std::optional<FileId>(tags->id()));
  EXPECT_EQ(files().identify("missing.txt"), std::nullopt);
  std::optional<FileId> cache = files().identify("quiplet.cfg");
  ASSERT_TRUE(cache.has_value());
  EXPECT_NE(*cache, tags->id());
  // The list holds two identities, and matching any one of them, here the cache's, is enough for a
  // refusal.
  EXPECT_EQ(files().create_text("quiplet.cfg", {tags->id(), *cache}), nullptr);
  EXPECT_EQ(world_->bytes_of("quiplet.cfg"), "000000000000000");
  // identify made no file for the missing name.
  EXPECT_EQ(world_->bytes_of("missing.txt"), std::nullopt);
}

TEST_P(FileSystemContract, TextFileThatCannotBeMadeIsNull) {
  world_->make_dir("folder");
  // A directory, a missing parent and an empty name all give null, and the failed attempt under
  // nowhere leaves no file behind.
  EXPECT_EQ(files().create_text("folder", {}), nullptr);
  EXPECT_EQ(files().create_text("nowhere/box.txt", {}), nullptr);
  EXPECT_EQ(files().create_text("", {}), nullptr);
  EXPECT_EQ(world_->bytes_of("nowhere/box.txt"), std::nullopt);
}

// Every contract test runs once for each world; the last argument names each instance Real or
// InMemory after its parameter.
INSTANTIATE_TEST_SUITE_P(
    Worlds, FileSystemContract,
    ::testing::Values(WorldKind{"Real", [] { return std::make_unique<RealWorld>(); }},
                      WorldKind{"InMemory", [] { return std::make_unique<MemoryWorld>(); }}),
    [](const ::testing::TestParamInfo<WorldKind>& info) { return info.param.name; });

}  // namespace
}  // namespace quiplet
