#include <stdlib.h>

#include <gtest/gtest.h>

#include "platform/system.h"

namespace quiplet {
namespace {

TEST(ProcessEnvironment, LooksUpVariablesByTheirExactName) {
  ASSERT_EQ(setenv("QUIPLET_ENV_TEST", "c:\\tags", 1), 0);
  ASSERT_EQ(setenv("QUIPLET_ENV_EMPTY", "", 1), 0);
  unsetenv("quiplet_env_test");
  auto environment = make_process_environment();

  EXPECT_EQ(environment->get("QUIPLET_ENV_TEST"), "c:\\tags");
  // Set but empty is not the same as unset: the cache then goes to the root.
  EXPECT_EQ(environment->get("QUIPLET_ENV_EMPTY"), "");
  EXPECT_EQ(environment->get("quiplet_env_test"), std::nullopt);
  EXPECT_EQ(environment->get("QUIPLET_ENV"), std::nullopt);

  unsetenv("QUIPLET_ENV_TEST");
  unsetenv("QUIPLET_ENV_EMPTY");
  EXPECT_EQ(environment->get("QUIPLET_ENV_TEST"), std::nullopt);
}

}  // namespace
}  // namespace quiplet
