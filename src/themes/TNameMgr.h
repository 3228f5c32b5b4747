#pragma once
// TNameMgr: the label texts already drawn in one paint of a theme, for the fonts that show a text
// only once (UseOnce). A text is kept by its first kMaxName characters (byte-wise, letter case
// counts), so a longer text never matches again and is drawn every time.
//
// Kept in a hash set: labels often arrive in sorted order (streets by name), which would turn a
// plain search tree into a list, and the set frees its entries without recursion.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

namespace vyn {

class TNameMgr {
public:
    static constexpr std::size_t kMaxName = 40;

    // Holds the empty text only.
    TNameMgr();
    TNameMgr(const TNameMgr&) = delete;
    TNameMgr& operator=(const TNameMgr&) = delete;

    // True when text is not in the set; its first kMaxName characters are then added.
    bool AddName(std::string_view text);

private:
    std::unordered_set<std::string> names_;
};

}  // namespace vyn
