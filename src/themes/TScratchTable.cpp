#include "themes/TScratchTable.h"

namespace vyn {

TScratchTable::TScratchTable()
    : points_(std::make_unique<TIntPoint[]>(MaxPoints)),
      lengths_(std::make_unique<std::int32_t[]>(MaxParts)) {}

void TScratchTable::Clear() {
    pointCount_ = 0;
    partCount_ = 0;
    state_ = PartState::None;
    cut_ = false;
}

bool TScratchTable::BeginPart() {
    if (cut_ || partCount_ >= MaxParts) {
        cut_ = true;
        state_ = PartState::Refused;
        return false;
    }
    lengths_[std::size_t(partCount_++)] = 0;
    state_ = PartState::Open;
    return true;
}

bool TScratchTable::AddPoint(TIntPoint p) {
    if (cut_ || state_ == PartState::Refused || state_ == PartState::Dropped ||
        pointCount_ >= MaxPoints) {
        // A point dropped behind a part already taken back loses nothing the object keeps.
        if (state_ != PartState::Dropped) cut_ = true;
        return false;
    }
    points_[std::size_t(pointCount_++)] = p;
    if (state_ == PartState::Open) ++lengths_[std::size_t(partCount_ - 1)];
    return true;
}

void TScratchTable::DropPart() {
    if (state_ == PartState::Open) {
        pointCount_ -= lengths_[std::size_t(--partCount_)];
        state_ = PartState::Dropped;
    } else if (state_ == PartState::Refused) {
        state_ = PartState::Dropped;
    }
}

TScratchTable& ScratchTable() {
    static TScratchTable table;
    return table;
}

}  // namespace vyn
