// A temporary directory for one test's files, removed with its contents.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

class TempDirTest : public ::testing::Test {
  protected:
    std::string dir;

    void SetUp() override {
        char pattern[] = "/tmp/bastiona_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::string command = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }
};
