// Liveness tokens: a reference holds while its object lives, a copy of an object is another
// object, and a view answers its object only while every reference it holds does.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/core/alive.h"

using namespace vyn;

namespace {

struct Thing {
    TAlive alive;
    int value = 0;
    TAliveRef AliveToken() const { return alive.Ref(); }
};

}  // namespace

TEST(Alive, ARefEndsWithItsObject) {
    TAliveRef never;
    EXPECT_FALSE(never.Alive());
    auto t = std::make_unique<Thing>();
    const TAliveRef r = t->AliveToken();
    EXPECT_TRUE(r.Alive());
    t.reset();
    EXPECT_FALSE(r.Alive());
}

TEST(Alive, ACopiedOrAssignedObjectKeepsATokenOfItsOwn) {
    std::optional<Thing> a(std::in_place);
    const TAliveRef ra = a->AliveToken();
    std::optional<Thing> b(*a);  // a copy: another object
    const TAliveRef rb = b->AliveToken();
    Thing c;
    const TAliveRef rc = c.AliveToken();
    c = *a;  // assigned: still c
    a.reset();
    EXPECT_FALSE(ra.Alive());
    EXPECT_TRUE(rb.Alive());
    EXPECT_TRUE(rc.Alive());
    b.reset();
    EXPECT_FALSE(rb.Alive());
}

TEST(Alive, AViewAnswersWhileEveryRefHolds) {
    auto whole = std::make_unique<Thing>();
    auto part = std::make_unique<Thing>();
    const TAliveView<Thing> wholeView(whole.get(), {whole->AliveToken()});
    const TAliveView<Thing> partView(part.get(), wholeView, {part->AliveToken()});
    EXPECT_EQ(wholeView.Get(), whole.get());
    EXPECT_EQ(partView.Get(), part.get());
    EXPECT_EQ(partView.Refs().size(), 2u);

    // The whole goes: its part's view fails too, even though the part itself is still there.
    whole.reset();
    EXPECT_EQ(wholeView.Get(), nullptr);
    EXPECT_EQ(partView.Get(), nullptr);
    EXPECT_TRUE(partView.Given());

    // A view of nothing, and a view that names no reference, answer nothing.
    EXPECT_EQ(TAliveView<Thing>().Get(), nullptr);
    EXPECT_FALSE(TAliveView<Thing>().Given());
    EXPECT_EQ(TAliveView<Thing>(part.get(), {}).Get(), nullptr);
}
