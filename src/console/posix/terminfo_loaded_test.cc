// The terminal database's library, loaded at run time.
#include "console/posix/terminfo_loaded.h"

#include <gtest/gtest.h>

namespace quiplet {
namespace {

TEST(TerminfoLoadedTest, TheBuildsLibraryLoadsWithEveryCall) {
  const TerminfoLibrary* library = terminfo_library();
  ASSERT_NE(library, nullptr);
  EXPECT_NE(library->setupterm, nullptr);
  EXPECT_NE(library->tigetstr, nullptr);
  EXPECT_NE(library->tigetnum, nullptr);
  EXPECT_NE(library->set_curterm, nullptr);
  EXPECT_NE(library->del_curterm, nullptr);
}

TEST(TerminfoLoadedTest, NothingWhenTheLibraryIsMissingOrLacksACall) {
  // No such file; and a library that is there but is not the terminfo one.
  EXPECT_FALSE(load_terminfo_library("libquiplet-no-such-library.so.0"));
  EXPECT_FALSE(load_terminfo_library("libm.so.6"));
}

}  // namespace
}  // namespace quiplet
