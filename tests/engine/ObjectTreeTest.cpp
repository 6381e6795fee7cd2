/*
 * Checks the tree of objects: sibling order, transforms passed down the parent chain, searches,
 * copies, destruction and hit tests. The tests start from a fresh root with children a, b and c in
 * that order, change the tree and read it back, often as child names or world positions. Changes
 * such as SetParent, SetSiblingIndex and Instantiate show at once, while Destroy waits for the end
 * of the frame, so a frame has to run before its result can be seen.
 */
#include <gtest/gtest.h>

#include "TestComponents.hpp"
#include "engine/Graphics.hpp"
#include "engine/Runtime.hpp"

using engine::Object;
using engine::Runtime;
using engine::Vec2;
using engine::Vec3;

namespace {

std::vector<std::string> Names(const Object& parent) {
    std::vector<std::string> names;
    for (auto& c : parent.children()) names.push_back(c->name());
    return names;
}

struct TreeTest : ::testing::Test {
    Runtime rt;
    // These refer to objects that rt owns, so rt must be declared ahead of them to exist when they
    // are initialised.
    Object& root = rt.CreateObject("root");
    Object& a = root.CreateChild("a");
    Object& b = root.CreateChild("b");
    Object& c = root.CreateChild("c");
};

void ExpectNear(Vec2 actual, Vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3);
    EXPECT_NEAR(actual.y, expected.y, 1e-3);
}

}  // namespace

TEST_F(TreeTest, SiblingIndexMovesAndClamps) {
    struct Case {
        const char* name;
        int index;
        std::vector<std::string> expected;
    };
    // An index is the place in the finished order: a moved to 2 gives b, c, a. One out of range is
    // clamped, 99 to the end and -5 to the front.
    const Case cases[] = {
        {"c", 0, {"c", "a", "b"}}, {"a", 2, {"b", "c", "a"}}, {"a", 99, {"b", "c", "a"}},
        {"c", -5, {"c", "a", "b"}}, {"b", 1, {"a", "b", "c"}},
    };
    for (const auto& tc : cases) {
        for (auto* o : {&a, &b, &c}) o->SetAsLastSibling();  // back to a, b, c
        root.Find(tc.name)->SetSiblingIndex(tc.index);
        EXPECT_EQ(Names(root), tc.expected) << tc.name << " to " << tc.index;
    }
}

TEST_F(TreeTest, FirstAndLastSiblingAndIndexReadBack) {
    c.SetAsFirstSibling();
    EXPECT_EQ(c.GetSiblingIndex(), 0);
    EXPECT_EQ(a.GetSiblingIndex(), 1);
    a.SetAsLastSibling();
    EXPECT_EQ(Names(root), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(a.GetSiblingIndex(), 2);
}

TEST_F(TreeTest, WorldTransformFollowsParentChain) {
    root.SetLocalPosition({100, 0, 0});
    root.SetLocalRotation(90);
    root.SetLocalScale({2, 2, 1});
    a.SetLocalPosition({10, 0, 0});
    // Scale comes first, then rotation, then the offset: (10, 0) doubles to (20, 0), turns by 90
    // degrees to (0, 20) and shifts to (100, 20).
    ExpectNear(a.position(), {100, 20});
    Object& grandChild = a.CreateChild("g");
    grandChild.SetLocalPosition({0, 5, 0});
    // Seen from root the grandchild is at (10, 5), which doubles to (20, 10), turns to (-10, 20)
    // and shifts to (90, 20).
    ExpectNear(grandChild.position(), {90, 20});
}

TEST_F(TreeTest, ReparentKeepsWorldPositionUnderRotatedScaledParents) {
    Object& other = rt.CreateObject("other");
    other.SetLocalPosition({-50, 30, 0});
    other.SetLocalRotation(-180);
    other.SetLocalScale({0.5f, 0.5f, 1});
    root.SetLocalRotation(45);
    root.SetLocalScale({3, 3, 1});
    b.SetLocalPosition({7, -4, 0});
    const Vec2 before = b.position();
    const float rotationBefore = b.WorldMatrix().Rotation();
    // By default SetParent recomputes the local values so that the world ones hold. The scale of 3
    // under a parent of 0.5, for instance, needs a local scale of 6.
    b.SetParent(&other);
    ExpectNear(b.position(), before);
    EXPECT_NEAR(b.WorldMatrix().Rotation(), rotationBefore, 1e-3);
    ExpectNear(b.WorldMatrix().Scale(), {3, 3});
    EXPECT_EQ(b.parent(), &other);
    EXPECT_EQ(b.GetSiblingIndex(), 0);
}

TEST_F(TreeTest, ReparentWithoutKeepingWorldKeepsLocalValues) {
    Object& other = rt.CreateObject("other");
    other.SetLocalPosition({500, 0, 0});
    a.SetLocalPosition({1, 2, 0});
    // With false the local (1, 2) is kept instead, so the world position jumps to 500 + 1 = 501 in
    // x.
    a.SetParent(&other, false);
    EXPECT_EQ(a.localPosition(), (Vec3{1, 2, 0}));
    ExpectNear(a.position(), {501, 2});
}

TEST_F(TreeTest, ReparentAppendsAsLastChildAndRefusesCycles) {
    // The parent is root already, but setting it again still moves a behind c.
    a.SetParent(&root);
    EXPECT_EQ(Names(root), (std::vector<std::string>{"b", "c", "a"}));
    Object& child = a.CreateChild("child");
    // Hanging a under its own child would cut both off from root, so the call leaves the tree as
    // it is.
    a.SetParent(&child);
    EXPECT_EQ(a.parent(), &root);
}

TEST_F(TreeTest, ActiveInHierarchyNeedsEveryAncestor) {
    Object& leaf = a.CreateChild("leaf");
    root.SetActive(false);
    EXPECT_TRUE(leaf.activeSelf());
    EXPECT_FALSE(leaf.activeInHierarchy());
    root.SetActive(true);
    EXPECT_TRUE(leaf.activeInHierarchy());
}

// Object::Find takes one child level per path part, so a bare "deep" misses the grandchild.
// Runtime::Find searches at any depth but passes over inactive objects, and FindInChildren goes
// deep and takes inactive ones too.
TEST_F(TreeTest, FindByNameAndPathAndActiveOnly) {
    a.CreateChild("deep").CreateChild("deeper");
    EXPECT_EQ(root.Find("a/deep/deeper")->name(), "deeper");
    EXPECT_EQ(root.Find("deep"), nullptr);
    EXPECT_EQ(rt.Find("deeper")->name(), "deeper");
    a.SetActive(false);
    EXPECT_EQ(rt.Find("deeper"), nullptr);
    EXPECT_EQ(root.FindInChildren("deeper")->name(), "deeper");
}

TEST_F(TreeTest, InstantiateCopiesDeeplyAndRepointsInnerReferences) {
    Object& outside = rt.CreateObject("outside");
    Object& part = a.CreateChild("part");
    part.SetTag("red");
    part.SetLocalPosition({3, 4, 0});
    auto& link = a.AddComponent<enginetest::Linker>();
    auto& partLink = part.AddComponent<enginetest::Linker>();
    // Of the targets set here, part and partLink lie inside the branch to be copied and outside
    // does not. Inner references must lead into the copy, or it would act on the original's parts;
    // outer ones keep their target.
    link.target = &part;
    link.peer = &partLink;
    link.many = {&part, &outside};
    partLink.target = &outside;

    Object& copy = Instantiate(a, &c);
    Object* copyPart = copy.Find("part");
    ASSERT_NE(copyPart, nullptr);
    EXPECT_NE(copyPart, &part);
    EXPECT_EQ(copyPart->tag(), "red");
    EXPECT_EQ(copyPart->localPosition(), (Vec3{3, 4, 0}));
    auto* copyLink = copy.GetComponent<enginetest::Linker>();
    ASSERT_NE(copyLink, nullptr);
    EXPECT_EQ(copyLink->target.get(), copyPart);
    EXPECT_EQ(copyLink->peer.get(), copyPart->GetComponent<enginetest::Linker>());
    EXPECT_EQ(copyLink->many[0].get(), copyPart);
    EXPECT_EQ(copyLink->many[1].get(), &outside);  // outside the copy: unchanged
    EXPECT_EQ(copyPart->GetComponent<enginetest::Linker>()->target.get(), &outside);
    EXPECT_EQ(link.target.get(), &part);  // the original is untouched
    EXPECT_EQ(copy.parent(), &c);
}

TEST_F(TreeTest, DestroyIsDeferredToTheEndOfTheFrameAndClearsReferences) {
    engine::Ref<Object> ref(&b);
    // Until the frame ends b remains a child of root and references to it hold, so code later in
    // the same frame can still use it.
    b.Destroy();
    EXPECT_EQ(root.childCount(), 3u);
    EXPECT_TRUE(ref);
    rt.Frame();
    EXPECT_FALSE(ref);
    EXPECT_EQ(Names(root), (std::vector<std::string>{"a", "c"}));
}

TEST_F(TreeTest, DestroyCallsOnDestroyChildrenFirstFromTheEnd) {
    std::vector<std::string> journal;
    a.AddComponent<enginetest::Recorder>(&journal, "a");
    a.CreateChild("x").AddComponent<enginetest::Recorder>(&journal, "x");
    a.CreateChild("y").AddComponent<enginetest::Recorder>(&journal, "y");
    rt.Frame();
    journal.clear();
    // The journal is local and goes before the fixture's runtime, so the recorders must be
    // destroyed within the test. Destroying a takes x and y with it.
    a.Destroy();
    rt.Frame();
    std::erase_if(journal, [](const std::string& e) { return !e.ends_with("OnDestroy"); });
    EXPECT_EQ(journal, (std::vector<std::string>{"y:OnDestroy", "x:OnDestroy", "a:OnDestroy"}));
}

TEST_F(TreeTest, HitTestPrefersLaterSiblingsAndSkipsInactive) {
    for (auto* o : {&a, &b}) {
        o->SetSize({100, 100});
        o->AddComponent<engine::Image>();
    }
    // Now a covers x from -50 to 50 and b from -10 to 90. The point 30 lies in both and goes to b,
    // the later sibling, while -30 lies in a alone.
    b.SetLocalPosition({40, 0, 0});
    EXPECT_EQ(rt.HitTest({30, 0}), &b);
    EXPECT_EQ(rt.HitTest({-30, 0}), &a);
    b.SetActive(false);
    EXPECT_EQ(rt.HitTest({30, 0}), &a);
    EXPECT_EQ(rt.HitTest({500, 0}), nullptr);
}
