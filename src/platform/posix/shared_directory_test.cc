/*
 * Tests may_follow against a table of sticky and world-writable directory modes and owners, always
 * asking for USER. Each case builds the two stat records by hand, so the outcome rests on the mode
 * bits and owners alone, not on the kernel's own link rule.
 */
#include "platform/posix/shared_directory.h"

#include <gtest/gtest.h>

namespace quiplet {
namespace {

// ROOT owns /tmp in most cases; USER is who follows; STRANGER owns links planted by someone else.
constexpr uid_t ROOT = 0;
constexpr uid_t USER = 1000;
constexpr uid_t STRANGER = 2000;

// The rule itself, whatever the kernel's own setting, which on most systems
// refuses such a link before the program could.
TEST(MayFollow, OnlyTheUsersOrTheOwnersLinkLeadsOnInASharedStickyDirectory) {
  const struct {
    const char* name;
    mode_t directory_mode;
    uid_t directory_owner;
    uid_t link_owner;
    bool followed;
  } cases[] = {
      {"a stranger's link in /tmp", 01777, ROOT, STRANGER, false},
      {"the user's own link in /tmp", 01777, ROOT, USER, true},
      {"the owner's link in /tmp", 01777, ROOT, ROOT, true},
      {"a stranger's link in the user's shared directory", 01777, USER, STRANGER, false},
      {"a link in the stranger's own shared directory", 01777, STRANGER, STRANGER, true},
      {"a stranger's link, directory not sticky", 0777, ROOT, STRANGER, true},
      {"a stranger's link, sticky but only the group writes", 01775, ROOT, STRANGER, true},
      {"a stranger's link in a private directory", 0755, ROOT, STRANGER, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Zeroed, so that only the mode and owner set below can sway the result.
    struct stat directory {};
    directory.st_mode = S_IFDIR | c.directory_mode;
    directory.st_uid = c.directory_owner;
    // The link's own mode never matters to may_follow; only its owner does.
    struct stat link {};
    link.st_mode = S_IFLNK | 0777;
    link.st_uid = c.link_owner;
    // 01777 sets both the sticky and the other-writable bits; 0777 and 01775 each lack one, so any
    // link is followed.
    EXPECT_EQ(may_follow(link, directory, USER), c.followed);
  }
}

}  // namespace
}  // namespace quiplet
