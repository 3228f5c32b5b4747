#pragma once
// Failures of the file system on demand, for the lifetime of an object and for the test's own
// process only, whoever runs it (root included).
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>

namespace vyn::test {

// Writes to regular files fail beyond a size, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::size_t bytes) {
        old_signal_ = std::signal(SIGXFSZ, SIG_IGN);  // a short write, not a signal
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lim = old_;
        lim.rlim_cur = rlim_t(bytes);
        ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*old_signal_)(int) = SIG_DFL;
};

// Makes every further open of a file fail (as when the process has used up its descriptors), for
// the lifetime of the object.
class OpenFileLimit {
public:
    // The sanitizers need a descriptor of their own to check a call through a new kind of object,
    // and report the call as a fault when there is none: under them the limit cannot be used.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool Usable = false;
#else
    static constexpr bool Usable = true;
#endif

    OpenFileLimit() {
        ::getrlimit(RLIMIT_NOFILE, &old_);
        const int lowestFree = ::dup(0);  // a new descriptor takes the lowest free number
        if (lowestFree >= 0) ::close(lowestFree);
        rlimit lim = old_;
        lim.rlim_cur = rlim_t(lowestFree < 0 ? 0 : lowestFree);
        ::setrlimit(RLIMIT_NOFILE, &lim);
    }
    ~OpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &old_); }
    OpenFileLimit(const OpenFileLimit&) = delete;
    OpenFileLimit& operator=(const OpenFileLimit&) = delete;

private:
    rlimit old_{};
};

}  // namespace vyn::test
