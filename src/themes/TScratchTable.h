#pragma once
// TScratchTable: the process-wide point table in which the file readers build one object at a
// time before they hand it to the theme's store, and in which the painter and the hit test put
// an object's points once converted to pixels. One operation uses it at a time, on the
// user-interface thread; whoever starts an object calls Clear first.
//
// The table grows with what is put in it (its storage is kept for the next object) up to at most
// PointLimit() points and PartLimit() part lengths: MaxPoints and MaxParts, far beyond any real
// map object, so that memory follows what a file really holds. Whatever an object adds up to,
// nothing is written past them: an object that needs more is cut. The table then keeps the
// object's beginning — every part up to the one in which a limit was reached, that part with the
// points that fitted — and refuses every later part and point until the next Clear. Room that
// cannot be allocated cuts the object the same way. Cut() tells that this happened. The kept
// parts always add up to the points kept, so Points() and Lengths() can be handed on together as
// they are.
//
// Coordinates are whatever the user puts in: micro-degrees for the readers, pixels for the painter
// and the hit test.
#include <cstdint>
#include <span>
#include <vector>

#include "styles/Coordinates.h"

namespace vyn {

class TScratchTable {
public:
    // 128 MiB of points, 4 MiB of part lengths when full.
    static constexpr std::int32_t MaxPoints = 16777216;
    static constexpr std::int32_t MaxParts = 1048576;

    TScratchTable() = default;
    // A table of lower limits (each taken within 0..its maximum), for tests of the cut.
    TScratchTable(std::int32_t pointLimit, std::int32_t partLimit);
    TScratchTable(const TScratchTable&) = delete;
    TScratchTable& operator=(const TScratchTable&) = delete;

    std::int32_t PointLimit() const { return pointLimit_; }
    std::int32_t PartLimit() const { return partLimit_; }

    // Starts a new object: no parts, no points, not cut. The storage stays.
    void Clear();

    // Starts a new part of no points; the points added from now on belong to it. Before the first
    // BeginPart an object is a plain point list (a point set). False when the part is refused: the
    // table is full of parts, or the object was cut before. A refused part and every point added
    // to it are dropped.
    bool BeginPart();

    // Appends a point (to the current part, if one was begun). False when it is dropped: the
    // table is full of points, the current part was refused or taken back, or the object was cut
    // before.
    bool AddPoint(TIntPoint p) {
        // Most points go straight in: a reader adds millions of them one at a time.
        if (pointCount_ < directRoom_) {
            points_[std::size_t(pointCount_++)] = p;
            if (state_ == PartState::Open) ++lengths_[std::size_t(partCount_ - 1)];
            return true;
        }
        return AddPointGrowing(p);
    }
    bool AddPoint(std::int32_t x, std::int32_t y) { return AddPoint(TIntPoint{x, y}); }

    // Room for the next n points at once, as n AddPoint calls would make it: the slots of the
    // points the table takes, already counted in the object (and its current part), for the
    // caller to fill every one of. Fewer than n when the table is full (the object is then cut);
    // none when it takes no point.
    std::span<TIntPoint> Extend(std::int64_t n);

    // Takes back the part begun last with its points (a reader dropping a part it does not keep).
    // Nothing when that part was refused or no part was begun. Points added afterwards are dropped
    // until the next BeginPart.
    void DropPart();

    std::int32_t PointCount() const { return pointCount_; }
    std::int32_t PartCount() const { return partCount_; }
    // The points kept, all parts one after the other; the lengths of the parts kept. The spans
    // stay valid until the table changes.
    std::span<const TIntPoint> Points() const { return {points_.data(), std::size_t(pointCount_)}; }
    std::span<const std::int32_t> Lengths() const { return {lengths_.data(), std::size_t(partCount_)}; }

    // Something of the current object was dropped for want of room.
    bool Cut() const { return cut_; }

private:
    enum class PartState : std::uint8_t { None, Open, Refused, Dropped };

    // Room for up to n more entries after `used` in `v` (doubling, within `limit`): how many of
    // them fit, 0 when the limit is reached or the memory cannot be had.
    template <typename T>
    static std::int64_t Room(std::vector<T>& v, std::int32_t used, std::int32_t limit, std::int64_t n);
    // AddPoint when the point may not go straight in: the table grows, or the point is dropped.
    bool AddPointGrowing(TIntPoint p);
    // directRoom_ again after a change of state, cut or storage.
    void UpdateDirectRoom();

    // Sized by capacity, never by count: the entries up to the counts are the object's.
    std::vector<TIntPoint> points_;
    std::vector<std::int32_t> lengths_;
    std::int32_t pointLimit_ = MaxPoints;
    std::int32_t partLimit_ = MaxParts;
    std::int32_t pointCount_ = 0;
    std::int32_t partCount_ = 0;
    PartState state_ = PartState::None;
    bool cut_ = false;
    // Points go straight in while pointCount_ is below this: the storage holds them, the limit
    // allows them and the object takes them (not cut, the part neither refused nor taken back).
    std::int32_t directRoom_ = 0;
};

// The one table of the process.
TScratchTable& ScratchTable();

}  // namespace vyn
