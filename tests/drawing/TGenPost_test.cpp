/*
 * Tests TGenPost, a queue of point lists each tagged with Key, Value and Style. Add reverses a
 * list whose last X is not less than its first, and Sort orders items by Key, then by first X.
 * Flush hands each sorted item to OnFlush and then empties the queue, or does nothing while
 * OnFlush is unset.
 */
#include "drawing/TGenPost.h"

#include <gtest/gtest.h>

using namespace vyn;

namespace {

using Points = std::vector<TIntPoint>;

// "key:firstX" of each item in queue order.
std::vector<std::string> Order(const TGenPost& q) {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < q.Count(); ++i)
        out.push_back(std::to_string(q.Item(i).Key) + ":" + std::to_string(q.Item(i).FirstX()));
    return out;
}

}  // namespace

TEST(TGenPost, OrientPutsTheLargerXFirst) {
    struct Case { const char* name; Points in, out; };
    const Case cases[] = {
        {"last X less than first X: unchanged", {{9, 0}, {5, 1}, {1, 2}}, {{9, 0}, {5, 1}, {1, 2}}},
        {"last X greater: reversed", {{1, 0}, {5, 1}, {9, 2}}, {{9, 2}, {5, 1}, {1, 0}}},
        {"last X equal to first X: reversed", {{4, 0}, {8, 5}, {4, 9}}, {{4, 9}, {8, 5}, {4, 0}}},
        {"one point", {{3, 3}}, {{3, 3}}},
        {"no points", {}, {}},
    };
    for (const Case& c : cases) {
        TGenPost q;
        // Add keeps an item even when it has no points. The arguments after the points are Key,
        // Value and Style.
        q.Add(c.in, 1, 0, 0);
        ASSERT_EQ(q.Count(), 1) << c.name;
        EXPECT_EQ(q.Item(0).Points, c.out) << c.name;
    }
}

TEST(TGenPost, SortOrdersByWidthThenFirstX) {
    struct Case { const char* name; std::vector<std::pair<int, int>> items; std::vector<std::string> want; };
    const Case cases[] = {
        {"widths", {{5, 0}, {3, 0}, {9, 0}, {1, 0}}, {"1:0", "3:0", "5:0", "9:0"}},
        {"equal widths by first X", {{2, 30}, {2, 10}, {2, 20}}, {"2:10", "2:20", "2:30"}},
        {"mixed", {{7, 1}, {3, 50}, {7, -4}, {3, 2}, {5, 0}}, {"3:2", "3:50", "5:0", "7:-4", "7:1"}},
        {"one item", {{4, 4}}, {"4:4"}},
    };
    for (const Case& c : cases) {
        TGenPost q;
        // Each item runs from x to x - 1, so Add leaves it unreversed and its first X is x.
        for (auto [key, x] : c.items) q.Add(Points{{x, 0}, {x - 1, 5}}, key, 0, 0);
        q.Sort();
        EXPECT_EQ(Order(q), c.want) << c.name;
    }
    // Enough items for every gap of the comb sort, 9 and 10 (raised to 11) among them.
    TGenPost q;
    // Every first X is (i * 37) % 101, never below 0, so the last point at -1000 keeps each list
    // unreversed.
    for (int i = 0; i < 300; ++i) q.Add(Points{{(i * 37) % 101, 0}, {-1000, 0}}, (i * 53) % 7, 0, 0);
    q.Sort();
    for (std::int32_t i = 1; i < q.Count(); ++i) {
        const TPostItem &a = q.Item(i - 1), &b = q.Item(i);
        ASSERT_TRUE(a.Key < b.Key || (a.Key == b.Key && a.FirstX() <= b.FirstX())) << i;
    }
}

TEST(TGenPost, FlushHandsOverSortedItemsThenEmpties) {
    TGenPost q;
    q.Add(Points{{5, 0}, {0, 0}}, 9, 0xFF, 1);
    q.Add(Points{{5, 0}, {0, 0}}, 3, 0xFF00, 0);
    q.Flush();  // no callback: the items stay
    EXPECT_EQ(q.Count(), 2);
    std::vector<std::string> seen;
    q.OnFlush = [&](const TPostItem& item) {
        seen.push_back(std::to_string(item.Key) + "/" + std::to_string(item.Value) + "/" + std::to_string(item.Style));
    };
    q.Flush();
    // Key 3 comes out before key 9 although it was added second, and 0xFF00 prints as 65280.
    EXPECT_EQ(seen, (std::vector<std::string>{"3/65280/0", "9/255/1"}));
    EXPECT_EQ(q.Count(), 0);
    q.Flush();  // empty: no calls
    EXPECT_EQ(seen.size(), 2u);
}

TEST(TGenPost, PartsBecomeItemsWithCountsCutToThePoints) {
    TGenPost q;
    const Points pts{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    const std::vector<std::int32_t> counts{2, -1, 10};
    // With five points, count 2 takes the first two points, reversed. A count of -1 gives an empty
    // item, and 10 is cut to the three points left. Every item shares the Key, Value and Style
    // given.
    q.AddPolyPolyline(pts, counts, 4, 7, 2);
    ASSERT_EQ(q.Count(), 3);
    EXPECT_EQ(q.Item(0).Points, (Points{{1, 0}, {0, 0}}));
    EXPECT_TRUE(q.Item(1).Points.empty());
    EXPECT_EQ(q.Item(2).Points, (Points{{4, 0}, {3, 0}, {2, 0}}));
    for (std::int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(q.Item(i).Key, 4);
        EXPECT_EQ(q.Item(i).Value, 7);
        EXPECT_EQ(q.Item(i).Style, 2);
    }
}
