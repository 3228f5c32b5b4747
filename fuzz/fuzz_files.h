#pragma once
// What the theme targets share: the input split into the files of one theme, written to a
// scratch directory of this process (on tmpfs when there is one, removed at exit), because the
// theme readers find a data file's attribute file beside it by name and read both through their
// own file streams.
//
// The input is the data file, then kFuzzSplit and the attribute file. Without a separator there
// is no attribute file at all (a theme without its table is a case of its own); a second
// separator ends the attribute file, and what follows it is not written.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace vyn::fuzz {

constexpr std::string_view kFuzzSplit = "\n#vyn-split#\n";

// At most this many objects and records are looked at by a target's own walks, and this many
// attribute values read, so that the time of one input stays bounded by its size.
constexpr std::int32_t kFuzzMaxObjects = 4096;
constexpr std::int32_t kFuzzMaxValues = 20000;

struct TFuzzParts {
    std::string_view Data;
    std::string_view Attributes;
    bool HasAttributes = false;
};

inline TFuzzParts SplitInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    TFuzzParts parts;
    const std::size_t at = all.find(kFuzzSplit);
    if (at == std::string_view::npos) {
        parts.Data = all;
        return parts;
    }
    parts.Data = all.substr(0, at);
    std::string_view rest = all.substr(at + kFuzzSplit.size());
    parts.Attributes = rest.substr(0, rest.find(kFuzzSplit));
    parts.HasAttributes = true;
    return parts;
}

class TScratchDir {
public:
    // Makes the directory; aborts when it cannot (the target cannot run without it).
    explicit TScratchDir(std::string_view target) {
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string path = std::string(base) + "/vyn-fuzz-" + std::string(target) + "-XXXXXX";
        if (!::mkdtemp(path.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        path_ = path;
    }
    ~TScratchDir() {
        for (const std::string& f : files_) ::unlink(f.c_str());
        ::rmdir(path_.c_str());
    }
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;

    std::string Path(std::string_view name) const { return path_ + "/" + std::string(name); }

    // Writes the bytes as the file `name` of the directory, replacing what it held.
    void Write(std::string_view name, std::string_view bytes) {
        const std::string p = Path(name);
        Remember(p);
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) {
            std::perror("open");
            std::abort();
        }
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) {
                std::perror("write");
                std::abort();
            }
            done += std::size_t(n);
        }
        ::close(fd);
    }
    // Takes the file away (a theme whose attribute file is missing).
    void Remove(std::string_view name) {
        const std::string p = Path(name);
        Remember(p);
        ::unlink(p.c_str());
    }

private:
    void Remember(const std::string& p) {
        for (const std::string& f : files_)
            if (f == p) return;
        files_.push_back(p);
    }

    std::string path_;
    std::vector<std::string> files_;
};

}  // namespace vyn::fuzz
