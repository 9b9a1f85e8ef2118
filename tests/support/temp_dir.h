// A temporary directory for one test's files, removed with its contents.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class TempDirTest : public ::testing::Test {
  protected:
    std::string dir;

    void SetUp() override {
        // A child of run_in_child runs this test again: it works in the
        // parent's directory, which the parent removes.
        if (const char *parents = getenv(INHERITED)) {
            dir = parents;
            return;
        }
        char pattern[] = "/tmp/bastiona_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        setenv(INHERITED, pattern, 1);
    }
    void TearDown() override {
        unsetenv(INHERITED);
        std::error_code error;
        std::filesystem::remove_all(dir, error);
        EXPECT_FALSE(error) << "removing " << dir << ": " << error.message();
    }

  private:
    static constexpr const char *INHERITED = "BASTIONA_TEST_DIR";
};
