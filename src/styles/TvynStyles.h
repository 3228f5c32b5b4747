#pragma once
// TvynStyles: the ordered list of styles of one theme or of the CAD layer. The list owns its
// styles, and a style's ID is always its position in the list. The list sets no limit; the theme
// and the CAD layer check their own before they add.
#include <cstdint>
#include <memory>
#include <vector>

#include "styles/TvynLayer.h"

namespace vyn {

class TvynStyles {
public:
    // `owner` (not owned, may be none) is given to every style the list creates.
    explicit TvynStyles(Tdwg* owner = nullptr) : Owner(owner) {}
    virtual ~TvynStyles() = default;
    TvynStyles(const TvynStyles&) = delete;
    TvynStyles& operator=(const TvynStyles&) = delete;

    std::int32_t Count() const { return std::int32_t(items_.size()); }
    // The style at a position, or none outside 0 to Count-1. The list keeps ownership.
    TvynLayer* Get(std::int32_t index) const;

    // A new style appended, with ID = its position.
    TvynLayer* Add();
    // A new style put at `index`, every ID renumbered; none (and nothing changes) unless
    // 0 <= index < Count.
    TvynLayer* Insert(std::int32_t index);
    // Frees the style at `index` and renumbers; an index outside the list does nothing.
    void Delete(std::int32_t index);
    // Frees every style.
    void Clear() { items_.clear(); }
    // Sets every style's ID to its position.
    void Renumber();

    Tdwg* Owner;

private:
    std::vector<std::unique_ptr<TvynLayer>> items_;
};

}  // namespace vyn
