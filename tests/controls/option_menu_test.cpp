// The option menu: its entries (markers, numbering, insertion, removal, the limit), the
// current entry and its counting, checks; the pop-up it opens on the headless screen (where
// it opens, the ids of its items depth first, sub-menus, checks, column breaks, owner-drawn
// items through the frame) and what a choice, or none, delivers; and the default item
// renderer's pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "control_fixture.h"
#include "drawing_fixture.h"
#include "option_menu.h"

namespace {

using namespace orbitone;
using namespace orbitone::testing;
namespace pf = orbitone::platform;
namespace hl = orbitone::platform::headless;

std::string textOf(COptionMenu& menu, std::int32_t index) {
    char text[kDisplayTextSize] = {};
    if (!menu.getItemText(index, text)) return "<none>";
    return text;
}
// Collects the text of every entry from 0 up to getEntryCount() - 1, in order, so one comparison
// shows the whole list after insertions and removals.
std::vector<std::string> textsOf(COptionMenu& menu) {
    std::vector<std::string> texts;
    for (std::int32_t i = 0; i < menu.getEntryCount(); ++i) texts.push_back(textOf(menu, i));
    return texts;
}

// With no entries the current index is -1. Inserting before the current entry shifts it: B sits at
// 1, X goes in at 1, and B, its check and the current index all move to 2.
TEST(OptionMenuEntries, InsertionMovesTheTextsAfterItAndTheCurrentIndex) {
    COptionMenu menu({0, 0, 60, 16}, nullptr, 0, nullptr, nullptr, 0);
    EXPECT_EQ(menu.getCurrentIndex(), -1);
    EXPECT_TRUE(menu.appendItem("A"));
    EXPECT_EQ(menu.getCurrentIndex(), 0);  // the first entry becomes the current one
    EXPECT_TRUE(menu.appendItem("B"));
    EXPECT_TRUE(menu.appendItem("C"));
    // A true second argument means the index counts every entry. The steps after this one depend
    // on B being current, hence the ASSERT.
    ASSERT_TRUE(menu.setSelectedIndex(1, true));
    menu.markItem(1, true);  // B checked
    EXPECT_TRUE(menu.appendItem("X", 1));
    EXPECT_EQ(textsOf(menu), (std::vector<std::string>{"A", "X", "B", "C"}));
    EXPECT_EQ(menu.getCurrentIndex(), 2);  // still B
    EXPECT_TRUE(menu.isEntryChecked(2));   // the check stays with its entry
    EXPECT_FALSE(menu.isEntryChecked(1));
    // Before the current one's place moves it; after it does not; past the end appends.
    EXPECT_TRUE(menu.appendItem("Y", 2));
    // Y goes in at 2, where B was, so B moves from 2 to 3.
    EXPECT_EQ(menu.getCurrentIndex(), 3);
    // Z goes in at 4, after B at 3, so the current index stays at 3.
    EXPECT_TRUE(menu.appendItem("Z", 4));
    EXPECT_EQ(menu.getCurrentIndex(), 3);
    // Six entries exist, so 99 is past the end and W becomes the seventh entry.
    EXPECT_TRUE(menu.appendItem("W", 99));
    EXPECT_EQ(textsOf(menu), (std::vector<std::string>{"A", "X", "Y", "B", "Z", "C", "W"}));
    // A null text is an empty entry; a long one is cut to 255 characters.
    EXPECT_TRUE(menu.appendItem(nullptr));
    // Seven entries came before it, so the null-text entry is index 7.
    EXPECT_EQ(textOf(menu, 7), "");
    // A 400-character text checks the cut. The test expects exactly the first 255 characters to
    // survive.
    const std::string longText(400, 'q');
    EXPECT_TRUE(menu.appendItem(longText.c_str()));
    EXPECT_EQ(textOf(menu, 8), std::string(255, 'q'));
}

// Start: A B C D, with C (2) current and D (3) checked. Removing B shifts both down by one: C
// becomes current at 1 and D's check moves to 2.
TEST(OptionMenuEntries, RemovalMovesTextsChecksAndTheCurrentIndexDown) {
    COptionMenu menu({0, 0, 60, 16}, nullptr, 0, nullptr, nullptr, 0);
    for (const char* t : {"A", "B", "C", "D"}) menu.appendItem(t);
    menu.setSelectedIndex(2, true);
    menu.markItem(3, true);
    EXPECT_TRUE(menu.removeItem(1));
    EXPECT_EQ(textsOf(menu), (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_EQ(menu.getCurrentIndex(), 1);
    EXPECT_TRUE(menu.isEntryChecked(2));
    // After the removal only indices 0 to 2 exist, so 3 is refused; so is -1.
    EXPECT_FALSE(menu.removeItem(3));
    EXPECT_FALSE(menu.removeItem(-1));
    // getIndexOf needs an exact, case-sensitive match. "d" and a null text both give -1.
    EXPECT_EQ(menu.getIndexOf("D"), 2);
    EXPECT_EQ(menu.getIndexOf("d"), -1);
    EXPECT_EQ(menu.getIndexOf(nullptr), -1);
    while (menu.getEntryCount() > 0) EXPECT_TRUE(menu.removeItem(0));
    EXPECT_EQ(menu.getCurrentIndex(), -1);
    EXPECT_EQ(menu.getSelectedIndex(nullptr, true), -1);
    menu.appendItem("again");
    EXPECT_TRUE(menu.removeAllEntries());
    EXPECT_EQ(menu.getEntryCount(), 0);
    EXPECT_EQ(menu.getCurrentIndex(), -1);
}

// Once kMaxOptionMenuEntries entries are held, nothing more goes in: not an append, not an
// insertion at 0, and not a sub-menu.
TEST(OptionMenuEntries, HoldAtMost1024Entries) {
    COptionMenu menu({0, 0, 60, 16}, nullptr, 0, nullptr, nullptr, 0);
    for (int i = 0; i < kMaxOptionMenuEntries; ++i) ASSERT_TRUE(menu.appendItem("x")) << i;
    EXPECT_FALSE(menu.appendItem("one too many"));
    EXPECT_FALSE(menu.appendItem("nor here", 0));
    auto* sub = new COptionMenu({0, 0, 60, 16}, nullptr, 0, nullptr, nullptr, 0);
    EXPECT_FALSE(menu.addSubMenu(sub, "sub"));
    // The refused sub-menu still has only the reference the test created, so the release below is
    // its last.
    EXPECT_EQ(sub->getReferenceCount(), 1);
    sub->release();
    EXPECT_EQ(menu.getEntryCount(), kMaxOptionMenuEntries);
}

// The prefix width counts the digits plus the trailing space. Width 3 gives two digits,
// zero-padded, as in "01 Saw". Widths 1 and 0 add no number. The place is 1-based and counts the
// separator: "More" is the third entry, so it gets 3 after its "-M" marker.
TEST(OptionMenuEntries, NumberingPrefixesTheLabelWithItsPlaceWhenAdded) {
    struct Case {
        std::int32_t width;
        const char* first;
        const char* sub;
    };
    for (const Case c : {Case{2, "1 Saw", "-M3 More"}, Case{3, "01 Saw", "-M03 More"}, Case{4, "001 Saw", "-M003 More"},
                         Case{1, "Saw", "-MMore"}, Case{0, "Saw", "-MMore"}}) {
        SCOPED_TRACE(c.width);
        // Each case builds a fresh menu, so numbers start again from 1.
        COptionMenu menu({0, 0, 60, 16}, nullptr, 0, nullptr, nullptr, 0);
        menu.setPrefixWidth(c.width);
        menu.appendItem("Saw");
        menu.appendItem("-");  // markers are kept as they are
        auto* sub = new COptionMenu({0, 0, 60, 16}, nullptr, 0, nullptr, nullptr, 0);
        EXPECT_TRUE(menu.addSubMenu(sub, "More"));
        sub->release();
        EXPECT_EQ(textOf(menu, 0), c.first);
        EXPECT_EQ(textOf(menu, 1), "-");
        EXPECT_EQ(textOf(menu, 2), c.sub);
        // Later insertions do not renumber.
        menu.appendItem("Sine", 0);
        // Sine went in at 0 and Saw moved to 1, but Saw keeps the text it was numbered with.
        EXPECT_EQ(textOf(menu, 1), c.first);
    }
}

// Layout: title "-TWaves" (0), A (1), separator (2), B (3), greyed C (4), D (5). Counting only
// choosable entries gives A=0, B=1, C=2, D=3. So relative 1 is absolute 3, and relative 2 is the
// greyed C at 4.
TEST(OptionMenuEntries, TheSelectedIndexCountsOnlyEntriesThatAreNeitherSeparatorsNorTitles) {
    COptionMenu menu({0, 0, 60, 16}, nullptr, 0, nullptr, nullptr, 0);
    for (const char* t : {"-TWaves", "A", "-", "B", "-GC", "D"}) menu.appendItem(t);
    EXPECT_TRUE(menu.setSelectedIndex(1, false));
    EXPECT_EQ(menu.getCurrentIndex(), 3);  // B
    char text[kDisplayTextSize];
    // With false, the index returned is the relative one, and the label is copied without its
    // marker.
    EXPECT_EQ(menu.getSelectedIndex(text, false), 1);
    EXPECT_STREQ(text, "B");
    EXPECT_EQ(menu.getSelectedIndex(nullptr, true), 3);
    EXPECT_TRUE(menu.setSelectedIndex(2, false));  // the greyed entry counts
    EXPECT_EQ(menu.getCurrentIndex(), 4);
    // Only four entries are choosable, 0 to 3, so relative 4 is out of range.
    EXPECT_FALSE(menu.setSelectedIndex(4, false));
    EXPECT_FALSE(menu.setSelectedIndex(-1, false));
    // Absolute indices: a separator is refused, a title is not.
    EXPECT_FALSE(menu.setSelectedIndex(2, true));
    EXPECT_TRUE(menu.setSelectedIndex(0, true));
    // With the title current, the relative index the test expects is 0.
    EXPECT_EQ(menu.getSelectedIndex(nullptr, false), 0);
    // Absolute indices run 0 to 5, so 6 is past the end.
    EXPECT_FALSE(menu.setSelectedIndex(6, true));
    // A, separator, B: the second choosable entry is B.
    COptionMenu small({0, 0, 60, 16}, nullptr, 0, nullptr, nullptr, 0);
    for (const char* t : {"A", "-", "B"}) small.appendItem(t);
    EXPECT_TRUE(small.setSelectedIndex(1, false));
    EXPECT_EQ(small.getCurrentIndex(), 2);
}

// With styleMultipleCheck, setValue picks the entry at the value's integer part and toggles that
// entry's check. getValue returns the value exactly as it was given: 2.9 selects entry 2 and reads
// back as 2.9.
TEST(OptionMenuEntries, SetValueTakesOnlyAValueThatNamesAnEntry) {
    COptionMenu menu({0, 0, 60, 16}, nullptr, 0, nullptr, nullptr, styleMultipleCheck);
    for (const char* t : {"A", "B", "C"}) menu.appendItem(t);
    menu.setValue(2.0f);
    EXPECT_EQ(menu.getCurrentIndex(), 2);
    EXPECT_EQ(menu.getValue(), 2.0f);
    EXPECT_TRUE(menu.isEntryChecked(2));  // toggled with styleMultipleCheck
    menu.setValue(2.9f);
    EXPECT_FALSE(menu.isEntryChecked(2));
    EXPECT_EQ(menu.getValue(), 2.9f);
    // Values that name no entry change nothing: 7 and 3 (only 0 to 2 exist), negatives, NaN,
    // infinity and 3e9, which is past the int32 range.
    for (const float odd : {7.0f, 3.0f, -1.0f, -7.0f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(), 3e9f}) {
        SCOPED_TRACE(odd);
        menu.setValue(odd);
        EXPECT_EQ(menu.getCurrentIndex(), 2);
        EXPECT_EQ(menu.getValue(), 2.9f);
    }
    // Checks by hand.
    EXPECT_TRUE(menu.markItem(0, true));
    // markOnlyItem clears every other check, so the check on 0 goes.
    EXPECT_TRUE(menu.markOnlyItem(1));
    EXPECT_FALSE(menu.isEntryChecked(0));
    EXPECT_TRUE(menu.isEntryChecked(1));
    // An index with no entry returns false and leaves the existing check on 1 in place.
    EXPECT_FALSE(menu.markOnlyItem(5));
    EXPECT_TRUE(menu.isEntryChecked(1));
    EXPECT_FALSE(menu.isEntryChecked(9));
}

// Refused: adding a menu to itself, a null sub-menu, and a null title. Each accepted sub-menu
// gains a reference, so middle counts 2: the test's own and top's.
TEST(OptionMenuEntries, AMenuCannotHoldItselfAndSubMenusAreHeldUntilTheirEntryGoes) {
    auto* top = new COptionMenu({0, 0, 60, 16}, nullptr, 0, nullptr, nullptr, 0);
    auto* middle = new COptionMenu({0, 0, 60, 16}, nullptr, 0, nullptr, nullptr, 0);
    auto* inner = new COptionMenu({0, 0, 60, 16}, nullptr, 0, nullptr, nullptr, 0);
    EXPECT_FALSE(top->addSubMenu(top, "self"));
    EXPECT_FALSE(top->addSubMenu(nullptr, "none"));
    EXPECT_FALSE(top->addSubMenu(middle, nullptr));
    EXPECT_TRUE(top->addSubMenu(middle, "middle"));
    EXPECT_TRUE(middle->addSubMenu(inner, "inner"));
    // inner is inside middle, which is inside top. Adding top to inner would close the loop top →
    // middle → inner → top, so it is refused.
    EXPECT_FALSE(inner->addSubMenu(top, "round"));  // a loop through two menus
    EXPECT_EQ(top->getSubMenuCount(), 1);
    EXPECT_EQ(middle->getReferenceCount(), 2);
    EXPECT_EQ(top->getSubMenuOf(0), middle);
    // Removing the sub-menu's entry drops top's reference, bringing middle back to 1.
    EXPECT_TRUE(top->removeItem(0));
    EXPECT_EQ(middle->getReferenceCount(), 1);
    EXPECT_EQ(top->getSubMenuCount(), 0);
    top->release();
    middle->release();  // and inner with it
    inner->release();
}

// Names match along the class chain, including CParamDisplay, and the match is case-sensitive.
TEST(OptionMenuEntries, AnswersToItsNames) {
    COptionMenu menu({0, 0, 60, 16}, nullptr, 0, nullptr, nullptr, 0);
    for (const char* name : {"COptionMenu", "CParamDisplay", "CControl", "CView"}) EXPECT_TRUE(menu.isOfKind(name));
    EXPECT_FALSE(menu.isOfKind("CTextEdit"));
    EXPECT_FALSE(menu.isOfKind("coptionmenu"));
}

// ---------------------------------------------------------------------------------
// Drawing

TEST(OptionMenuDrawing, ShowsTheCurrentEntrysLabelWithoutNumberOrMarker) {
    // Each shown as a display with the label alone would show it.
    struct Case {
        std::int32_t prefix;
        const char* entry;
        const char* shown;
    };
    // Each case paints the menu with its entry and a second menu holding only the expected label,
    // then compares the two windows pixel by pixel. For example, prefix 3 stores "01 Saw" but
    // shows "Saw", and "-GGrey" shows "Grey".
    for (const Case c : {Case{3, "Saw", "Saw"}, Case{2, "Sine", "Sine"}, Case{0, "-GGrey", "Grey"}, Case{0, "-TTitle", "Title"}}) {
        SCOPED_TRACE(c.entry);
        COptionMenu menu({1, 1, 60, 17}, nullptr, 0, nullptr, nullptr, 0);
        menu.setPrefixWidth(c.prefix);
        menu.appendItem(c.entry);
        COptionMenu plain({1, 1, 60, 17}, nullptr, 0, nullptr, nullptr, 0);
        plain.appendItem(c.shown);
        WindowScene actual(62, 19), expected(62, 19);
        menu.paint(actual.context.get());
        plain.paint(expected.context.get());
        EXPECT_TRUE(surfacesEqual(actual.window.surface(), expected.window.surface()));
        // Painting clears the pending redraw.
        EXPECT_FALSE(menu.needsRedraw());
    }
    // No current entry: only the box.
    COptionMenu empty({1, 1, 60, 17}, nullptr, 0, nullptr, nullptr, 0);
    // With no current entry, the reference picture is a plain display with styleHideText: the box
    // alone.
    CParamDisplay box({1, 1, 60, 17}, nullptr, styleHideText);
    WindowScene actual(62, 19), expected(62, 19);
    empty.paint(actual.context.get());
    box.paint(expected.context.get());
    EXPECT_TRUE(surfacesEqual(actual.window.surface(), expected.window.surface()));
}

// The default renderer's items: 100 x 18 at (10, 5), drawn with a context on a white window.
class ItemRenderer : public ::testing::Test {
protected:
    // The rectangle runs left 10, top 5, right 110, bottom 23, which is 100 × 18.
    static constexpr Rect kItem{10, 5, 110, 23};
    // Each test gets a fresh renderer with one reference, which TearDown releases.
    void SetUp() override { renderer = new CMenuItemRenderer; }
    void TearDown() override { renderer->release(); }
    // Converts a renderer colour so it can be compared with window pixels.
    pf::PlatformColor c(Color color) const { return toPlatformColor(color); }
    CMenuItemRenderer* renderer = nullptr;
};

TEST_F(ItemRenderer, TakesItsColoursFromTheSystemAndMeasuresTextPlusEighteen) {
    // The colours come from the platform's system colours, and the menu colour has alpha 0.
    EXPECT_EQ(c(renderer->menuColor), pf::getSystemColor(pf::SystemColor::Menu));
    EXPECT_EQ(c(renderer->highlightColor), pf::getSystemColor(pf::SystemColor::Highlight));
    EXPECT_EQ(c(renderer->grayTextColor), pf::getSystemColor(pf::SystemColor::GrayText));
    EXPECT_EQ(renderer->menuColor.alpha, 0);
    EXPECT_EQ(renderer->fontId, 4);
    EXPECT_EQ(renderer->getReferenceCount(), 1);
    WindowScene scene(10, 10);
    Point size;
    // A separator measures a fixed 6 × 18.
    renderer->measureItem("-", scene.context.get(), size);
    EXPECT_EQ(size, (Point{6, 18}));
    renderer->measureItem("Saw", scene.context.get(), size);
    // Font 4 is selected on the scene so the width measured here matches the renderer's own
    // measurement.
    scene.context->selectFont(4);
    EXPECT_EQ(size, (Point{scene.context->measureText("Saw") + 18, 18}));
    // h is the horizontal part, so this checks that "Saw" measures wider than the 18 added to it.
    EXPECT_GT(size.h, 18);
}

// mid is 5 + 18 / 2 = 14. The test expects black on row 13, white on row 14, and plain menu colour
// on row 15. Columns 11 to 109 are checked, and only 12 to 107 carry the line.
TEST_F(ItemRenderer, DrawsASeparatorAsAnEtchedLineAcrossTheMiddle) {
    WindowScene scene(120, 30);
    renderer->drawItem("-", 3, 0, scene.context.get(), kItem);
    const std::int32_t mid = 5 + 18 / 2;
    const pf::PlatformColor menu = c(renderer->menuColor);
    for (std::int32_t x = 11; x < 110; ++x) {
        SCOPED_TRACE(x);
        const bool onLine = x >= 12 && x < 108;  // left + 2 up to right - 2, its end left out
        EXPECT_EQ(scene.at(x, mid - 1), onLine ? kBlack : menu);
        EXPECT_EQ(scene.at(x, mid), onLine ? kWhite : menu);
        EXPECT_EQ(scene.at(x, mid + 1), menu);
    }
    // The background is the rectangle's inside.
    EXPECT_EQ(scene.at(10, 10), kWhite);
    // Row 5 is the rectangle's top edge and stays white; the fill starts at row 6.
    EXPECT_EQ(scene.at(20, 5), kWhite);
    EXPECT_EQ(scene.at(20, 6), menu);
    // Selected: the highlight colour behind it.
    renderer->drawItem("-", 3, kMenuItemSelected, scene.context.get(), kItem);
    EXPECT_EQ(scene.at(20, 6), c(renderer->highlightColor));
}

TEST_F(ItemRenderer, DrawsACheckDotAndTheTextInTheStatesColours) {
    WindowScene scene(120, 30);
    renderer->drawItem("", 0, kMenuItemChecked, scene.context.get(), kItem);
    // The dot fills (left + 6, top + 4) to (left + 14, top + 12).
    EXPECT_EQ(scene.at(10 + 10, 5 + 8), c(renderer->menuTextColor));
    EXPECT_EQ(scene.at(10 + 6, 5 + 8), c(renderer->menuTextColor));
    EXPECT_EQ(scene.at(10 + 15, 5 + 8), c(renderer->menuColor));
    EXPECT_EQ(scene.at(10 + 10, 5 + 13), c(renderer->menuColor));
    // Checked and selected: the dot takes the highlight text colour on a highlight background.
    renderer->drawItem("", 0, kMenuItemChecked | kMenuItemSelected, scene.context.get(), kItem);
    EXPECT_EQ(scene.at(20, 13), c(renderer->highlightTextColor));
    EXPECT_EQ(scene.at(30, 13), c(renderer->highlightColor));
    // The text in the font from left + 18, grey when disabled.
    struct Case {
        std::int32_t state;
        Color ink, back;
    };
    // Each state is compared against a picture built by hand: the rectangle's inside filled with
    // the background, font 4, the ink colour, and the text in a rect starting at left + 18 = 28.
    for (const Case k : {Case{0, renderer->menuTextColor, renderer->menuColor},
                         Case{kMenuItemSelected, renderer->highlightTextColor, renderer->highlightColor},
                         Case{kMenuItemDisabled, renderer->grayTextColor, renderer->menuColor}}) {
        SCOPED_TRACE(k.state);
        WindowScene actual(120, 30), expected(120, 30);
        renderer->drawItem("Sine", 1, k.state, actual.context.get(), kItem);
        expected.context->setBrushColor(k.back);
        expected.context->fillRectInterior(kItem);
        expected.context->selectFont(4);
        expected.context->setTextColor(k.ink);
        expected.context->drawText("Sine", {28, 5, 110, 23});
        EXPECT_TRUE(surfacesEqual(actual.window.surface(), expected.window.surface()));
    }
}

// Text before the tab starts at 28. The part after it goes in a rect starting at 110 - 50 = 60.
TEST_F(ItemRenderer, SplitsTheTextAtATabPuttingTheRestFiftyPixelsLeftOfTheRightEdge) {
    WindowScene actual(120, 30), expected(120, 30);
    renderer->drawItem("Open\tCtrl+O", 1, 0, actual.context.get(), kItem);
    expected.context->setBrushColor(renderer->menuColor);
    expected.context->fillRectInterior(kItem);
    expected.context->selectFont(4);
    expected.context->setTextColor(renderer->menuTextColor);
    expected.context->drawText("Open", {28, 5, 110, 23});
    expected.context->drawText("Ctrl+O", {60, 5, 110, 23});
    EXPECT_TRUE(surfacesEqual(actual.window.surface(), expected.window.surface()));
}

// ---------------------------------------------------------------------------------
// The pop-up on the headless screen

// An option menu at (20, 30)-(100, 46) of the frame: "Saw", "Sine", "Square" and a
// sub-menu "More" with "Noise", "-GRamp", "Pulse".
class OptionMenuInFrame : public ControlScreen {
protected:
    // Menu 21 and sub-menu 22 both report to the fixture's listener. After addSubMenu, the test's
    // release leaves the top menu as the holder of more. The log is cleared so setup's
    // notifications are not counted.
    void SetUp() override {
        ControlScreen::SetUp();
        menu = add(new COptionMenu(kPlace, &listener, 21, nullptr, nullptr, 0));
        for (const char* t : {"Saw", "Sine", "Square"}) menu->appendItem(t);
        more = new COptionMenu({0, 0, 10, 10}, &listener, 22, nullptr, nullptr, 0);
        for (const char* t : {"Noise", "-GRamp", "Pulse"}) more->appendItem(t);
        menu->addSubMenu(more, "More");
        more->release();
        paintFrame();
        log.clear();
    }
    // A click on the menu, answered by the script.
    void clickWith(std::optional<std::uint32_t> answer, hl::Button button = hl::Button::Left) {
        hl::scriptMenuChoice(answer);
        hl::InputScript input = hl::script();
        tap(input, at(50, 38), button);
        play();
    }
    // The most recent pop-up the headless screen recorded.
    const hl::ShownMenu& lastShown() const { return hl::shownMenus().back(); }

    static constexpr Rect kPlace{20, 30, 100, 46};
    COptionMenu* menu = nullptr;
    COptionMenu* more = nullptr;
};

TEST_F(OptionMenuInFrame, OpensBelowItselfWithItsEntriesThenTheSubMenusEntriesDepthFirst) {
    clickWith(std::nullopt);
    ASSERT_EQ(hl::shownMenus().size(), 1u);
    const hl::ShownMenu& shown = lastShown();
    EXPECT_EQ(shown.owner, frame->getWindow());
    // The pop-up opens at the control's bottom-left, (20, 46) in the frame, shifted by the frame's
    // screen origin.
    EXPECT_EQ(shown.position, (pf::PixelPoint{kOrigin.x + 20, kOrigin.y + 46}));
    EXPECT_EQ(shown.button, pf::MenuButton::Left);
    EXPECT_FALSE(shown.chosen);
    ASSERT_EQ(shown.panels.size(), 1u);
    const auto& items = shown.panels[0].items;
    ASSERT_EQ(items.size(), 4u);
    const char* texts[] = {"Saw", "Sine", "Square", "More"};
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i].id, i);
        EXPECT_EQ(items[i].text, texts[i]);
        EXPECT_EQ(items[i].flags, 0u);
    }
    EXPECT_EQ(items[3].kind, pf::MenuItemKind::SubMenu);
    EXPECT_EQ(shown.panels[0].rect.left, kOrigin.x + 20);
    EXPECT_EQ(shown.panels[0].rect.top, kOrigin.y + 46);
    // Dismissed: nobody hears of it, the key focus is given back, nothing stays posted.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(frame->getKeyFocusView(), nullptr);
    EXPECT_EQ(menu->getLastResult(), -1);
    EXPECT_EQ(menu->getMenuHandle(), nullptr);
    pf::MessageRecord m;
    // Keep mode only looks at the queue, and no Command message is waiting in it.
    EXPECT_FALSE(pf::peekMessage(m, nullptr, pf::MessageRange::only(pf::Message::Command), pf::PeekMode::Keep));
}

TEST_F(OptionMenuInFrame, AChoiceInTheSubMenuGoesToTheSubMenuAndTheListenerHearsOfIt) {
    // Own entries 0 to 3 (3 is the sub-menu's, never chosen); the sub-menu's 4, 5, 6.
    clickWith(6);
    // Id 6 is the sub-menu's third entry, "Pulse", which is index 2 in more.
    EXPECT_EQ(lastShown().chosen, 6u);
    ASSERT_EQ(lastShown().panels.size(), 2u);
    const auto& sub = lastShown().panels[1].items;
    EXPECT_EQ(sub[0].id, 4u);
    // The greyed entry is shown with the grey flag and without its "-G" marker.
    EXPECT_EQ(sub[1].flags, pf::kMenuGrayed);
    EXPECT_EQ(sub[1].text, "Ramp");
    EXPECT_TRUE(sub[2].highlighted);
    // Both the chosen item and the top-level item leading to it are highlighted.
    EXPECT_TRUE(lastShown().panels[0].items[3].highlighted);
    // Beside its item, overlapping the menu a little.
    EXPECT_LT(lastShown().panels[1].rect.left, lastShown().panels[0].rect.right);
    EXPECT_GT(lastShown().panels[1].rect.left, lastShown().panels[0].rect.left);
    // The choice lands in more, and the top menu's current entry stays at 0. The last result keeps
    // the id, and the last menu names the sub-menu.
    EXPECT_EQ(more->getCurrentIndex(), 2);
    EXPECT_EQ(more->getValue(), 2.0f);
    EXPECT_EQ(menu->getCurrentIndex(), 0);
    EXPECT_EQ(menu->getLastResult(), 6);
    EXPECT_EQ(menu->getLastMenu(), more);
    EXPECT_EQ(log, (Log{"changed 22 2"}));  // the sub-menu is the control
    // An own entry.
    log.clear();
    clickWith(1);
    EXPECT_EQ(menu->getCurrentIndex(), 1);
    EXPECT_EQ(menu->getLastMenu(), menu);
    EXPECT_EQ(log, (Log{"changed 21 1"}));
    // What cannot be chosen chooses nothing: the sub-menu's own entry, a greyed entry, an
    // id no entry has.
    for (const std::uint32_t id : {3u, 5u, 7u, 999u}) {
        SCOPED_TRACE(id);
        log.clear();
        clickWith(id);
        EXPECT_FALSE(lastShown().chosen);
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(menu->getLastResult(), -1);
    }
    EXPECT_EQ(menu->getCurrentIndex(), 1);
}

TEST_F(OptionMenuInFrame, ARightClickOpensItFollowingTheRightButtonAndModifierClicksAreOffered) {
    // A right click opens the menu marked with the right button, and the choice still reaches the
    // listener.
    clickWith(0, hl::Button::Right);
    EXPECT_EQ(lastShown().button, pf::MenuButton::Right);
    EXPECT_EQ(log, (Log{"changed 21 0"}));
    // A middle click opens nothing.
    clickWith(1, hl::Button::Middle);
    // The middle click adds no pop-up; the one counted is from the right click.
    EXPECT_EQ(hl::shownMenus().size(), 1u);
    // A modifier click the listener takes opens nothing either.
    listener.modifierAnswer = 1;
    log.clear();
    hl::scriptMenuChoice(2);
    hl::InputScript input = hl::script();
    input.hold(hl::Modifier::Shift);
    tap(input, at(50, 38)).letGo(hl::Modifier::Shift);
    play();
    EXPECT_EQ(log, (Log{"modifierClicked 9"}));
    EXPECT_EQ(hl::shownMenus().size(), 1u);
}

// With stylePopupOverControl the pop-up opens at the control's top-left, (20, 30), instead of
// below it.
TEST_F(OptionMenuInFrame, OpensOverItselfWithThatStyleAndFromInsideAContainer) {
    menu->setDisplayStyle(stylePopupOverControl);
    clickWith(std::nullopt);
    EXPECT_EQ(lastShown().position, (pf::PixelPoint{kOrigin.x + 20, kOrigin.y + 30}));
    // Inside a container at (10, 20) of the frame: its bounds count too.
    auto* box = add(new CViewContainer({10, 20, 190, 140}, frame, nullptr));
    // Placed at (5, 5)-(60, 21) inside a box at (10, 20), the menu covers (15, 25)-(70, 41) of the
    // frame. The tap at (30, 30) falls inside it, and the pop-up opens below at (15, 41).
    auto* inner = new COptionMenu({5, 5, 60, 21}, &listener, 30, nullptr, nullptr, 0);
    inner->appendItem("only");
    box->addChild(inner);
    paintFrame();
    hl::scriptMenuChoice(0);
    hl::InputScript input = hl::script();
    tap(input, at(10 + 20, 20 + 10));
    play();
    EXPECT_EQ(lastShown().position, (pf::PixelPoint{kOrigin.x + 15, kOrigin.y + 41}));
    EXPECT_EQ(lastShown().chosen, 0u);
}

TEST_F(OptionMenuInFrame, ChecksFollowTheStylesAndEveryMultipleChoiceTogglesItsEntry) {
    menu->setDisplayStyle(styleCheckCurrent);
    menu->setSelectedIndex(1, true);
    clickWith(std::nullopt);
    // The flags are recorded while the pop-up is open, so they show the checks from before the
    // choice is applied.
    auto flagsOf = [&](std::size_t i) { return lastShown().panels[0].items[i].flags & pf::kMenuChecked; };
    EXPECT_EQ(flagsOf(0), 0u);
    EXPECT_EQ(flagsOf(1), pf::kMenuChecked);
    // With multiple checks the flags show, whatever the current entry.
    menu->setDisplayStyle(styleMultipleCheck | styleCheckCurrent);
    menu->markItem(2, true);
    clickWith(0);
    // With multiple checks, the current entry 1 is not flagged; only the marked entry 2 is.
    EXPECT_EQ(flagsOf(1), 0u);
    EXPECT_EQ(flagsOf(2), pf::kMenuChecked);
    EXPECT_TRUE(menu->isEntryChecked(0));  // the choice toggled it on
    clickWith(0);
    // The second pop-up shows the check the first choice set on 0; this second choice then clears
    // it.
    EXPECT_EQ(flagsOf(0), pf::kMenuChecked);
    EXPECT_FALSE(menu->isEntryChecked(0));  // and off again
}

TEST_F(OptionMenuInFrame, ColumnsBreakEverySoManyEntriesUnlessTheMenuIsLong) {
    // The entries are now Saw, Sine, Square, More, a, b, -, c. With 3 per column, More at 3 starts
    // column 1, and everything after it stays in that column.
    for (const char* t : {"a", "b", "-", "c"}) menu->appendItem(t);
    menu->setItemsPerColumn(3);
    clickWith(std::nullopt);
    std::vector<std::int32_t> columns;
    for (const auto& item : lastShown().panels[0].items) columns.push_back(item.column);
    // Entries 3 (the sub-menu) and 6 (a separator: never a break) would start columns.
    EXPECT_EQ(columns, (std::vector<std::int32_t>{0, 0, 0, 1, 1, 1, 1, 1}));
    const auto& items = lastShown().panels[0].items;
    // The new column starts level with the first one's top, further to the right.
    EXPECT_EQ(items[3].rect.top, items[0].rect.top);
    EXPECT_GT(items[3].rect.left, items[0].rect.left);
    // 160 entries or more: no columns at all.
    while (menu->getEntryCount() < 160) menu->appendItem("x");
    clickWith(std::nullopt);
    for (const auto& item : lastShown().panels[0].items) ASSERT_EQ(item.column, 0);
}

TEST_F(OptionMenuInFrame, ASubMenuEntryWithoutASubMenuIsLeftOutAndTheOthersKeepTheirIds) {
    // "-MOrphan" has no sub-menu behind it. It is not shown but still uses id 1, so the ids run
    // Saw 0, Orphan 1, Sine 2, Square 3, More 4, Last 5.
    menu->appendItem("-MOrphan", 1);  // between Saw and Sine
    menu->appendItem("Last");
    clickWith(5);
    const auto& items = lastShown().panels[0].items;
    std::vector<std::uint32_t> ids;
    for (const auto& item : items) ids.push_back(item.id);
    // 0 Saw, (1 left out), 2 Sine, 3 Square, 4 More, 5 Last; the sub-menu from 6 on.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0, 2, 3, 4, 5}));
    EXPECT_EQ(menu->getCurrentIndex(), 5);
    EXPECT_EQ(log, (Log{"changed 21 5"}));
    log.clear();
    // The sub-menu's ids start at 6, so 6 is Noise, more's entry 0.
    clickWith(6);
    EXPECT_EQ(more->getCurrentIndex(), 0);
    EXPECT_EQ(log, (Log{"changed 22 0"}));
}

TEST_F(OptionMenuInFrame, OwnerDrawnItemsAreMeasuredAndDrawnByTheRendererThroughTheFrame) {
    // Every item, the sub-menu's included, is flagged owner-drawn and given the renderer's height
    // of 18.
    auto* renderer = new CMenuItemRenderer;
    menu->setItemRenderer(renderer);
    EXPECT_EQ(menu->getItemRenderer(), renderer);
    clickWith(1);
    const hl::ShownMenu& shown = lastShown();
    ASSERT_EQ(shown.panels.size(), 1u);
    const auto& panel = shown.panels[0];
    for (const auto& item : panel.items) {
        EXPECT_EQ(item.flags & pf::kMenuOwnerDrawn, pf::kMenuOwnerDrawn);
        EXPECT_EQ(item.rect.bottom - item.rect.top, 18);  // the renderer's height
    }
    // The item data is the text the renderer draws.
    EXPECT_STREQ(reinterpret_cast<const char*>(panel.items[2].itemData), "Square");
    // The chosen item is highlighted in the renderer's colour, the others in the menu's;
    // the sub-menu item still shows its arrow.
    const pf::Surface picture = panel.picture->surface();
    // Converts an item's position into the panel picture's coordinates, then offsets it by (dx,
    // dy).
    const auto local = [&](const hl::ShownMenuItem& item, std::int32_t dx, std::int32_t dy) {
        return pixelAt(picture, item.rect.left - panel.rect.left + dx, item.rect.top - panel.rect.top + dy);
    };
    // Item 1 (Sine) was chosen and is painted in the highlight colour; item 0 is painted in the
    // menu colour.
    EXPECT_EQ(local(panel.items[1], 3, 3), toPlatformColor(renderer->highlightColor));
    EXPECT_EQ(local(panel.items[0], 3, 3), toPlatformColor(renderer->menuColor));
    // Saves the panel picture as a PNG beside the test images.
    EXPECT_TRUE(hl::writeMenuPng(0, 0, saveTestImage(picture, "-menu")));
    // Without a renderer of its own, the module's default one draws.
    menu->setItemRenderer(nullptr);
    EXPECT_EQ(menu->getItemRenderer(), nullptr);
    // A menu without a renderer of its own takes the module default. Once that default is cleared,
    // the items are plain again.
    setDefaultItemRenderer(renderer);
    clickWith(std::nullopt);
    EXPECT_NE(lastShown().panels[0].items[0].flags & pf::kMenuOwnerDrawn, 0u);
    setDefaultItemRenderer(nullptr);
    renderer->release();
    clickWith(std::nullopt);
    EXPECT_EQ(lastShown().panels[0].items[0].flags & pf::kMenuOwnerDrawn, 0u);
}

TEST_F(OptionMenuInFrame, TheClickImageShowsWhileTheMenuIsOpenAndTheControlIsRedrawnAfter) {
    // The 200 × 150 red image is passed as the control's click image.
    CImage* pressed = paintedImage(200, 150, [](std::int32_t, std::int32_t) { return kRed; });
    auto* withImage = add(new COptionMenu({20, 80, 100, 96}, &listener, 23, nullptr, pressed, 0));
    pressed->release();
    withImage->appendItem("One");
    paintFrame();
    pf::PlatformColor whileOpen = 0;
    // The hook runs while the pop-up is open and samples a pixel inside the control at (21, 81).
    hl::onNextMenuOpen([&] { whileOpen = pixelAt(windowSurface(), 21, 81); });
    hl::scriptMenuChoice(std::nullopt);
    hl::InputScript input = hl::script();
    tap(input, at(50, 88));
    play();
    EXPECT_EQ(whileOpen, kRed);
    // After the menu closes, the control waits for a redraw, and the next idle paints over the
    // red.
    EXPECT_TRUE(withImage->needsRedraw());
    frame->onIdle();
    EXPECT_NE(pixelAt(windowSurface(), 21, 81), kRed);
}

TEST_F(OptionMenuInFrame, AFrameWindowThatGoesWhileTheMenuIsOpenEndsItWithoutAChoice) {
    // Destroying the host window while the pop-up is open ends it with no choice. Nothing is
    // logged, the current entry stays 0, no handle is kept, and the frame reports its window
    // closed.
    hl::onNextMenuOpen([&] { pf::destroyWindow(host); });
    clickWith(1);
    EXPECT_FALSE(lastShown().chosen);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(menu->getCurrentIndex(), 0);
    EXPECT_EQ(menu->getMenuHandle(), nullptr);
    EXPECT_FALSE(frame->isWindowOpen());
}

TEST_F(OptionMenuInFrame, OpenedWithoutAContextItPlacesItselfFromTheFrameWindow) {
    frame->setKeyFocusView(menu);
    hl::scriptMenuChoice(2);
    // Opened by focus with no context, the menu still places itself below the control from the
    // frame window's position. The key focus ends at null after the choice.
    menu->onFocusGained(nullptr);
    EXPECT_EQ(lastShown().position, (pf::PixelPoint{kOrigin.x + 20, kOrigin.y + 46}));
    EXPECT_EQ(lastShown().button, pf::MenuButton::Right);  // no click yet: the right button
    EXPECT_EQ(menu->getCurrentIndex(), 2);
    EXPECT_EQ(log, (Log{"changed 21 2"}));
    EXPECT_EQ(frame->getKeyFocusView(), nullptr);
    // Without a frame nothing opens.
    COptionMenu loose({0, 0, 10, 10}, &listener, 0, nullptr, nullptr, 0);
    loose.appendItem("x");
    hl::scriptMenuChoice(0);
    loose.onFocusGained(nullptr);
    EXPECT_EQ(hl::shownMenus().size(), 1u);
}

}  // namespace
