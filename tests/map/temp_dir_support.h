#pragma once
// Test directories and the program directory, for the tests that read and write files.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/system.h"
#include "platform/core/files.h"

namespace vyn::test {

// A fresh directory under the system's temporary directory, removed at the end; its name has
// mixed case on purpose.
class TempDir {
public:
    TempDir() {
        path_ = std::filesystem::temp_directory_path() / ("VynMap_MixedCase_" + std::to_string(::getpid()) + "_" +
                                                          std::to_string(counter_++));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string str() const { return path_.string() + "/"; }
    std::string File(const std::string& name, const std::string& text) const {
        std::ofstream(path_ / name, std::ios::binary) << text;
        return str() + name;
    }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

// A program directory set for the life of a test; the one before comes back afterwards.
class ScopedProgramDir {
public:
    explicit ScopedProgramDir(const std::string& dir) : previous_(ProgramDir()) { SetProgramDir(dir); }
    ~ScopedProgramDir() { SetProgramDir(previous_); }

private:
    std::string previous_;
};

// The whole content of a file ("" when there is none).
inline std::string FileText(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace vyn::test
