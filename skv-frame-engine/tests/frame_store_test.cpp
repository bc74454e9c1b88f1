/*
 * These tests check the store that holds frame records by name, and the questions answered by
 * walking parent links: whether a frame is shown, its alpha, its owner and its children. The store
 * and the shown memo keep earlier answers, so many tests ask, change something and ask again, to
 * catch an answer that outlived its data. Copying, assigning and moving a store get the same
 * treatment, because kept answers must then fit the records the store now holds.
 */
#include "skv/frame_engine/frame_store.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace skv {
namespace {

// Adds a record with the defaults and returns the stored one, so callers set further fields
// through the reference. Some tests hold several of these references while adding more, which
// needs existing records to stay where they are when another is inserted.
FrameRecord& add(FrameLayoutDag& store, const std::string& name, std::optional<std::string> parent,
                 FrameType type = FrameType::Frame) {
    return store.upsert(new_frame_record(name, type, std::move(parent)));
}

// Names are case-sensitive, and "B" (0x42) sorts before "a" (0x61), hence "Bab". Upserting an
// existing name replaces the record, so the count stays at three.
TEST(FrameStoreTest, LookupIsExactAndIterationIsInByteOrder) {
    FrameLayoutDag store;
    add(store, "b", std::nullopt);
    add(store, "B", std::nullopt);
    add(store, "a", std::nullopt);
    EXPECT_NE(store.find("B"), nullptr);
    EXPECT_EQ(store.find("A"), nullptr);
    std::string order;
    for (const auto& [name, record] : store.frames()) order += name;
    EXPECT_EQ(order, "Bab");

    FrameRecord replacement = new_frame_record("a", FrameType::Button, std::nullopt);
    store.upsert(replacement);
    EXPECT_EQ(store.frames().size(), 3u);
    EXPECT_EQ(store.find("a")->frame_type, FrameType::Button);
}

TEST(FrameStoreTest, CopiesAndMovesLookUpTheirOwnRecords) {
    FrameLayoutDag original;
    for (int i = 0; i < 200; ++i) add(original, fmt::format("F{}", i), std::nullopt);
    // Writing to the copy must leave the original at its default width of 0.
    FrameLayoutDag copy = original;
    copy.find("F7")->width = 5.0f;
    EXPECT_EQ(original.find("F7")->width, 0.0f);
    EXPECT_EQ(copy.find("F7")->width, 5.0f);

    FrameLayoutDag assigned;
    add(assigned, "Old", std::nullopt);
    // Assignment replaces the whole content: "Old" must go, along with any lookup entry for it.
    // The differing addresses further down show that the two stores do not share records.
    assigned = copy;
    EXPECT_EQ(assigned.find("Old"), nullptr);
    EXPECT_EQ(assigned.find("F7")->width, 5.0f);
    EXPECT_NE(assigned.find("F7"), copy.find("F7"));

    FrameLayoutDag moved = std::move(copy);
    EXPECT_EQ(moved.find("F7")->width, 5.0f);
    EXPECT_EQ(moved.find("F199")->name, "F199");
    EXPECT_EQ(moved.frames().size(), 200u);
    // Adding after the move shows that the new owner's lookup still accepts records as well as
    // finding the ones it took over.
    add(moved, "F200", std::nullopt);
    EXPECT_NE(moved.find("F200"), nullptr);
}

// A record's rarely present parts live on the heap: a copied store must
// hold its own, and a part assigned again keeps the value given.
TEST(FrameStoreTest, CopiedRecordsOwnTheirRarelyPresentParts) {
    FrameLayoutDag original;
    FrameRecord& text = add(original, "Text", std::nullopt, FrameType::FontString);
    text.text_style = TextStyle{};
    text.text_style->font_size = 14.0f;
    text.placement = BarPlacement{"Bar", 0.5f, false, false};
    FrameLayoutDag copy = original;
    // From here on only the copy is written. The parts it shares by value with the original are
    // changed, and the gradient is set where the original has none, so any shared heap part would
    // show up in `kept`.
    FrameRecord& copied = *copy.find("Text");
    copied.text_style->font_size = 20.0f;
    std::get<BarPlacement>(*copied.placement).fraction = 0.25f;
    copied.gradient = std::array<Color, 4>{};
    const FrameRecord& kept = *original.find("Text");
    EXPECT_EQ(kept.text_style->font_size, 14.0f);
    EXPECT_EQ(std::get<BarPlacement>(*kept.placement).fraction, 0.5f);
    EXPECT_FALSE(kept.gradient);
    // Placements compare by content: the fractions 0.5 and 0.25 make them differ.
    EXPECT_FALSE(kept.placement == copied.placement);

    // Assigning a filled optional must replace the value of 20 already there, and assigning an
    // empty one must clear the part. Neither may reach the original, which stays at 14.
    std::optional<TextStyle> larger = *kept.text_style;
    larger->font_size = 30.0f;
    copied.text_style = larger;
    EXPECT_EQ(copied.text_style->font_size, 30.0f);
    EXPECT_TRUE(copied.text_style == larger);
    copied.text_style = std::optional<TextStyle>();
    EXPECT_FALSE(copied.text_style);
    EXPECT_EQ(kept.text_style->font_size, 14.0f);
}

// A place remembers the number of the name asked there last: it must give
// way to another name at that place, to a record added after a miss, and
// to the numbers of the store it is asked of after a copy (which numbers
// in name order, unlike insertion) or an assignment from another store.
TEST(FrameStoreTest, IndexAtAPlaceAnswersTheNameAskedNow) {
    // Goes from name to number to record and returns the name found there. A stale number
    // therefore shows up as a wrong name, not just as a different integer.
    const auto name_at = [](FrameLayoutDag& store, std::string_view name, std::size_t place) -> std::string {
        const std::uint32_t index = store.index_of_at(name, place);
        return index == FrameLayoutDag::kNoFrame ? "none" : store.record_at(index).name;
    };
    FrameLayoutDag store;
    for (const char* name : {"c", "b", "a"}) add(store, name, std::nullopt);
    EXPECT_EQ(name_at(store, "a", 0), "a");
    EXPECT_EQ(name_at(store, "a", 0), "a");
    EXPECT_EQ(name_at(store, "b", 0), "b");
    EXPECT_EQ(name_at(store, "c", 3), "c");
    // This miss must not be remembered as an answer: the same name at the same place has to be
    // found once "d" is added.
    EXPECT_EQ(name_at(store, "d", 1), "none");
    add(store, "d", std::nullopt);
    EXPECT_EQ(name_at(store, "d", 1), "d");

    EXPECT_EQ(name_at(store, "b", 0), "b");
    FrameLayoutDag copy = store;
    EXPECT_EQ(name_at(copy, "b", 0), "b");
    // "c" was added first to the old store but is third in the copy's name order. Had place 3 kept
    // its number across the assignment, it would now read "a".
    store = copy;
    EXPECT_EQ(name_at(store, "c", 3), "c");
    EXPECT_EQ(name_at(store, "d", 1), "d");

    FrameLayoutDag other;
    for (const char* name : {"d", "a", "c", "b"}) add(other, name, std::nullopt);
    // The incoming store has yet another numbering: "b" was second in the old one and is the last
    // added here. A number kept at place 0 would read "a". The loop below also makes one place
    // serve four names in turn.
    store = std::move(other);
    for (const char* name : {"a", "b", "c", "d"}) EXPECT_EQ(name_at(store, name, 1), name);
    EXPECT_EQ(name_at(store, "b", 0), "b");
    EXPECT_EQ(name_at(store, "c", 3), "c");
}

// The order is kept between calls: it must follow records added later and
// belong to the store it was asked of after a copy, an assignment or a move.
TEST(FrameStoreTest, NameOrderNumbersEveryRecordInByteOrder) {
    // Turns the numbers back into names, so the check covers both the order and whether each
    // number belongs to the store asked.
    const auto names_in_order = [](const FrameLayoutDag& store) {
        std::string names;
        for (const std::uint32_t index : store.name_order()) names += store.record_at(index).name + " ";
        return names;
    };
    FrameLayoutDag store;
    add(store, "b", std::nullopt);
    add(store, "B", std::nullopt);
    EXPECT_EQ(names_in_order(store), "B b ");
    add(store, "a", std::nullopt);
    // Replacing "b" must not list it twice; only the new name "a" lengthens the order.
    store.upsert(new_frame_record("b", FrameType::Button, std::nullopt));
    EXPECT_EQ(names_in_order(store), "B a b ");

    // The original has already been asked, so an order may be kept when the copy is made. Adding
    // "C" must still put it between "B" and "a" in the copy.
    FrameLayoutDag copy = store;
    add(copy, "C", std::nullopt);
    EXPECT_EQ(names_in_order(copy), "B C a b ");
    FrameLayoutDag assigned;
    add(assigned, "z", std::nullopt);
    add(assigned, "y", std::nullopt);
    // Asking before the assignment gives this store an order of its own, which the assignment must
    // then discard.
    EXPECT_EQ(names_in_order(assigned), "y z ");
    assigned = store;
    EXPECT_EQ(names_in_order(assigned), "B a b ");
    FrameLayoutDag moved = std::move(copy);
    EXPECT_EQ(names_in_order(moved), "B C a b ");
    add(moved, "A", std::nullopt);
    EXPECT_EQ(names_in_order(moved), "A B C a b ");
}

// A frame is hidden if it or an ancestor is hidden, and the walk ends at UIParent, so the hidden
// "Above" has no effect. A missing parent ends the walk as shown, and a name that is not in the
// store counts as shown too.
TEST(FrameStoreTest, ShownFollowsTheParentChainUpToUIParent) {
    FrameLayoutDag store;
    add(store, "UIParent", "Above").shown = true;
    add(store, "Above", std::nullopt).shown = false;
    add(store, "Hidden", "UIParent").shown = false;
    add(store, "Child", "Hidden");
    add(store, "Orphan", "Missing");
    add(store, "Top", "UIParent");

    EXPECT_FALSE(frame_is_shown(store, "Child"));
    EXPECT_TRUE(frame_is_shown(store, "Orphan"));
    EXPECT_TRUE(frame_is_shown(store, "Top"));  // nothing above UIParent counts
    EXPECT_TRUE(frame_is_shown(store, "Nope"));

    ShownMemo memo;
    // One question also records the ancestors passed on the way: asking about Child leaves an
    // answer for Hidden, which siblings can then reuse.
    EXPECT_FALSE(frame_is_shown_memo(store, "Child", memo));
    EXPECT_FALSE(memo.at("Hidden"));
    EXPECT_FALSE(memo.at("Child"));
    EXPECT_TRUE(frame_is_shown_memo(store, "Top", memo));
    EXPECT_TRUE(memo.at("UIParent"));
    EXPECT_TRUE(frame_is_shown_memo(store, "Orphan", memo));
}

TEST(FrameStoreTest, ShownMemoAnswersForTheStoreItIsAskedAbout) {
    FrameLayoutDag first;
    add(first, "UIParent", std::nullopt);
    add(first, "F", "UIParent").shown = false;
    // Same names, opposite answers: F is hidden in the first store and shown in the second, so a
    // memo carried over between them would give itself away.
    FrameLayoutDag second = first;
    second.find("F")->shown = true;

    ShownMemo memo;
    EXPECT_FALSE(frame_is_shown_memo(first, "F", memo));
    // A name not asked about yet has no answer, which differs from an answer of false.
    EXPECT_FALSE(memo.find("Later").has_value());
    // A record added after the memo was started gets an answer of its own.
    add(first, "Later", "F");
    EXPECT_FALSE(frame_is_shown_memo(first, "Later", memo));
    EXPECT_FALSE(memo.at("Later"));
    EXPECT_TRUE(frame_is_shown_memo(first, "Ghost", memo));
    EXPECT_TRUE(memo.at("Ghost"));
    // Asked about another store, the memo starts over for that store.
    EXPECT_TRUE(frame_is_shown_memo(second, "F", memo));
    EXPECT_TRUE(memo.at("F"));
    // Starting over drops all answers from the first store, including the one for a name that was
    // in neither.
    EXPECT_FALSE(memo.find("Ghost").has_value());
}

TEST(FrameStoreTest, LongChainsAreJudgedAfterSixtyFourFrames) {
    // F0 -> F1 -> ... -> F69, with F69 hidden: the walk gives up before it.
    FrameLayoutDag store;
    for (int i = 0; i < 70; ++i) add(store, fmt::format("F{}", i), fmt::format("F{}", i + 1));
    store.find("F69")->shown = false;
    // From F0 the hidden F69 is the 70th frame of the walk, past the limit of 64, so F0 counts as
    // shown. From F10 it is the 60th and is still reached.
    EXPECT_TRUE(frame_is_shown(store, "F0"));
    EXPECT_FALSE(frame_is_shown(store, "F10"));

    ShownMemo memo;
    EXPECT_TRUE(frame_is_shown_memo(store, "F0", memo));

    // A parent cycle ends too.
    FrameLayoutDag cycle;
    add(cycle, "A", "B");
    add(cycle, "B", "A");
    // Both frames are shown and point at each other, so only a bound on the walk can end it.
    EXPECT_TRUE(frame_is_shown(cycle, "A"));
    ShownMemo cycle_memo;
    EXPECT_TRUE(frame_is_shown_memo(cycle, "A", cycle_memo));
}

TEST(FrameStoreTest, EffectiveAlphaClampsAndStopsWhereParentAlphaIsIgnored) {
    FrameLayoutDag empty;
    // An unknown name is fully opaque.
    EXPECT_EQ(effective_alpha(empty, "X"), 1.0f);

    FrameLayoutDag store;
    add(store, "UIParent", "Above").alpha = 0.5f;
    add(store, "Above", std::nullopt).alpha = 0.1f;
    add(store, "Parent", "UIParent").alpha = 2.0f;
    add(store, "Frame", "Parent").alpha = 0.5f;
    // Each alpha is clamped to the range 0 to 1 before multiplying: 0.5 * 1 (from 2.0) * 0.5 =
    // 0.25. Clamping only the product would give 0.5. The 0.1 above UIParent is not counted.
    EXPECT_FLOAT_EQ(effective_alpha(store, "Frame"), 0.25f);
    store.find("Frame")->ignore_parent_alpha = true;
    // With the flag set, only the frame's own 0.5 remains.
    EXPECT_FLOAT_EQ(effective_alpha(store, "Frame"), 0.5f);
    store.find("Parent")->alpha = -1.0f;
    EXPECT_FLOAT_EQ(effective_alpha(store, "Parent"), 0.0f);
}

// Textures and font strings belong to the frame they are parented to. A region whose parent does
// not exist is its own owner, and so is a real frame such as a Button, even when it has a parent.
TEST(FrameStoreTest, RegionsAreOwnedByTheirParentFrame) {
    FrameLayoutDag store;
    add(store, "Frame", std::nullopt);
    const FrameRecord& texture = add(store, "Tex", "Frame", FrameType::Texture);
    const FrameRecord& lost = add(store, "Lost", "Gone", FrameType::FontString);
    const FrameRecord& child = add(store, "Child", "Frame", FrameType::Button);
    EXPECT_EQ(owning_frame(store, texture).name, "Frame");
    EXPECT_EQ(owning_frame(store, lost).name, "Lost");
    EXPECT_EQ(owning_frame(store, child).name, "Child");
}

// Zed is added before Alpha, so the expected result shows sorting by name, not by insertion.
// Hidden children are left out.
TEST(FrameStoreTest, ChildrenListOnlyShownChildrenInNameOrder) {
    FrameLayoutDag store;
    add(store, "P", std::nullopt);
    add(store, "Zed", "P");
    add(store, "Alpha", "P");
    add(store, "Hidden", "P").shown = false;
    add(store, "Other", "Q");
    const auto children = frame_children(store, "P");
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->name, "Alpha");
    EXPECT_EQ(children[1]->name, "Zed");
}

// The inspector asks for a frame's children every drawn frame, and the
// store keeps the answer between questions: each change between two
// questions shows in the second.
TEST(FrameStoreTest, ChildrenFollowEveryChangeBetweenQuestions) {
    FrameLayoutDag store;
    add(store, "P", std::nullopt);
    add(store, "Q", std::nullopt);
    add(store, "B", "P");
    add(store, "C", "P");
    add(store, "Orphan", "Later");
    // Captures the store by reference, so each call sees the changes made by the cases before it.
    const auto names = [&](std::string_view parent) {
        std::string listed;
        for (const FrameRecord* child : frame_children(store, parent)) listed += child->name + " ";
        return listed;
    };
    struct Case {
        std::function<void()> change;
        const char* parent;
        const char* children;
    };
    // The cases build on one another, so their order matters. P starts with B and C, loses C to Q,
    // gains A and loses it again, which leaves only B for the check after the loop. Most changes
    // write through the pointer from find, without a call that tells the store what changed, yet
    // the next question must reflect them.
    const Case cases[] = {
        {[] {}, "P", "B C "},
        {[&] { store.find("B")->shown = false; }, "P", "C "},
        {[&] { store.find("B")->shown = true; }, "P", "B C "},
        {[&] { store.find("C")->parent = "Q"; }, "P", "B "},
        {[] {}, "Q", "C "},
        {[&] { add(store, "A", "P"); }, "P", "A B "},
        {[&] { store.find("A")->parent.reset(); }, "P", "B "},
        // A record named as a parent before it existed.
        {[&] { add(store, "Later", std::nullopt); }, "Later", "Orphan "},
        {[&] { store.find("Orphan")->parent = "Nowhere"; }, "Nowhere", "Orphan "},
        {[] {}, "Later", ""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        cases[i].change();
        EXPECT_EQ(names(cases[i].parent), cases[i].children) << "case " << i;
    }
    // A copy answers for its own records.
    FrameLayoutDag copy = store;
    // The copy is made after lists have been asked for. Hiding B in it must empty its own list for
    // P and leave the original's unchanged.
    copy.find("B")->shown = false;
    EXPECT_EQ(frame_children(copy, "P").size(), 0u);
    EXPECT_EQ(names("P"), "B ");
}

}  // namespace
}  // namespace skv
