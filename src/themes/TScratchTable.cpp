#include "themes/TScratchTable.h"

#include <algorithm>
#include <new>

namespace vyn {

namespace {

// The first allocation: enough for most objects of a map without regrowing.
constexpr std::int32_t kFirstRoom = 4096;

}  // namespace

TScratchTable::TScratchTable(std::int32_t pointLimit, std::int32_t partLimit)
    : pointLimit_(std::clamp(pointLimit, 0, MaxPoints)), partLimit_(std::clamp(partLimit, 0, MaxParts)) {}

template <typename T>
bool TScratchTable::Room(std::vector<T>& v, std::int32_t used, std::int32_t limit) {
    if (used >= limit) return false;
    if (std::size_t(used) < v.size()) return true;
    // Doubled in 64 bits, so that no size near the limit can overflow.
    const std::int64_t want = std::min<std::int64_t>(std::max<std::int64_t>(2 * std::int64_t(v.size()), kFirstRoom), limit);
    try {
        v.resize(std::size_t(want));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void TScratchTable::UpdateDirectRoom() {
    const bool takes = !cut_ && state_ != PartState::Refused && state_ != PartState::Dropped;
    directRoom_ = takes ? std::int32_t(std::min<std::size_t>(points_.size(), std::size_t(pointLimit_))) : 0;
}

void TScratchTable::Clear() {
    pointCount_ = 0;
    partCount_ = 0;
    state_ = PartState::None;
    cut_ = false;
    UpdateDirectRoom();
}

bool TScratchTable::BeginPart() {
    if (cut_ || !Room(lengths_, partCount_, partLimit_)) {
        cut_ = true;
        state_ = PartState::Refused;
        UpdateDirectRoom();
        return false;
    }
    lengths_[std::size_t(partCount_++)] = 0;
    state_ = PartState::Open;
    UpdateDirectRoom();
    return true;
}

bool TScratchTable::AddPointGrowing(TIntPoint p) {
    if (cut_ || state_ == PartState::Refused || state_ == PartState::Dropped ||
        !Room(points_, pointCount_, pointLimit_)) {
        // A point dropped behind a part already taken back loses nothing the object keeps.
        if (state_ != PartState::Dropped) cut_ = true;
        UpdateDirectRoom();
        return false;
    }
    points_[std::size_t(pointCount_++)] = p;
    if (state_ == PartState::Open) ++lengths_[std::size_t(partCount_ - 1)];
    UpdateDirectRoom();
    return true;
}

std::span<TIntPoint> TScratchTable::Extend(std::int64_t n) {
    if (n <= 0) return {};
    if (cut_ || state_ == PartState::Refused || state_ == PartState::Dropped) {
        if (state_ != PartState::Dropped) cut_ = true;
        return {};
    }
    // Doubled as one point at a time would double it, up to what the n points need.
    const std::int64_t want = std::min<std::int64_t>(std::int64_t(pointCount_) + n, pointLimit_);
    if (std::int64_t(points_.size()) < want) {
        std::int64_t size = std::max<std::int64_t>(std::int64_t(points_.size()), kFirstRoom);
        while (size < want) size *= 2;
        try {
            points_.resize(std::size_t(std::min<std::int64_t>(size, pointLimit_)));
        } catch (const std::bad_alloc&) {
            // The points that the storage already holds are taken; the rest cut the object.
        }
    }
    const std::int64_t taken = std::min<std::int64_t>(want, std::int64_t(points_.size())) - pointCount_;
    if (taken < n) cut_ = true;
    const std::span<TIntPoint> slots(points_.data() + pointCount_, std::size_t(std::max<std::int64_t>(taken, 0)));
    pointCount_ += std::int32_t(slots.size());
    if (state_ == PartState::Open) lengths_[std::size_t(partCount_ - 1)] += std::int32_t(slots.size());
    UpdateDirectRoom();
    return slots;
}

void TScratchTable::DropPart() {
    if (state_ == PartState::Open) {
        pointCount_ -= lengths_[std::size_t(--partCount_)];
        state_ = PartState::Dropped;
    } else if (state_ == PartState::Refused) {
        state_ = PartState::Dropped;
    }
    UpdateDirectRoom();
}

TScratchTable& ScratchTable() {
    static TScratchTable table;
    return table;
}

}  // namespace vyn
