#include "themes/TScratchTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <span>
#include <vector>

using namespace vyn;

namespace {

// The cut is the same at any limits; these make its cases cheap. The real limits are tested once
// below.
constexpr std::int32_t kPoints = 100000;
constexpr std::int32_t kParts = 5000;

std::unique_ptr<TScratchTable> SmallTable() { return std::make_unique<TScratchTable>(kPoints, kParts); }

// Point k of an object carries k in X, so that a kept point shows where it came from.
TIntPoint Nth(std::int32_t k) { return {k, -k}; }

std::int64_t Sum(std::span<const std::int32_t> lengths) {
    return std::accumulate(lengths.begin(), lengths.end(), std::int64_t(0));
}

// Feeds an object of the given part lengths, as a reader does; answers the number of points the
// table accepted.
std::int64_t Feed(TScratchTable& t, const std::vector<std::int32_t>& parts) {
    t.Clear();
    std::int32_t k = 0;
    std::int64_t accepted = 0;
    for (const std::int32_t n : parts) {
        t.BeginPart();
        for (std::int32_t j = 0; j < n; ++j) accepted += t.AddPoint(Nth(k++)) ? 1 : 0;
    }
    return accepted;
}

// The same through Extend, in runs of `run` points (a reader's blocks): the table must keep the
// same prefix as point by point.
std::int64_t FeedInRuns(TScratchTable& t, const std::vector<std::int32_t>& parts, std::int32_t run) {
    t.Clear();
    std::int32_t k = 0;
    std::int64_t accepted = 0;
    for (const std::int32_t n : parts) {
        t.BeginPart();
        for (std::int32_t j = 0; j < n; j += run) {
            const std::int32_t want = std::min(run, n - j);
            const std::span<TIntPoint> slots = t.Extend(want);
            for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = Nth(k + std::int32_t(i));
            k += want;
            accepted += std::int64_t(slots.size());
        }
    }
    return accepted;
}

struct Shape {
    const char* what;
    std::vector<std::int32_t> parts;
    std::int32_t keptParts;
    std::int32_t keptPoints;
    std::vector<std::int32_t> lastLengths;  // the trailing kept lengths, to show where the cut fell
};

std::vector<std::int32_t> Repeat(std::int32_t times, std::int32_t n) { return std::vector<std::int32_t>(std::size_t(times), n); }

class ScratchTableShapes : public ::testing::TestWithParam<Shape> {};

// Whatever the parts add up to, the table keeps a prefix of the object whose lengths add up to the
// points kept, and never more than its limits.
TEST_P(ScratchTableShapes, KeepsAConsistentPrefix) {
    const Shape& s = GetParam();
    // Point by point (run 0: AddPoint), and through Extend in runs that meet the limits mid-run.
    for (const std::int32_t run : {0, 1, 777, kPoints + 7}) {
        SCOPED_TRACE(run);
        auto t = SmallTable();
        const std::int64_t accepted = run == 0 ? Feed(*t, s.parts) : FeedInRuns(*t, s.parts, run);
        const std::int64_t total = Sum(s.parts);

        EXPECT_EQ(t->PartCount(), s.keptParts) << s.what;
        EXPECT_EQ(t->PointCount(), s.keptPoints) << s.what;
        EXPECT_EQ(accepted, s.keptPoints) << s.what;
        EXPECT_EQ(Sum(t->Lengths()), t->PointCount()) << s.what;
        EXPECT_EQ(t->Cut(), total > s.keptPoints || std::int64_t(s.parts.size()) > s.keptParts) << s.what;
        for (std::int32_t k = 0; k < t->PointCount(); k += 997) EXPECT_EQ(t->Points()[std::size_t(k)], Nth(k));
        if (t->PointCount()) {
            EXPECT_EQ(t->Points().back(), Nth(t->PointCount() - 1));
        }
        ASSERT_GE(t->Lengths().size(), s.lastLengths.size());
        const auto tail = t->Lengths().last(s.lastLengths.size());
        EXPECT_EQ(std::vector<std::int32_t>(tail.begin(), tail.end()), s.lastLengths) << s.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ScratchTableShapes,
    ::testing::Values(
        Shape{"small", {3, 0, 2}, 3, 5, {3, 0, 2}},
        Shape{"exactly full", {kPoints}, 1, kPoints, {kPoints}},
        Shape{"one point too many", {kPoints + 1}, 1, kPoints, {kPoints}},
        Shape{"two parts over the points", {60000, 60000}, 2, kPoints, {60000, 40000}},
        Shape{"the part after the cut is refused", {kPoints, 1, 5}, 2, kPoints, {kPoints, 0}},
        Shape{"empty part after a full table fits", {kPoints, 0}, 2, kPoints, {kPoints, 0}},
        Shape{"exactly the parts", Repeat(kParts, 1), kParts, kParts, {1, 1}},
        Shape{"one part too many", Repeat(kParts + 1, 1), kParts, kParts, {1, 1}},
        Shape{"many parts over both", Repeat(6000, 20), kParts, kPoints, {20, 20}},
        Shape{"empty parts only", Repeat(kParts + 10, 0), kParts, 0, {0, 0}}),
    [](const auto& info) { return "Shape" + std::to_string(info.index); });

TEST(ScratchTable, PointListWithoutParts) {
    TScratchTable t;
    for (std::int32_t k = 0; k < 3; ++k) EXPECT_TRUE(t.AddPoint(Nth(k)));
    EXPECT_EQ(t.PointCount(), 3);
    EXPECT_EQ(t.PartCount(), 0);
    EXPECT_TRUE(t.Lengths().empty());
    t.DropPart();  // no part begun: nothing to take back
    EXPECT_EQ(t.PointCount(), 3);
}

TEST(ScratchTable, DropPartTakesBackTheLastPartAndItsPoints) {
    TScratchTable t;
    t.BeginPart();
    t.AddPoint(Nth(0));
    t.AddPoint(Nth(1));
    t.BeginPart();
    t.AddPoint(Nth(2));  // a one-point part that a reader does not keep
    t.DropPart();
    EXPECT_FALSE(t.AddPoint(Nth(9)));  // no part is open until the next BeginPart
    EXPECT_FALSE(t.Cut());
    t.BeginPart();
    t.AddPoint(Nth(3));
    t.AddPoint(Nth(4));
    EXPECT_EQ(std::vector<std::int32_t>(t.Lengths().begin(), t.Lengths().end()), (std::vector<std::int32_t>{2, 2}));
    EXPECT_EQ(std::vector<TIntPoint>(t.Points().begin(), t.Points().end()),
              (std::vector<TIntPoint>{Nth(0), Nth(1), Nth(3), Nth(4)}));
}

TEST(ScratchTable, DropPartOfARefusedPartKeepsTheCompletePartsBeforeIt) {
    auto t = SmallTable();
    Feed(*t, Repeat(kParts, 2));
    EXPECT_FALSE(t->BeginPart());
    EXPECT_FALSE(t->AddPoint(Nth(0)));
    t->DropPart();
    EXPECT_EQ(t->PartCount(), kParts);
    EXPECT_EQ(t->PointCount(), 2 * kParts);
    EXPECT_TRUE(t->Cut());
}

TEST(ScratchTable, DropPartOfTheCutPartLeavesTheTableConsistent) {
    auto t = SmallTable();
    Feed(*t, {kPoints - 1, 5});  // the second part is cut to one point
    ASSERT_EQ(t->Lengths().back(), 1);
    t->DropPart();
    EXPECT_EQ(t->PartCount(), 1);
    EXPECT_EQ(t->PointCount(), kPoints - 1);
    EXPECT_FALSE(t->BeginPart());  // still cut: later parts stay refused
    EXPECT_EQ(Sum(t->Lengths()), t->PointCount());
}

TEST(ScratchTable, ClearStartsAFreshObject) {
    auto t = SmallTable();
    Feed(*t, {kPoints + 5});
    ASSERT_TRUE(t->Cut());
    t->Clear();
    EXPECT_FALSE(t->Cut());
    EXPECT_EQ(t->PointCount(), 0);
    EXPECT_EQ(t->PartCount(), 0);
    EXPECT_TRUE(t->BeginPart());
    EXPECT_TRUE(t->AddPoint(7, 8));
    EXPECT_EQ(t->Points()[0], (TIntPoint{7, 8}));
}

TEST(ScratchTable, TheProcessHasOneTableWithTheFullLimits) {
    EXPECT_EQ(&ScratchTable(), &ScratchTable());
    EXPECT_EQ(ScratchTable().PointLimit(), TScratchTable::MaxPoints);
    EXPECT_EQ(ScratchTable().PartLimit(), TScratchTable::MaxParts);
}

TEST(ScratchTable, LimitsAreTakenWithinTheMaximums) {
    struct Case {
        std::int32_t points, parts, wantPoints, wantParts;
    };
    for (const Case c : {Case{-5, -1, 0, 0}, Case{0, 0, 0, 0}, Case{7, 3, 7, 3},
                         Case{2147483647, 2147483647, TScratchTable::MaxPoints, TScratchTable::MaxParts}}) {
        TScratchTable t(c.points, c.parts);
        EXPECT_EQ(t.PointLimit(), c.wantPoints) << c.points;
        EXPECT_EQ(t.PartLimit(), c.wantParts) << c.parts;
    }
    // A table of no room cuts at once.
    TScratchTable none(0, 0);
    EXPECT_FALSE(none.BeginPart());
    EXPECT_FALSE(none.AddPoint(1, 1));
    EXPECT_TRUE(none.Cut());
    EXPECT_TRUE(none.Points().empty());
    EXPECT_TRUE(none.Lengths().empty());
}

// An object beyond the old 100,000 points and 5,000 parts is whole; grown storage is reused by the
// next object, whose contents are its own.
TEST(ScratchTable, GrowsForBigObjectsAndStartsCleanAfterThem) {
    TScratchTable t;
    std::vector<std::int32_t> parts = Repeat(7000, 35);
    parts.push_back(5);
    EXPECT_EQ(Feed(t, parts), 245005);
    EXPECT_FALSE(t.Cut());
    EXPECT_EQ(t.PartCount(), 7001);
    EXPECT_EQ(t.PointCount(), 245005);
    EXPECT_EQ(t.Points()[244999], Nth(244999));
    EXPECT_EQ(t.Lengths().back(), 5);
    EXPECT_EQ(Feed(t, {2, 1}), 3);
    EXPECT_EQ(std::vector<TIntPoint>(t.Points().begin(), t.Points().end()),
              (std::vector<TIntPoint>{Nth(0), Nth(1), Nth(2)}));
    EXPECT_EQ(std::vector<std::int32_t>(t.Lengths().begin(), t.Lengths().end()), (std::vector<std::int32_t>{2, 1}));
}

// The real limits cut as documented: the part in which the points ran out keeps what fitted, the
// parts after it are refused; one part more than the part limit is refused alone.
TEST(ScratchTable, TheFullLimitsCutAsDocumented) {
    constexpr std::int32_t kMaxPoints = TScratchTable::MaxPoints;
    constexpr std::int32_t kMaxParts = TScratchTable::MaxParts;
    {
        auto t = std::make_unique<TScratchTable>();
        EXPECT_EQ(Feed(*t, {kMaxPoints - 3, 10, 4}), kMaxPoints);
        EXPECT_TRUE(t->Cut());
        EXPECT_EQ(std::vector<std::int32_t>(t->Lengths().begin(), t->Lengths().end()),
                  (std::vector<std::int32_t>{kMaxPoints - 3, 3}));
        EXPECT_EQ(t->Points().back(), Nth(kMaxPoints - 1));
        EXPECT_FALSE(t->AddPoint(0, 0));
    }
    {
        auto t = std::make_unique<TScratchTable>();
        EXPECT_EQ(Feed(*t, Repeat(kMaxParts + 1, 1)), kMaxParts);
        EXPECT_TRUE(t->Cut());
        EXPECT_EQ(t->PartCount(), kMaxParts);
        EXPECT_EQ(Sum(t->Lengths()), kMaxParts);
        EXPECT_EQ(t->Points().back(), Nth(kMaxParts - 1));
    }
}

}  // namespace
