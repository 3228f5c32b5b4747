#include "platform/core/system.h"

#include <chrono>
#include <thread>

namespace vyn {

std::int32_t RandSeed = 0;

namespace {

bool g_sleepEnabled = true;
std::int32_t g_screenWidth = 0, g_screenHeight = 0;  // 0 = the default
ShellOpenHandler g_shellOpen;
std::vector<AnsiString> g_shellOpens;
ProcessMessagesHook g_processMessages = nullptr;

constexpr std::int32_t kDefaultScreenWidth = 1920, kDefaultScreenHeight = 1080;
constexpr std::size_t kMaxRecordedShellOpens = 100;

std::uint32_t NextRandom() {
    RandSeed = std::int32_t(std::uint32_t(RandSeed) * 134775813u + 1u);
    return std::uint32_t(RandSeed);
}

}  // namespace

std::uint64_t GetTickCount64() {
    using namespace std::chrono;
    return std::uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint32_t GetTickCount() { return std::uint32_t(GetTickCount64()); }

void Sleep(std::uint32_t ms) {
    if (g_sleepEnabled && ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SetSleepEnabled(bool enabled) { g_sleepEnabled = enabled; }

std::int32_t ScreenWidth() { return g_screenWidth > 0 ? g_screenWidth : kDefaultScreenWidth; }
std::int32_t ScreenHeight() { return g_screenHeight > 0 ? g_screenHeight : kDefaultScreenHeight; }

void SetScreenSize(std::int32_t width, std::int32_t height) {
    const bool valid = width > 0 && height > 0;
    g_screenWidth = valid ? width : 0;
    g_screenHeight = valid ? height : 0;
}

void Randomize() {
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    RandSeed = std::int32_t(std::uint32_t(std::uint64_t(now) ^ (std::uint64_t(now) >> 32)));
}

std::int32_t Random(std::int32_t range) {
    if (range <= 0) return 0;
    return std::int32_t((std::uint64_t(NextRandom()) * std::uint64_t(range)) >> 32);
}

double Random() { return double(NextRandom()) / 4294967296.0; }

void SetShellOpenHandler(ShellOpenHandler handler) { g_shellOpen = std::move(handler); }

bool ShellOpen(std::string_view address) {
    if (g_shellOpen) return g_shellOpen(AnsiString(address));
    if (g_shellOpens.size() >= kMaxRecordedShellOpens) g_shellOpens.erase(g_shellOpens.begin());
    g_shellOpens.emplace_back(address);
    return false;
}

std::vector<AnsiString> RecordedShellOpens() { return g_shellOpens; }
void ClearRecordedShellOpens() { g_shellOpens.clear(); }

void SetProcessMessagesHook(ProcessMessagesHook hook) { g_processMessages = hook; }

void ProcessPendingMessages() {
    if (g_processMessages) g_processMessages();
}

}  // namespace vyn
