#include "themes/TNameMgr.h"

namespace vyn {

TNameMgr::TNameMgr() { names_.emplace(); }

bool TNameMgr::AddName(std::string_view text) {
    if (names_.contains(std::string(text))) return false;
    names_.emplace(text.substr(0, kMaxName));
    return true;
}

}  // namespace vyn
