// Pop-up menus of the window services: making and destroying menus, the layout and place
// of a shown menu and its sub-menus (edges of the screen included), owner-drawn items
// measured and drawn by the owner window (or plainly when it declines), the scripted
// answers of the headless screen, and the tracker's rules for the pointer, the buttons and
// the keys that every backend follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless.h"
#include "menu_tracker.h"
#include "pixel_test.h"
#include "windowing.h"

namespace {

using namespace orbitone::platform;
namespace hl = orbitone::platform::headless;
using orbitone::testing::saveTestImage;

// An owner window whose procedure notes the owner-drawn requests and the commands it gets.
struct OwnerLog {
    // Copies of each MeasureItem record as received, taken before the procedure writes its answer
    // into the record.
    std::vector<MeasureItemRecord> measured;
    std::vector<DrawItemRecord> drawn;
    // The device context's clip rectangle at each DrawItem, kept at the same index as the matching
    // entry of drawn.
    std::vector<std::optional<PixelRect>> clips;
    // When false, the procedure returns 0 to both requests without filling in a size or painting,
    // which is how the owner declines.
    bool answers = true;
    // Width and height written back when answering a MeasureItem; the owner-drawn test expects
    // these 70 by 21 pixels.
    PixelSize size{70, 21};
};
// The procedure is a free function with no per-window state, so the fixture points this at its log
// in SetUp and clears it in TearDown; while it is null, every message goes to the default
// procedure.
OwnerLog* ownerLog = nullptr;

std::intptr_t ownerProcedure(Window* window, Message message, std::uintptr_t first, std::intptr_t second) {
    if (ownerLog != nullptr && message == Message::MeasureItem) {
        // For both owner-drawn requests the second argument carries the address of the record,
        // which the procedure reads and, for MeasureItem, writes.
        auto& record = *reinterpret_cast<MeasureItemRecord*>(second);
        ownerLog->measured.push_back(record);
        if (!ownerLog->answers) return 0;
        record.itemWidth = ownerLog->size.width;
        record.itemHeight = ownerLog->size.height;
        return 1;
    }
    if (ownerLog != nullptr && message == Message::DrawItem) {
        auto& record = *reinterpret_cast<DrawItemRecord*>(second);
        ownerLog->drawn.push_back(record);
        // The clip is read before painting, so each clips entry reflects what the menu set up
        // rather than anything the owner changed.
        ownerLog->clips.push_back(record.dc->clipRect());
        if (!ownerLog->answers) return 0;
        // Fills the whole surface: the clip keeps it to the item.
        if (auto brush = Brush::create({BrushStyle::Solid, makePlatformColor(0, 160, 0)}))
            record.dc->fillRect({0, 0, 4000, 4000}, *brush);
        return 1;
    }
    // Every other message, including any not tied to owner-drawn items, gets the default handling.
    return defaultWindowProcedure(window, message, first, second);
}

class PopupMenus : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing the headless state first leaves shownMenus and the scripted choices empty for
        // each test.
        hl::reset();
        ownerLog = &log;
        // The owner uses ownerProcedure, so owner-drawn requests from any menu tracked for it land
        // in log.
        owner = hl::createHostWindow({"MenuOwner", "Owner", kStyleVisible, {100, 100, 400, 300}, nullptr, &ownerProcedure});
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override {
        // Also reaches menus already gone, either destroyed by the test or taken along with their
        // parent; destroyMenu then just returns false.
        for (Menu* m : made) destroyMenu(m);
        ownerLog = nullptr;
        hl::reset();
    }
    Menu* menu() {
        Menu* m = createPopupMenu();
        made.push_back(m);
        return m;
    }
    static MenuItem command(std::uint32_t id, std::string_view text, MenuItemFlags flags = 0) {
        // Fields in order: kind, flags, command id, text, sub-menu, and item data, which the owner
        // later receives as itemData.
        return {MenuItemKind::Command, flags, id, text, nullptr, 0};
    }
    static MenuItem separator() { return {MenuItemKind::Separator, 0, 0, "", nullptr, 0}; }
    static MenuItem sub(std::uint32_t id, std::string_view text, Menu* m) {
        return {MenuItemKind::SubMenu, 0, id, text, m, 0};
    }
    // "One", "Two", separator, "Grey" (greyed), "Title" (disabled), "More" -> {"Deep", "Deeper"}.
    Menu* sample() {
        // The inner menu is built first so it exists when it is attached. The Tracker tests rely
        // on the resulting indices: 0 One, 1 Two, 2 separator, 3 Grey, 4 Title, 5 More.
        Menu* inner = menu();
        EXPECT_TRUE(appendMenuItem(inner, command(10, "Deep")));
        EXPECT_TRUE(appendMenuItem(inner, command(11, "Deeper\tF2")));
        Menu* root = menu();
        EXPECT_TRUE(appendMenuItem(root, command(1, "One")));
        EXPECT_TRUE(appendMenuItem(root, command(2, "Two", kMenuChecked)));
        EXPECT_TRUE(appendMenuItem(root, separator()));
        EXPECT_TRUE(appendMenuItem(root, command(3, "Grey", kMenuGrayed)));
        EXPECT_TRUE(appendMenuItem(root, command(4, "Title", kMenuDisabled)));
        EXPECT_TRUE(appendMenuItem(root, sub(5, "More", inner)));
        return root;
    }
    std::optional<std::uint32_t> commandPosted() {
        MessageRecord m;
        // Removes at most one Command message from the owner's queue and returns nullopt if none
        // was posted. The command id travels in the low word of the first argument, with the high
        // word zero.
        if (!peekMessage(m, owner, MessageRange::only(Message::Command), PeekMode::Remove)) return std::nullopt;
        EXPECT_EQ(highWord(m.first), 0);
        return lowWord(m.first);
    }

    OwnerLog log;
    Window* owner = nullptr;
    std::vector<Menu*> made;
};

TEST_F(PopupMenus, MenusRefuseWhatTheyCannotHold) {
    Menu* a = menu();
    Menu* b = menu();
    Menu* c = menu();
    EXPECT_TRUE(isMenu(a));
    // Ids above kMaxMenuCommandId are refused; the limit itself is accepted on the next line.
    EXPECT_FALSE(appendMenuItem(a, command(kMaxMenuCommandId + 1, "too far")));
    EXPECT_TRUE(appendMenuItem(a, command(kMaxMenuCommandId, "last")));
    // A menu cannot contain itself, and a sub-menu item needs a menu to open.
    EXPECT_FALSE(appendMenuItem(a, sub(1, "self", a)));
    EXPECT_FALSE(appendMenuItem(a, sub(1, "none", nullptr)));
    EXPECT_TRUE(appendMenuItem(a, sub(1, "b", b)));
    // b already sits under a, and a menu may be attached in only one place.
    EXPECT_FALSE(appendMenuItem(c, sub(1, "b again", b)));  // already in a menu
    EXPECT_TRUE(appendMenuItem(b, sub(2, "c", c)));
    // c sits under b, which sits under a, so placing a under c would close a loop.
    EXPECT_FALSE(appendMenuItem(c, sub(3, "loop", a)));
    // Destroying a menu takes the sub-menus in it along.
    EXPECT_TRUE(destroyMenu(a));
    EXPECT_FALSE(isMenu(a));
    EXPECT_FALSE(isMenu(b));
    EXPECT_FALSE(isMenu(c));
    // A second destroy of a menu that is already gone reports failure.
    EXPECT_FALSE(destroyMenu(b));
    EXPECT_FALSE(appendMenuItem(a, command(1, "gone")));
    // A sub-menu destroyed first leaves its menu, whose item then opens nothing.
    Menu* d = menu();
    Menu* e = menu();
    ASSERT_TRUE(appendMenuItem(d, sub(7, "e", e)));
    EXPECT_TRUE(destroyMenu(e));
    // Scripts the headless screen to dismiss the next menu without a choice, so trackPopupMenu
    // returns false.
    hl::scriptMenuChoice(std::nullopt);
    EXPECT_FALSE(trackPopupMenu(d, {10, 10}, MenuButton::Left, owner));
    // The item for the destroyed e is still shown, but only one panel is recorded because nothing
    // opens beside it.
    EXPECT_EQ(hl::shownMenus().back().panels.size(), 1u);
    // Nothing to show without a live menu and owner.
    EXPECT_FALSE(trackPopupMenu(a, {10, 10}, MenuButton::Left, owner));
    EXPECT_FALSE(trackPopupMenu(d, {10, 10}, MenuButton::Left, nullptr));
    // Neither refused call is recorded as a showing; only the earlier one for d counts.
    EXPECT_EQ(hl::shownMenus().size(), 1u);
}

TEST_F(PopupMenus, AMenuIsLaidOutItemBelowItemAtThePointWithItsSubMenuBesideIt) {
    Menu* root = sample();
    // Id 11 lives in the sub-menu, so reaching it opens "More" and highlights the path, giving two
    // panels with item 5 lit.
    hl::scriptMenuChoice(11);
    EXPECT_TRUE(trackPopupMenu(root, {300, 200}, MenuButton::Left, owner));
    EXPECT_EQ(commandPosted(), 11u);
    const hl::ShownMenu& shown = hl::shownMenus().back();
    EXPECT_EQ(shown.chosen, 11u);
    ASSERT_EQ(shown.panels.size(), 2u);
    const hl::ShownMenuPanel& top = shown.panels[0];
    // With room on the default screen, the top-left corner sits exactly at the requested point.
    EXPECT_EQ(top.rect.left, 300);
    EXPECT_EQ(top.rect.top, 200);
    ASSERT_EQ(top.items.size(), 6u);
    // Stacked inside the frame, all as wide as the widest, separators thinner.
    std::int32_t y = top.rect.top + detail::kMenuBorder;
    for (const hl::ShownMenuItem& item : top.items) {
        SCOPED_TRACE(item.text);
        EXPECT_EQ(item.rect.top, y);
        EXPECT_EQ(item.rect.left, top.rect.left + detail::kMenuBorder);
        EXPECT_EQ(item.rect.right, top.rect.right - detail::kMenuBorder);
        y = item.rect.bottom;
    }
    EXPECT_EQ(top.items[2].rect.bottom - top.items[2].rect.top, detail::kMenuSeparatorHeight);
    EXPECT_GT(top.items[0].rect.bottom - top.items[0].rect.top, detail::kMenuSeparatorHeight);
    // The frame's bottom border follows the last item.
    EXPECT_EQ(top.rect.bottom, y + detail::kMenuBorder);
    EXPECT_TRUE(top.items[5].highlighted);
    // The sub-menu: level with its item, overlapping the menu by a little.
    const hl::ShownMenuPanel& inner = shown.panels[1];
    EXPECT_EQ(inner.rect.left, top.rect.right - detail::kSubMenuOverlap);
    // Placing the panel one border above the item's top puts the first sub-menu item level with
    // "More".
    EXPECT_EQ(inner.rect.top, top.items[5].rect.top - detail::kMenuBorder);
    EXPECT_EQ(inner.items[1].text, "Deeper\tF2");
    EXPECT_TRUE(inner.items[1].highlighted);
    // Pictures: the highlighted item in the highlight colour, a greyed item's text grey.
    ASSERT_TRUE(top.picture);
    const Surface picture = top.picture->surface();
    // Item rectangles are in screen coordinates while the picture starts at the panel's corner, so
    // the panel's origin is subtracted before indexing.
    const auto at = [&](const hl::ShownMenuItem& item, std::int32_t dx, std::int32_t dy) {
        return fromXrgb(picture.row32(item.rect.top - top.rect.top + dy)[item.rect.left - top.rect.left + dx]);
    };
    EXPECT_EQ(at(top.items[5], 2, 2), getSystemColor(SystemColor::Highlight));
    EXPECT_EQ(at(top.items[0], 2, 2), getSystemColor(SystemColor::Menu));
    EXPECT_EQ(fromXrgb(picture.row32(0)[0]), getSystemColor(SystemColor::MenuFrame));
    bool grey = false;
    // The text's exact position is not fixed, so every pixel of the greyed item is searched for
    // the GrayText colour.
    for (std::int32_t x = 0; x < top.items[3].rect.right - top.items[3].rect.left; ++x)
        for (std::int32_t dy = 0; dy < top.items[3].rect.bottom - top.items[3].rect.top; ++dy)
            grey = grey || at(top.items[3], x, dy) == getSystemColor(SystemColor::GrayText);
    EXPECT_TRUE(grey);
    EXPECT_FALSE(saveTestImage(picture, "-menu").empty());
    EXPECT_FALSE(saveTestImage(inner.picture->surface(), "-submenu").empty());
}

TEST_F(PopupMenus, MenusStayOnTheScreenFlippingWhereTheyWouldLeaveIt) {
    hl::setScreenSize({400, 300});
    Menu* root = sample();
    // Near the right edge: the menu moves left; the sub-menu opens on the left side.
    hl::scriptMenuChoice(10);
    // On a 400-wide screen a menu at x 390 would overflow, so it is shifted until its right edge
    // touches 400. The sub-menu then opens to the left, its right edge overlapping the menu's left
    // edge by kSubMenuOverlap.
    EXPECT_TRUE(trackPopupMenu(root, {390, 20}, MenuButton::Left, owner));
    const hl::ShownMenu& right = hl::shownMenus().back();
    EXPECT_EQ(right.panels[0].rect.right, 400);
    EXPECT_EQ(right.panels[1].rect.right, right.panels[0].rect.left + detail::kSubMenuOverlap);
    // Near the bottom: above the point.
    hl::scriptMenuChoice(std::nullopt);
    EXPECT_FALSE(trackPopupMenu(root, {10, 290}, MenuButton::Left, owner));
    const hl::ShownMenu& low = hl::shownMenus().back();
    // At y 290 the menu is placed above the point, its bottom at 290, while its left stays at the
    // point's 10.
    EXPECT_EQ(low.panels[0].rect.bottom, 290);
    EXPECT_EQ(low.panels[0].rect.left, 10);
    // A sub-menu that would leave the bottom moves up.
    hl::setScreenSize({400, 150});
    hl::scriptMenuChoice(10);
    EXPECT_TRUE(trackPopupMenu(root, {10, 10}, MenuButton::Left, owner));
    EXPECT_LE(hl::shownMenus().back().panels[1].rect.bottom, 150);
    EXPECT_GE(hl::shownMenus().back().panels[1].rect.top, 0);
}

TEST_F(PopupMenus, ColumnBreaksStartNewColumnsAsWideAsTheirWidestItem) {
    Menu* m = menu();
    for (std::uint32_t i = 0; i < 5; ++i)
        ASSERT_TRUE(appendMenuItem(m, command(i, i == 1 ? "A much wider item" : "x", i == 2 || i == 4 ? kMenuColumnBreak : 0)));
    hl::scriptMenuChoice(std::nullopt);
    (void)trackPopupMenu(m, {0, 0}, MenuButton::Left, owner);
    const auto& items = hl::shownMenus().back().panels[0].items;
    EXPECT_EQ(items[0].column, 0);
    EXPECT_EQ(items[2].column, 1);
    EXPECT_EQ(items[4].column, 2);
    // A column break restarts at the top, beside the right edge of the previous column.
    EXPECT_EQ(items[2].rect.top, items[0].rect.top);
    EXPECT_EQ(items[2].rect.left, items[1].rect.right);
    EXPECT_EQ(items[0].rect.right, items[1].rect.right);
    EXPECT_EQ(items[4].rect.left, items[3].rect.right);
}

TEST_F(PopupMenus, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwnerClippedToThemselves) {
    Menu* m = menu();
    // The last field, 0x70, is the item data the owner should see back in both requests.
    ASSERT_TRUE(appendMenuItem(m, {MenuItemKind::Command, kMenuOwnerDrawn | kMenuChecked, 7, "seven", nullptr, 0x70}));
    ASSERT_TRUE(appendMenuItem(m, {MenuItemKind::Command, kMenuOwnerDrawn | kMenuGrayed, 8, "eight", nullptr, 0x80}));
    ASSERT_TRUE(appendMenuItem(m, command(9, "plain")));
    hl::scriptMenuChoice(7);
    EXPECT_TRUE(trackPopupMenu(m, {50, 50}, MenuButton::Left, owner));
    // Only the two owner-drawn items are measured; the plain item is not sent to the owner.
    ASSERT_EQ(log.measured.size(), 2u);
    EXPECT_EQ(log.measured[0].controlType, OwnerDrawType::Menu);
    EXPECT_EQ(log.measured[0].itemId, 7u);
    EXPECT_EQ(log.measured[1].itemData, 0x80u);
    const hl::ShownMenuPanel& panel = hl::shownMenus().back().panels[0];
    // The height is the owner's 21; the width may exceed its 70, for instance when other items are
    // wider.
    EXPECT_EQ(panel.items[0].rect.bottom - panel.items[0].rect.top, 21);
    EXPECT_GE(panel.items[0].rect.right - panel.items[0].rect.left, 70);
    // Drawn at the first showing and again when the choice highlighted the first item.
    ASSERT_GE(log.drawn.size(), 4u);
    const DrawItemRecord& first = log.drawn[0];
    EXPECT_EQ(first.itemId, 7u);
    EXPECT_EQ(first.itemData, 0x70u);
    EXPECT_EQ(first.itemState, kItemChecked);
    // A greyed owner-drawn item reaches the owner with the disabled state.
    EXPECT_EQ(log.drawn[1].itemState, kItemDisabled);
    EXPECT_EQ(log.drawn[2].itemState, kItemChecked | kItemSelected);
    // The clip equals the item rectangle, which keeps the owner's 4000 by 4000 fill inside the
    // item.
    EXPECT_EQ(log.clips[0], first.itemRect);
    // The owner's green stays inside its items; the plain item is the menu's own.
    const Surface picture = panel.picture->surface();
    // Only left and top are used, as offsets into the picture.
    const PixelRect plain{panel.items[2].rect.left - panel.rect.left, panel.items[2].rect.top - panel.rect.top, 0, 0};
    EXPECT_EQ(fromXrgb(picture.row32(plain.top + 1)[plain.left + 1]), getSystemColor(SystemColor::Menu));
    // The DrawItem rectangle indexes the panel picture directly, so it is relative to the panel,
    // unlike the screen rectangles of the shown items.
    EXPECT_EQ(fromXrgb(picture.row32(first.itemRect.top)[first.itemRect.left]), makePlatformColor(0, 160, 0));
    EXPECT_EQ(fromXrgb(picture.row32(0)[0]), getSystemColor(SystemColor::MenuFrame));
}

TEST_F(PopupMenus, ItemsTheOwnerDeclinesAreMeasuredAndDrawnAsPlainOnes) {
    log.answers = false;
    Menu* drawnByOwner = menu();
    Menu* plain = menu();
    ASSERT_TRUE(appendMenuItem(drawnByOwner, {MenuItemKind::Command, kMenuOwnerDrawn, 1, "Same", nullptr, 1}));
    ASSERT_TRUE(appendMenuItem(plain, command(1, "Same")));
    hl::scriptMenuChoice(std::nullopt);
    // One scripted dismissal for each of the two tracks below.
    hl::scriptMenuChoice(std::nullopt);
    (void)trackPopupMenu(drawnByOwner, {0, 0}, MenuButton::Left, owner);
    (void)trackPopupMenu(plain, {0, 0}, MenuButton::Left, owner);
    // The owner is still asked to draw even though it declines.
    EXPECT_FALSE(log.drawn.empty());
    const auto& shown = hl::shownMenus();
    // Equal rectangles and identical pixels show that a declined item is measured and drawn
    // exactly like its plain twin.
    EXPECT_EQ(shown[0].panels[0].rect, shown[1].panels[0].rect);
    EXPECT_TRUE(orbitone::testing::surfacesEqual(shown[0].panels[0].picture->surface(),
                                                 shown[1].panels[0].picture->surface()));
}

TEST_F(PopupMenus, AnOwnerThatGoesWhileTheMenuIsOpenGetsNoCommand) {
    Menu* root = sample();
    // Runs once the menu is open, so the owner disappears mid-tracking; the scripted choice of 1
    // is then dropped and trackPopupMenu returns false.
    hl::onNextMenuOpen([this] { destroyWindow(owner); });
    hl::scriptMenuChoice(1);
    EXPECT_FALSE(trackPopupMenu(root, {0, 0}, MenuButton::Left, owner));
    EXPECT_FALSE(hl::shownMenus().back().chosen);
    // One menu at a time: a menu opened from inside another is refused.
    Window* second = hl::createHostWindow({"MenuOwner", "Owner", kStyleVisible, {0, 0, 10, 10}, nullptr, nullptr});
    bool nested = true;
    // The nested attempt runs inside the outer menu's open hook; the outer call still succeeds
    // while the nested one is refused.
    hl::onNextMenuOpen([&] { nested = trackPopupMenu(root, {0, 0}, MenuButton::Left, second); });
    hl::scriptMenuChoice(1);
    EXPECT_TRUE(trackPopupMenu(root, {0, 0}, MenuButton::Left, second));
    EXPECT_FALSE(nested);
}

// ---------------------------------------------------------------------------------
// The tracker's rules, as every backend feeds it

class Tracker : public PopupMenus {
protected:
    void SetUp() override {
        PopupMenus::SetUp();
        root = sample();
        // Drives the tracker directly on a 1920 by 1080 screen, feeding it events as a backend
        // would. open() and then render() run before any event, the same order the empty-menu test
        // uses.
        tracker = std::make_unique<detail::MenuTracker>(root, PixelPoint{100, 100}, MenuButton::Left,
                                                        owner, PixelRect{0, 0, 1920, 1080});
        tracker->open();
        tracker->render();
    }
    PixelPoint middleOf(std::size_t panel, std::size_t item) {
        const detail::MenuPanel& p = tracker->panels()[panel];
        // Item rectangles are relative to their panel, so the panel's screen corner is added. With
        // a hypothetical rectangle spanning 2 to 72 in a panel at left 100, x is 100 + 74 / 2 =
        // 137.
        const PixelRect& r = p.itemRects[item];
        return {p.screenRect.left + (r.left + r.right) / 2, p.screenRect.top + (r.top + r.bottom) / 2};
    }
    // Index of the highlighted item in that panel, or -1 when none is highlighted.
    std::int32_t hot(std::size_t panel) { return tracker->panels()[panel].hot; }

    Menu* root = nullptr;
    std::unique_ptr<detail::MenuTracker> tracker;
};

TEST_F(Tracker, TheReleaseOfTheOpeningClickChoosesNothingAClickAfterAMoveDoes) {
    // Starting over item 0 highlights it at once, with no move.
    tracker->pointerStartsAt(middleOf(0, 0));
    EXPECT_EQ(hot(0), 0);
    // With no move since opening, this release is taken as the end of the opening click.
    tracker->buttonReleased(0, middleOf(0, 0));  // the click that opened it
    EXPECT_FALSE(tracker->done());
    tracker->pointerMoved(middleOf(0, 1));
    EXPECT_EQ(hot(0), 1);
    // A press followed by a release over item 1 ("Two") chooses its id, 2.
    tracker->buttonPressed(0, middleOf(0, 1));
    tracker->buttonReleased(0, middleOf(0, 1));
    EXPECT_TRUE(tracker->done());
    EXPECT_EQ(tracker->choice(), 2u);
}

TEST_F(Tracker, ReleasesOverWhatCannotBeChosenOrWithTheWrongButtonChooseNothing) {
    // The point 0,0 is off the menu, which opens at 100,100, so the pointer starts outside any
    // item.
    tracker->pointerMoved({0, 0});
    // None of these can end the menu: the separator, the greyed item, the disabled title, and the
    // sub-menu item, which opens its menu instead.
    for (std::size_t item : {2u, 3u, 4u, 5u}) {  // separator, greyed, title, sub-menu
        SCOPED_TRACE(item);
        tracker->pointerMoved(middleOf(0, item));
        tracker->buttonReleased(0, middleOf(0, item));
        EXPECT_FALSE(tracker->done());
    }
    // The left-button menu ignores the right button; the middle one never selects.
    tracker->pointerMoved(middleOf(0, 0));
    // The right button is 2 and the middle button is 1.
    tracker->buttonReleased(2, middleOf(0, 0));
    tracker->buttonReleased(1, middleOf(0, 0));
    EXPECT_FALSE(tracker->done());
    tracker->buttonReleased(0, middleOf(0, 0));
    EXPECT_EQ(tracker->choice(), 1u);
    // A right-button menu takes either.
    detail::MenuTracker right(root, {100, 100}, MenuButton::Right, owner, {0, 0, 1920, 1080});
    right.open();
    right.pointerMoved({0, 0});
    // Ten pixels right and five down from the panel's corner lands inside the first item, id 1.
    right.pointerMoved({right.panels()[0].screenRect.left + 10, right.panels()[0].screenRect.top + 5});
    right.buttonReleased(2, {right.panels()[0].screenRect.left + 10, right.panels()[0].screenRect.top + 5});
    EXPECT_EQ(right.choice(), 1u);
}

TEST_F(Tracker, PointingAtASubMenuItemOpensItAndMovingAwayClosesIt) {
    // Pointing alone, with no click, opens the sub-menu.
    tracker->pointerMoved(middleOf(0, 5));
    ASSERT_EQ(tracker->panels().size(), 2u);
    tracker->pointerMoved(middleOf(1, 0));
    EXPECT_EQ(hot(1), 0);
    EXPECT_EQ(hot(0), 5);  // its item stays highlighted
    // Off every menu: the innermost highlights nothing, the sub-menu stays.
    tracker->pointerMoved({5, 5});
    EXPECT_EQ(hot(1), -1);
    EXPECT_EQ(tracker->panels().size(), 2u);
    // Another item of the menu closes it.
    tracker->pointerMoved(middleOf(0, 1));
    EXPECT_EQ(tracker->panels().size(), 1u);
    // Into the sub-menu and a click there.
    tracker->pointerMoved(middleOf(0, 5));
    tracker->pointerMoved(middleOf(1, 1));
    tracker->buttonPressed(0, middleOf(1, 1));
    tracker->buttonReleased(0, middleOf(1, 1));
    EXPECT_EQ(tracker->choice(), 11u);
}

TEST_F(Tracker, APressOutsideEveryMenuDismissesIt) {
    tracker->pointerMoved(middleOf(0, 5));
    // The press lands outside both the open sub-menu and the top menu, which ends tracking with no
    // choice.
    tracker->buttonPressed(0, {5, 5});
    EXPECT_TRUE(tracker->done());
    EXPECT_FALSE(tracker->choice());
}

TEST_F(Tracker, TheKeysWalkTheItemsOpenAndCloseSubMenusAndChoose) {
    // Down skips the separator and the items that cannot be chosen, and wraps.
    std::vector<std::int32_t> walk;
    for (int i = 0; i < 4; ++i) {
        tracker->keyPressed(KeyCode::Down);
        walk.push_back(hot(0));
    }
    // With nothing highlighted, Down goes to 0, then 1, then skips the separator, greyed and
    // disabled items to reach 5, then wraps back to 0.
    EXPECT_EQ(walk, (std::vector<std::int32_t>{0, 1, 5, 0}));
    tracker->keyPressed(KeyCode::Up);
    // From item 0, Up wraps back to the last choosable item, 5.
    EXPECT_EQ(hot(0), 5);
    // Right opens the sub-menu on its first item; Left closes it again.
    tracker->keyPressed(KeyCode::Right);
    ASSERT_EQ(tracker->panels().size(), 2u);
    EXPECT_EQ(hot(1), 0);
    tracker->keyPressed(KeyCode::Left);
    EXPECT_EQ(tracker->panels().size(), 1u);
    EXPECT_EQ(hot(0), 5);
    // Return on a sub-menu item opens it; Escape closes only the sub-menu.
    tracker->keyPressed(KeyCode::Return);
    ASSERT_EQ(tracker->panels().size(), 2u);
    // Escape closes just one level while a sub-menu is open.
    tracker->keyPressed(KeyCode::Escape);
    EXPECT_EQ(tracker->panels().size(), 1u);
    EXPECT_FALSE(tracker->done());
    tracker->keyPressed(KeyCode::Right);
    tracker->keyPressed(KeyCode::Down);
    // Right opens the sub-menu on "Deep", Down moves to "Deeper", and Return chooses its id, 11.
    tracker->keyPressed(KeyCode::Return);
    EXPECT_EQ(tracker->choice(), 11u);
}

TEST_F(Tracker, EscapeAtTheTopDismissesAndNothingMovesAfterTheEnd) {
    tracker->keyPressed(KeyCode::Down);
    // With no sub-menu open, Escape ends tracking with no choice.
    tracker->keyPressed(KeyCode::Escape);
    EXPECT_TRUE(tracker->done());
    EXPECT_FALSE(tracker->choice());
    // Once tracking has ended, neither a key nor a release can produce a choice.
    tracker->keyPressed(KeyCode::Return);
    tracker->buttonReleased(0, middleOf(0, 0));
    EXPECT_FALSE(tracker->choice());
}

TEST_F(Tracker, AnEmptyMenuOnlyWaitsToBeDismissed) {
    Menu* empty = menu();
    detail::MenuTracker t(empty, {10, 10}, MenuButton::Left, owner, {0, 0, 100, 100});
    t.open();
    t.render();
    // With no items the panel is only its two borders wide.
    EXPECT_EQ(t.panels()[0].screenRect.width(), 2 * detail::kMenuBorder);
    // None of the navigation keys has an item to act on, so none of them ends tracking.
    for (KeyCode k : {KeyCode::Down, KeyCode::Up, KeyCode::Right, KeyCode::Left, KeyCode::Return}) t.keyPressed(k);
    t.pointerMoved({11, 11});
    EXPECT_FALSE(t.done());
    t.keyPressed(KeyCode::Escape);
    EXPECT_TRUE(t.done());
}

}  // namespace
