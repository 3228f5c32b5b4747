#pragma once
// Every test of a binary that includes this runs with the program directory in a fresh temporary
// directory of its own: panels load and save their default profile ("Map.cfg" beside the program)
// there, never beside the test binary, where one test's profile would reach the next.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/files.h"

namespace vyn::test {

class IsolatedProgramDir : public ::testing::Environment {
public:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("vynmap_program_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        SetProgramDir(dir_.string() + "/");
    }
    void TearDown() override {
        SetProgramDir("");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::filesystem::path dir_;
};

inline const bool kIsolatedProgramDir = [] {
    ::testing::AddGlobalTestEnvironment(new IsolatedProgramDir);
    return true;
}();

}  // namespace vyn::test
