#pragma once
// What the benchmarks share: a wall clock in milliseconds, the best time of several runs, and
// running the reference tools as separate processes.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

extern char** environ;

namespace vyn::bench {

inline double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The best wall time of `runs` calls, after one untimed call.
inline double BestOf(int runs, const std::function<void()>& work) {
    work();
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < runs; ++i) {
        const double t0 = NowMs();
        work();
        best = std::min(best, NowMs() - t0);
    }
    return best;
}

// The median wall time of each of `works` over `runs` rounds, after one untimed round, the works
// taken in turn within each round: what the machine does meanwhile falls on all of them alike,
// where a block of runs of one work after the other's would meet a different machine.
inline std::vector<double> MediansInTurn(int runs, const std::vector<std::function<void()>>& works) {
    for (const auto& work : works) work();
    std::vector<std::vector<double>> times(works.size());
    for (int i = 0; i < runs; ++i)
        for (std::size_t k = 0; k < works.size(); ++k) {
            const double t0 = NowMs();
            works[k]();
            times[k].push_back(NowMs() - t0);
        }
    std::vector<double> medians;
    for (auto& t : times) {
        std::sort(t.begin(), t.end());
        const std::size_t n = t.size();
        medians.push_back(n == 0 ? 0.0 : n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2);
    }
    return medians;
}

// The median wall time of `runs` calls, after one untimed call: steadier than the best on a
// machine that other work shares.
inline double MedianOf(int runs, const std::function<void()>& work) { return MediansInTurn(runs, {work})[0]; }

// Runs a program with its output thrown away; the environment is this process's plus
// `extraEnv`. Exits on failure: a benchmark that timed a failed command would compare nothing.
inline void Run(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    for (const auto& e : extraEnv) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "benchmark: %s failed\n", args[0].c_str());
        std::exit(2);
    }
}

}  // namespace vyn::bench
