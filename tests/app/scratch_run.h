// A whole-program run in a scratch working directory holding copies of data/,
// so a save never touches the repository's surface file and captures land in
// the scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "surface/test_files.h"

class ScratchRun : public ::testing::Test {
protected:
    ScratchFolder folder;
    std::filesystem::path home;

    void SetUp() override {
        home = std::filesystem::current_path();
        std::filesystem::copy(home / "data", std::filesystem::path(folder.path) / "data",
                              std::filesystem::copy_options::recursive);
        std::filesystem::current_path(folder.path);
    }
    void TearDown() override { std::filesystem::current_path(home); }
};
