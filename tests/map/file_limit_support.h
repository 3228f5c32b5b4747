#pragma once
// Makes writes to regular files fail beyond a size, for the lifetime of the object, as a full
// disk would: the test's own process only, whoever runs it (root included).
#include <sys/resource.h>

#include <csignal>
#include <cstddef>

namespace vyn::test {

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

}  // namespace vyn::test
