// The single-line edit window on the headless screen: its messages, typing through the
// scripted input timeline, selection and caret, the limit, the focus, the mouse, its
// colours asked of the parent, and its pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "headless.h"
#include "pixel_test.h"
#include "windowing.h"

namespace {

using namespace orbitone::platform;
namespace hl = orbitone::platform::headless;
using orbitone::testing::surfacesEqual;
using orbitone::testing::saveTestImage;

// The background the parent hands back, and the colour the expected pictures fill the box with.
constexpr PlatformColor kBoxColor = makePlatformColor(20, 40, 120);
constexpr PlatformColor kTextColor = makePlatformColor(250, 240, 40);
// The host's screen rectangle. Edit windows are placed inside its client area at kEditAt with size
// kEditSize.
constexpr PixelRect kHostRect{100, 50, 500, 350};
constexpr PixelPoint kEditAt{20, 30};
constexpr PixelSize kEditSize{120, 24};

// The parent: answers the edit window's colour request like a frame does, when asked to.
struct Parent {
    // When false, the parent returns 0 for EditColor, and the edit window must choose its own
    // colours.
    bool answerColours = true;
    // Lives as long as the program, so the brush pointer handed back in parentProcedure stays
    // valid through every paint.
    std::unique_ptr<Brush> brush = Brush::create({BrushStyle::Solid, kBoxColor});
    int colourRequests = 0;
    Window* lastAsking = nullptr;
} parentState;

// For EditColor, `first` carries the edit window's device context and `second` the asking window.
// The parent sets the text and background colours on that context and returns its brush as the
// answer. Every other message goes to default processing.
std::intptr_t parentProcedure(Window* window, Message message, std::uintptr_t first, std::intptr_t second) {
    if (message == Message::EditColor) {
        ++parentState.colourRequests;
        parentState.lastAsking = reinterpret_cast<Window*>(second);
        if (!parentState.answerColours) return 0;
        auto* dc = reinterpret_cast<DeviceContext*>(first);
        dc->setTextColor(kTextColor);
        dc->setBackgroundColor(kBoxColor);
        return reinterpret_cast<std::intptr_t>(parentState.brush.get());
    }
    return defaultWindowProcedure(window, message, first, second);
}

// What a control that replaced the edit window's procedure saw before passing it on.
std::vector<Message>& seen() {
    // A function-local static, so the log outlives each test. SetUp clears it.
    static std::vector<Message> log;
    return log;
}
WindowProcedure previousProcedure = nullptr;
std::intptr_t watchingProcedure(Window* window, Message message, std::uintptr_t first, std::intptr_t second) {
    // Logs focus changes and messages from KeyDown to Character, a range that must include KeyUp
    // for the expected list in the Escape test. Every message is then passed on, so editing still
    // happens.
    if (message == Message::SetFocus || message == Message::KillFocus ||
        MessageRange{Message::KeyDown, Message::Character}.contains(message))
        seen().push_back(message);
    return previousProcedure(window, message, first, second);
}

class EditWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears the headless screen, windows and scripted input left by an earlier test, and
        // resets the shared parent state.
        hl::reset();
        hl::setEmptyPeekCost(0);
        parentState.answerColours = true;
        parentState.colourRequests = 0;
        seen().clear();
        // The host uses parentProcedure, so every edit window created as its child asks it for
        // colours.
        host = hl::createHostWindow({"HostClass", "Host", kStyleVisible, kHostRect, nullptr, &parentProcedure});
        ASSERT_NE(host, nullptr);
    }
    void TearDown() override { hl::reset(); }

    Window* makeEdit(std::string_view text = "", WindowStyle extra = kStyleEditAutoHorizontalScroll,
                     PixelSize size = kEditSize) {
        Window* w = createWindow({kEditClassName, text, kStyleChild | kStyleVisible | extra, kEditAt, size, host});
        EXPECT_NE(w, nullptr);
        return w;
    }

    static std::string text(Window* w) {
        // Asks for the length first, then makes the buffer one byte larger so there is room for
        // the terminator. GetText returns the count copied without the terminator, which trims the
        // string to the text.
        std::string buffer(std::size_t(sendMessage(w, Message::GetTextLength)) + 1, '\0');
        buffer.resize(std::size_t(sendMessage(w, Message::GetText, buffer.size(), std::intptr_t(buffer.data()))));
        return buffer;
    }
    struct Selection {
        std::uint32_t start, end, caret;
        friend bool operator==(const Selection&, const Selection&) = default;
    };
    static Selection selection(Window* w) {
        Selection s{};
        // EditGetSelection writes start and end through the two pointers. The caret end is asked
        // for separately, because start and end alone do not show which side the caret is on.
        sendMessage(w, Message::EditGetSelection, std::uintptr_t(&s.start), std::intptr_t(&s.end));
        s.caret = std::uint32_t(sendMessage(w, Message::EditGetCaret));
        return s;
    }
    static void select(Window* w, std::intptr_t anchor, std::intptr_t caret) {
        // The anchor is passed in `first` and the caret in `second`. The selection test shows how
        // negative values are read.
        sendMessage(w, Message::EditSetSelection, std::uintptr_t(anchor), caret);
    }
    // Lets the scripted input happen and the window handle it.
    static void pump(std::uint32_t milliseconds = 1) {
        // Advancing the clock releases scripted input that is due by then, and dispatching lets
        // the window handle it. Without both steps, the input stays queued.
        hl::advanceClock(milliseconds);
        dispatchPendingMessages();
    }
    // The point of the screen at client point p of the edit window.
    static PixelPoint onScreen(Window* w, PixelPoint p) {
        PixelPoint points[] = {p};
        // A null target maps the point to screen coordinates, which is what scripted mouse input
        // uses.
        EXPECT_TRUE(mapWindowPoints(w, nullptr, points));
        return points[0];
    }

    Window* host = nullptr;
};

// ---------------------------------------------------------------------------------
// The class and its messages

TEST_F(EditWindow, IsABuiltInClassThatNobodyRegistersOrUnregisters) {
    // Counts taken before creating an edit window show that the creation registers nothing.
    const WindowClassCounts before = windowClassCounts();
    EXPECT_TRUE(isWindowClassRegistered(kEditClassName));
    EXPECT_FALSE(registerWindowClass({kEditClassName, &defaultWindowProcedure}));
    EXPECT_FALSE(unregisterWindowClass(kEditClassName));
    Window* w = makeEdit("first");
    EXPECT_EQ(getClassName(w), kEditClassName);
    EXPECT_EQ(windowProcedure(w), &editWindowProcedure);
    EXPECT_EQ(getParent(w), host);
    EXPECT_EQ(windowClassCounts().registered, before.registered);
    EXPECT_EQ(windowClassCounts().registrations, before.registrations);
    // Its procedure on other windows is the default processing.
    EXPECT_EQ(editWindowProcedure(host, Message::EditGetCaret, 0, 0), 0);
    EXPECT_TRUE(destroyWindow(w));
    EXPECT_EQ(editWindowProcedure(w, Message::GetTextLength, 0, 0), 0);
}

TEST_F(EditWindow, TextIsSetAndReadWithinTheCallersBuffer) {
    Window* w = makeEdit("initial");
    EXPECT_EQ(text(w), "initial");
    EXPECT_EQ(selection(w), (Selection{0, 0, 0}));
    char buffer[8] = "xxxxxxx";
    struct Case {
        std::uintptr_t size;
        std::intptr_t answer;
        std::string contents;
    };
    // The answer is the number of characters copied, at most size - 1, and a terminator is always
    // written. For example, size 4 gives "ini" and 3, and size 1 gives "" and 0.
    const Case cases[] = {{8, 7, "initial"}, {100, 7, "initial"}, {4, 3, "ini"}, {1, 0, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(sendMessage(w, Message::GetText, c.size, std::intptr_t(buffer)), c.answer) << c.size;
        EXPECT_EQ(std::string(buffer), c.contents) << c.size;
    }
    std::strcpy(buffer, "kept");
    // A zero size or a null buffer copies nothing and leaves the buffer as it was.
    EXPECT_EQ(sendMessage(w, Message::GetText, 0, std::intptr_t(buffer)), 0);
    EXPECT_EQ(sendMessage(w, Message::GetText, 8, 0), 0);
    EXPECT_STREQ(buffer, "kept");

    // Selecting everything first shows that SetText resets the selection to 0 rather than keeping
    // it.
    select(w, 0, -1);
    EXPECT_EQ(sendMessage(w, Message::SetText, 0, std::intptr_t("replaced")), 1);
    EXPECT_EQ(text(w), "replaced");
    EXPECT_EQ(selection(w), (Selection{0, 0, 0}));
    EXPECT_EQ(sendMessage(w, Message::GetTextLength), 8);
    // A null text pointer clears the text and still reports success.
    EXPECT_EQ(sendMessage(w, Message::SetText, 0, 0), 1);
    EXPECT_EQ(text(w), "");

    // Other windows: their title.
    EXPECT_EQ(sendMessage(host, Message::SetText, 0, std::intptr_t("Host title")), 1);
    EXPECT_EQ(sendMessage(host, Message::GetTextLength), 10);
}

TEST_F(EditWindow, SelectionsAreClampedOrderedAndRemembersTheCaretEnd) {
    Window* w = makeEdit("abcdef");
    struct Case {
        std::intptr_t anchor, caret;
        Selection expected;
    };
    // A negative caret means the end of the text, and positions past the end are clamped to 6. A
    // negative anchor collapses the selection onto the current caret, whatever the caret argument
    // is.
    const Case cases[] = {
        {0, -1, {0, 6, 6}},   // all
        {2, 4, {2, 4, 4}},
        {4, 2, {2, 4, 2}},    // backwards: the caret is at the start
        {3, 3, {3, 3, 3}},
        {100, 200, {6, 6, 6}},
        {1, -7, {1, 6, 6}},
        {-1, 0, {6, 6, 6}},   // no selection, the caret stays
    };
    for (const Case& c : cases) {
        select(w, c.anchor, c.caret);
        EXPECT_EQ(selection(w), c.expected) << c.anchor << " " << c.caret;
    }
    select(w, 2, 5);
    select(w, -1, 0);
    EXPECT_EQ(selection(w), (Selection{5, 5, 5}));
    std::uint32_t start = 99;
    // With a null second pointer the start is still written. The return value packs both start and
    // end.
    EXPECT_EQ(sendMessage(w, Message::EditGetSelection, std::uintptr_t(&start), 0), packPoint(5, 5));
    EXPECT_EQ(start, 5u);
}

TEST_F(EditWindow, MarginsLimitFontAndDialogCodeAreKept) {
    Window* w = makeEdit();
    EXPECT_EQ(sendMessage(w, Message::EditGetMargins), packPoint(0, 0));
    sendMessage(w, Message::EditSetMargins, kEditLeftMargin | kEditRightMargin, packPoint(4, 6));
    EXPECT_EQ(sendMessage(w, Message::EditGetMargins), packPoint(4, 6));
    // Only the right margin is flagged, so the left margin keeps its 4. The negative right margin
    // -3 reads back as 0.
    sendMessage(w, Message::EditSetMargins, kEditRightMargin, packPoint(9, -3));
    EXPECT_EQ(sendMessage(w, Message::EditGetMargins), packPoint(4, 0));

    EXPECT_EQ(sendMessage(w, Message::EditGetLimitText), std::intptr_t(kEditDefaultLimit));
    sendMessage(w, Message::EditLimitText, 255);
    EXPECT_EQ(sendMessage(w, Message::EditGetLimitText), 255);
    // A limit of 0 means the largest limit, not a field that takes no text.
    sendMessage(w, Message::EditLimitText, 0);
    EXPECT_EQ(sendMessage(w, Message::EditGetLimitText), std::intptr_t(kEditLargestLimit));

    auto font = Font::create({-12, kWeightNormal, false, false, kPitchVariable | kFamilySwiss, CharSet::Ansi, "Arial"});
    // Clearing the update region first means getUpdateRect below sees only what SetFont caused. A
    // second parameter of 0 asks for no redraw and 1 asks for one.
    validateWindow(w);
    sendMessage(w, Message::SetFont, std::uintptr_t(font.get()), 0);
    EXPECT_EQ(sendMessage(w, Message::GetFont), std::intptr_t(font.get()));
    EXPECT_FALSE(getUpdateRect(w, nullptr));  // without the redraw flag
    sendMessage(w, Message::SetFont, 0, 1);
    EXPECT_EQ(sendMessage(w, Message::GetFont), 0);
    EXPECT_TRUE(getUpdateRect(w, nullptr));

    EXPECT_EQ(std::uint32_t(sendMessage(w, Message::GetDialogCode)), kDialogCodeWantArrows | kDialogCodeWantChars);
}

// ---------------------------------------------------------------------------------
// Typing

TEST_F(EditWindow, TypedKeysEditTheTextAsAOneLineFieldDoes) {
    Window* w = makeEdit();
    // Scripted keys go to the focused window, so without this nothing would be typed.
    setFocus(w);
    struct Step {
        const char* what;
        void (*input)(hl::InputScript&);
        std::string text;
        Selection selection;
    };
    // Each step starts from the text and selection the previous step left. For example, in "left
    // left x", "Ab 1" with the caret at 4 moves to 2, and typing "x" gives "Abx 1" with the caret
    // at 3.
    const Step steps[] = {
        {"type", [](hl::InputScript& s) { s.type("Ab 1!"); }, "Ab 1!", {5, 5, 5}},
        {"backspace", [](hl::InputScript& s) { s.key(KeyCode::Backspace); }, "Ab 1", {4, 4, 4}},
        {"left left x", [](hl::InputScript& s) { s.key(KeyCode::Left).key(KeyCode::Left).type("x"); }, "Abx 1", {3, 3, 3}},
        {"home <", [](hl::InputScript& s) { s.key(KeyCode::Home).type("<"); }, "<Abx 1", {1, 1, 1}},
        {"end delete", [](hl::InputScript& s) { s.key(KeyCode::End).key(KeyCode::Delete); }, "<Abx 1", {6, 6, 6}},
        {"home delete", [](hl::InputScript& s) { s.key(KeyCode::Home).key(KeyCode::Delete); }, "Abx 1", {0, 0, 0}},
        {"backspace at start", [](hl::InputScript& s) { s.key(KeyCode::Backspace); }, "Abx 1", {0, 0, 0}},
        {"shift right twice",
         [](hl::InputScript& s) { s.hold(hl::Modifier::Shift).key(KeyCode::Right).key(KeyCode::Right).letGo(hl::Modifier::Shift); },
         "Abx 1", {0, 2, 2}},
        {"typing over the selection", [](hl::InputScript& s) { s.type("Q"); }, "Qx 1", {1, 1, 1}},
        {"shift end", [](hl::InputScript& s) { s.hold(hl::Modifier::Shift).key(KeyCode::End).letGo(hl::Modifier::Shift); },
         "Qx 1", {1, 4, 4}},
        {"left collapses to the start", [](hl::InputScript& s) { s.key(KeyCode::Left); }, "Qx 1", {1, 1, 1}},
        {"shift home then right collapses to the end",
         [](hl::InputScript& s) { s.hold(hl::Modifier::Shift).key(KeyCode::Home).letGo(hl::Modifier::Shift).key(KeyCode::Right); },
         "Qx 1", {1, 1, 1}},
        {"control a", [](hl::InputScript& s) { s.hold(hl::Modifier::Control).key('A').letGo(hl::Modifier::Control); },
         "Qx 1", {0, 4, 4}},
        {"delete the selection", [](hl::InputScript& s) { s.key(KeyCode::Delete); }, "", {0, 0, 0}},
        {"return and tab change nothing", [](hl::InputScript& s) { s.type("ok").key(KeyCode::Return).key(KeyCode::Tab); },
         "ok", {2, 2, 2}},
        {"right at the end", [](hl::InputScript& s) { s.key(KeyCode::Right); }, "ok", {2, 2, 2}},
        {"latin-1 text", [](hl::InputScript& s) { s.type("\xE9\xFC"); }, "ok\xE9\xFC", {4, 4, 4}},
    };
    for (const Step& step : steps) {
        // Each step queues a new script. The pump below lets it play and be handled before the
        // checks.
        hl::InputScript script = hl::script();
        step.input(script);
        pump();
        EXPECT_EQ(text(w), step.text) << step.what;
        EXPECT_EQ(selection(w), step.selection) << step.what;
    }
}

TEST_F(EditWindow, ControlCharactersAreNotText) {
    Window* w = makeEdit("a");
    select(w, 1, 1);
    // BEL, CR, ESC, DEL, other codes below 0x20, and codes above 0xFF are not inserted as text.
    for (std::uintptr_t c : {std::uintptr_t(0x07), std::uintptr_t(0x0D), std::uintptr_t(0x1B),
                             std::uintptr_t(0x7F), std::uintptr_t(0x100), std::uintptr_t(0x1F)})
        sendMessage(w, Message::Character, c, packKey(1, 0));
    EXPECT_EQ(text(w), "a");
    sendMessage(w, Message::Character, 0x80, packKey(1, 0));  // the euro sign
    EXPECT_EQ(text(w), "a\x80");
}

TEST_F(EditWindow, TheLimitStopsTypingButNotReplacingOrSettingText) {
    Window* w = makeEdit();
    // Typing stops at 5 characters, so "fg" is dropped.
    sendMessage(w, Message::EditLimitText, 5);
    setFocus(w);
    hl::script().type("abcdefg");
    pump();
    EXPECT_EQ(text(w), "abcde");
    // At the limit a selected character can still be typed over.
    select(w, 1, 2);
    hl::script().type("XY");
    pump();
    EXPECT_EQ(text(w), "aXcde");
    // A text set by the program is kept whole; nothing can be added to it until it is
    // shorter than the limit, but it can be typed over.
    sendMessage(w, Message::SetText, 0, std::intptr_t("0123456789"));
    hl::script().key(KeyCode::End).type("z").key(KeyCode::Backspace).type("z");
    pump();
    EXPECT_EQ(text(w), "012345678");
    // Selecting the first character and typing replaces it without growing the text, so it is
    // allowed even above the limit.
    hl::script().key(KeyCode::Home).hold(hl::Modifier::Shift).key(KeyCode::Right).letGo(hl::Modifier::Shift).type("z");
    pump();
    EXPECT_EQ(text(w), "z12345678");
}

TEST_F(EditWindow, WithoutScrollingTheTextStopsWhereTheWindowEnds) {
    // With no auto horizontal scroll, a 40-pixel box accepts only as many characters as fit. Some
    // are accepted, but fewer than 60.
    Window* narrow = makeEdit("", kStyleEditLeft, {40, 20});
    setFocus(narrow);
    hl::script().type(std::string(60, 'W'));
    pump();
    const std::string kept = text(narrow);
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LT(kept.size(), 60u);

    Window* scrolling = makeEdit("", kStyleEditAutoHorizontalScroll, {40, 20});
    setFocus(scrolling);
    hl::script().type(std::string(60, 'W'));
    pump();
    EXPECT_EQ(text(scrolling), std::string(60, 'W'));
}

// ---------------------------------------------------------------------------------
// Focus

TEST_F(EditWindow, EscapeGivesTheFocusUpAndAReplacedProcedureSeesEveryMessageFirst) {
    Window* w = makeEdit("text");
    // The returned procedure is the edit procedure, which watchingProcedure must keep calling.
    previousProcedure = setWindowProcedure(w, &watchingProcedure);
    EXPECT_EQ(previousProcedure, &editWindowProcedure);
    setFocus(w);
    EXPECT_EQ(getFocus(), w);
    // "!" goes in at the caret, which is at 0. Return changes nothing, and Escape takes the focus
    // away.
    hl::script().type("!").key(KeyCode::Return).key(KeyCode::Escape);
    pump();
    EXPECT_EQ(text(w), "!text");  // the caret was at the start
    EXPECT_EQ(getFocus(), nullptr);
    // Each key gives KeyDown and KeyUp, but only "!" also gives a Character. Escape's KeyDown
    // causes KillFocus before its own KeyUp arrives.
    const std::vector<Message> expected{Message::SetFocus, Message::KeyDown, Message::Character, Message::KeyUp,
                                        Message::KeyDown,  Message::KeyUp,   Message::KeyDown,   Message::KillFocus,
                                        Message::KeyUp};
    EXPECT_EQ(seen(), expected);
    // The KeyUp of Escape came after the focus went: it is the window's still, queued
    // before, and it changes nothing.
    EXPECT_EQ(text(w), "!text");
}

// After setFocus(nullptr), the "3" reaches neither window.
TEST_F(EditWindow, KeysReachOnlyTheWindowWithTheFocus) {
    Window* a = makeEdit("a");
    Window* b = makeEdit("b");
    setFocus(a);
    hl::script().type("1");
    pump();
    setFocus(b);
    hl::script().type("2");
    pump();
    setFocus(nullptr);
    hl::script().type("3");
    pump();
    EXPECT_EQ(text(a), "1a");
    EXPECT_EQ(text(b), "2b");
}

TEST_F(EditWindow, DestroyingTheWindowWithTheFocusLeavesNoFocus) {
    Window* w = makeEdit("gone");
    setFocus(w);
    // The typing is due 5 ms later, so it is still queued when the window is destroyed. pump(10)
    // then lets it arrive with no target, and the queue is left empty.
    hl::script().after(5).type("late");
    EXPECT_TRUE(destroyWindow(w));
    EXPECT_EQ(getFocus(), nullptr);
    pump(10);  // the typing finds no window
    EXPECT_EQ(hl::pendingInput(), 0u);
}

// ---------------------------------------------------------------------------------
// The mouse

TEST_F(EditWindow, APressTakesTheFocusPlacesTheCaretAndADragSelects) {
    Window* w = makeEdit("WWWWWW");
    // The caret lands at the nearest boundary: measure where the characters end.
    auto dc = createMemoryDC(nullptr);
    // The clicks below are placed in multiples of this advance, so the edit window's text is
    // expected to measure "W" the same way.
    const std::int32_t advance = dc->textExtent("W").width;
    ASSERT_GT(advance, 2);
    // One pixel past the third boundary is nearest to boundary 3, so the caret lands there.
    const PixelPoint third = onScreen(w, {3 * advance + 1, 10});
    hl::script().click(third);
    pump();
    EXPECT_EQ(getFocus(), w);
    EXPECT_EQ(selection(w), (Selection{3, 3, 3}));

    // Press at the fifth boundary, drag to the first and let go there.
    hl::script().moveTo(onScreen(w, {5 * advance - 1, 10})).press(hl::Button::Left)
        .after(30).moveTo(onScreen(w, {4 * advance, 10}))
        .after(30).moveTo(onScreen(w, {1 * advance, 10}))
        .after(30).release(hl::Button::Left);
    // The press nearest boundary 5 sets the anchor, and the drag ends at boundary 1. So the
    // selection is 1 to 5, with the caret at its start.
    pump();
    EXPECT_EQ(selection(w), (Selection{1, 5, 1}));

    // Shift and a press extend the selection from its anchor.
    hl::script().hold(hl::Modifier::Shift).click(onScreen(w, {6 * advance + 5, 10})).letGo(hl::Modifier::Shift);
    pump();
    EXPECT_EQ(selection(w), (Selection{5, 6, 6}));
}

// ---------------------------------------------------------------------------------
// Pixels

// The window drawn by hand: the box, the text in its colour from the left margin, the
// selection with the colours swapped, the caret.
struct Expected {
    // Has the same size as the edit window's client bitmap, so surfacesEqual can compare the two
    // directly.
    std::unique_ptr<Bitmap> bitmap = Bitmap::create(kEditSize.width, kEditSize.height, PixelFormat::Xrgb32);
    std::unique_ptr<DeviceContext> dc = createMemoryDC(nullptr);
    Font* font;
    std::int32_t lineTop, lineHeight;

    explicit Expected(Font* f) : font(f) {
        dc->select(bitmap.get());
        dc->select(font);
        dc->setBackgroundMode(BackgroundMode::Transparent);
        // Measures the line height with an empty string and centres the line vertically. For
        // example, a height of 24 with a line of 16 gives a top of 4.
        lineHeight = dc->textExtent("").height;
        lineTop = (kEditSize.height - lineHeight) / 2;
    }
    // Creates a short-lived solid brush for each fill.
    void fill(PixelRect r, PlatformColor c) { dc->fillRect(r, *Brush::create({BrushStyle::Solid, c})); }
    void text(std::string_view t, std::int32_t x, PlatformColor c) {
        dc->setTextColor(c);
        // Draws inside a rectangle exactly as wide as the text, on the same line as the edit
        // window's text.
        dc->drawText(t, {x, lineTop, x + dc->textExtent(t).width, lineTop + lineHeight}, TextAlign::Left);
    }
    std::int32_t width(std::string_view t) { return dc->textExtent(t).width; }
};

TEST_F(EditWindow, DrawsTextSelectionAndCaretInTheColoursItsParentGives) {
    auto font = Font::create({-14, kWeightNormal, false, false, kPitchVariable | kFamilySwiss, CharSet::Ansi, "Arial"});
    // Without a real face, the glyphs would not match what the edit window draws.
    ASSERT_TRUE(font->hasFace());
    constexpr std::int32_t kMargin = 3;
    Window* w = makeEdit("Ab 1!");
    sendMessage(w, Message::SetFont, std::uintptr_t(font.get()), 1);
    sendMessage(w, Message::EditSetMargins, kEditLeftMargin | kEditRightMargin, packPoint(kMargin, kMargin));

    // Not focused: the text alone, no selection shown.
    select(w, 1, 3);
    dispatchPendingMessages();
    // Painting asked the parent for colours at least once, and passed the edit window itself as
    // the asking window.
    EXPECT_GT(parentState.colourRequests, 0);
    EXPECT_EQ(parentState.lastAsking, w);
    Expected plain(font.get());
    plain.fill({0, 0, kEditSize.width, kEditSize.height}, kBoxColor);
    plain.text("Ab 1!", kMargin, kTextColor);
    EXPECT_TRUE(surfacesEqual(w->clientBitmap()->surface(), plain.bitmap->surface()));

    // Focused with "b " selected: the selection in swapped colours.
    setFocus(w);
    dispatchPendingMessages();
    Expected selected(font.get());
    selected.fill({0, 0, kEditSize.width, kEditSize.height}, kBoxColor);
    selected.text("Ab 1!", kMargin, kTextColor);
    // The selection "b " runs from the end of "A" to the end of "Ab ", both measured from the left
    // margin.
    const std::int32_t x0 = kMargin + selected.width("A"), x1 = kMargin + selected.width("Ab ");
    selected.fill({x0, selected.lineTop, x1, selected.lineTop + selected.lineHeight}, kTextColor);
    // Redraws the selected characters in the box colour over a text-colour fill, which swaps the
    // colours.
    selected.text("b ", x0, kBoxColor);
    EXPECT_TRUE(surfacesEqual(w->clientBitmap()->surface(), selected.bitmap->surface()));

    // The caret after the "1", one pixel wide, as tall as the line.
    select(w, 4, 4);
    dispatchPendingMessages();
    Expected caret(font.get());
    caret.fill({0, 0, kEditSize.width, kEditSize.height}, kBoxColor);
    caret.text("Ab 1!", kMargin, kTextColor);
    // The caret is a one-pixel column in the text colour, just after "Ab 1", spanning the line's
    // height.
    const std::int32_t cx = kMargin + caret.width("Ab 1");
    caret.fill({cx, caret.lineTop, cx + 1, caret.lineTop + caret.lineHeight}, kTextColor);
    EXPECT_TRUE(surfacesEqual(w->clientBitmap()->surface(), caret.bitmap->surface()));
    saveTestImage(w->clientBitmap()->surface(), "-focused");
}

TEST_F(EditWindow, WithoutAnAnswerFromTheParentItIsBlackOnWhite) {
    // With no answer from the parent, the box is painted white and the text black.
    parentState.answerColours = false;
    Window* w = makeEdit("x");
    dispatchPendingMessages();
    const Surface s = w->clientBitmap()->surface();
    EXPECT_EQ(fromXrgb(s.row32(0)[0]), kPlatformWhite);
    EXPECT_EQ(fromXrgb(s.row32(kEditSize.height - 1)[kEditSize.width - 1]), kPlatformWhite);
    bool dark = false;  // the letter's strokes
    for (std::int32_t y = 0; y < s.height; ++y)
        for (std::int32_t x = 0; x < s.width; ++x) dark |= redOf(fromXrgb(s.row32(y)[x])) < 64;
    EXPECT_TRUE(dark);
}

TEST_F(EditWindow, AlignmentPlacesAFittingTextAndScrollingKeepsTheCaretInView) {
    // Scans column by column and returns the leftmost column holding any pixel that differs from
    // the background, or -1 if there is none.
    auto firstInk = [](Window* w, PlatformColor background) {
        const Surface s = w->clientBitmap()->surface();
        for (std::int32_t x = 0; x < s.width; ++x)
            for (std::int32_t y = 0; y < s.height; ++y)
                if (fromXrgb(s.row32(y)[x]) != background) return x;
        return -1;
    };
    Window* left = makeEdit("mid", kStyleEditLeft);
    Window* centre = makeEdit("mid", kStyleEditCenter);
    Window* right = makeEdit("mid", kStyleEditRight);
    dispatchPendingMessages();
    // Left-aligned text starts within the first 4 pixels. Centred and right-aligned text each
    // start more than 20 pixels further right.
    const int l = firstInk(left, kBoxColor), c = firstInk(centre, kBoxColor), r = firstInk(right, kBoxColor);
    EXPECT_GE(l, 0);
    EXPECT_LT(l, 4);
    EXPECT_GT(c, l + 20);
    EXPECT_GT(r, c + 20);

    // A long text: the caret at its end stays inside the window, at its right edge.
    Window* scrolling = makeEdit(std::string(40, 'm'), kStyleEditCenter | kStyleEditAutoHorizontalScroll);
    setFocus(scrolling);
    select(scrolling, -1, 0);
    // Collapses the selection and puts the caret after the last of the 40 characters.
    sendMessage(scrolling, Message::EditSetSelection, 40, 40);
    dispatchPendingMessages();
    const Surface s = scrolling->clientBitmap()->surface();
    const std::int32_t middle = s.height / 2;
    // The caret sits on the last column, so the text was scrolled to put the caret at the right
    // edge.
    EXPECT_EQ(fromXrgb(s.row32(middle)[kEditSize.width - 1]), kTextColor);  // the caret
    // And at the start the text starts at the left edge again.
    select(scrolling, 0, 0);
    dispatchPendingMessages();
    // `s` is read again without being fetched anew, so the test expects it to show the repainted
    // pixels.
    EXPECT_EQ(fromXrgb(s.row32(middle)[0]), kTextColor);
}

// ---------------------------------------------------------------------------------
// Robustness

// What the window should do, kept by the test: text, anchor, caret and limit.
struct Model {
    std::string text;
    std::size_t anchor = 0, caret = 0;
    std::size_t limit = kEditDefaultLimit;

    std::size_t start() const { return std::min(anchor, caret); }
    std::size_t end() const { return std::max(anchor, caret); }
    void replace(std::string_view with) {
        // A replacement is refused only when it grows the text past the limit. Equal or shorter
        // replacements always go through, even above the limit. For example, with a limit of 5 and
        // 10 characters, replacing 1 selected character with "z" is allowed.
        if (with.size() > end() - start() && text.size() - (end() - start()) + with.size() > limit) return;
        text.replace(start(), end() - start(), with);
        // After a replacement the selection collapses just after the inserted text.
        anchor = caret = start() + with.size();
    }
    void move(std::size_t to, bool extend) {
        caret = to;
        // When extending, the anchor stays where it is, so only the caret end moves.
        if (!extend) anchor = to;
    }
};

TEST_F(EditWindow, RandomMessagesAndKeysKeepTextSelectionAndCaretAsTheModelSays) {
    Window* w = makeEdit();
    setFocus(w);
    Model model;
    // A fixed seed makes any failing step number repeat from run to run.
    std::mt19937 random(20240607);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const auto randomText = [&](std::size_t most) {
        std::string t(std::size_t(pick(int(most) + 1)), ' ');
        // Produces bytes from 0x20 to 0xFF. DEL (0x7F) is swapped out because the window does not
        // insert it as text.
        for (char& c : t) c = char(0x20 + pick(0xE0));
        for (char& c : t) if (c == 0x7F) c = 'x';
        return t;
    };
    for (int step = 0; step < 4000; ++step) {
        const bool shift = pick(3) == 0;
        // The shift bit in the key data makes navigation keys extend the selection.
        const std::intptr_t held = packKey(1, shift ? kHeldShift : 0);
        switch (pick(12)) {
            case 0:
                model.text = randomText(40);
                // SetText resets the window's selection to 0, so the model does the same.
                model.anchor = model.caret = 0;
                sendMessage(w, Message::SetText, 0, std::intptr_t(model.text.c_str()));
                break;
            case 1: {
                // Values from -2 to 47 cover negative positions and positions past the end of a
                // text of at most 40 characters.
                const std::intptr_t a = pick(50) - 2, c = pick(50) - 2;
                sendMessage(w, Message::EditSetSelection, std::uintptr_t(a), c);
                const auto clampTo = [&](std::intptr_t v) {
                    return v < 0 ? model.text.size() : std::min(std::size_t(v), model.text.size());
                };
                if (a < 0) {
                    model.anchor = model.caret;
                } else {
                    model.anchor = clampTo(a);
                    model.caret = clampTo(c);
                }
                break;
            }
            case 2:
                // Limits from 0 to 29. The model maps 0 to the largest limit, matching the window.
                model.limit = std::size_t(pick(30));
                sendMessage(w, Message::EditLimitText, model.limit);
                if (model.limit == 0) model.limit = kEditLargestLimit;
                break;
            case 3:
                // Margins from -10 to 139 may be negative or wider than the box. They change the
                // drawing but never the text or the selection.
                sendMessage(w, Message::EditSetMargins, kEditLeftMargin | kEditRightMargin,
                            packPoint(pick(150) - 10, pick(150) - 10));
                break;
            case 4: case 5: {
                const char c = char(0x20 + pick(0x5F));
                // The KeyDown of a printable key does not edit. Only the Character message
                // inserts, so the model replaces just once.
                sendMessage(w, Message::KeyDown, std::uintptr_t(c), held);
                sendMessage(w, Message::Character, std::uintptr_t(static_cast<unsigned char>(c)), held);
                model.replace({&c, 1});
                break;
            }
            case 6:
                sendMessage(w, Message::KeyDown, std::uintptr_t(KeyCode::Backspace), held);
                // With no selection, Backspace first selects the character before the caret, then
                // deletes the selection. At position 0 there is nothing to delete.
                if (model.start() == model.end() && model.caret > 0) model.anchor = model.caret - 1;
                model.replace({});
                break;
            case 7:
                sendMessage(w, Message::KeyDown, std::uintptr_t(KeyCode::Delete), held);
                // Delete mirrors Backspace, taking the character after the caret unless the caret
                // is at the end.
                if (model.start() == model.end() && model.caret < model.text.size()) model.anchor = model.caret + 1;
                model.replace({});
                break;
            case 8: {
                const bool toLeft = pick(2) == 0;
                sendMessage(w, Message::KeyDown, std::uintptr_t(toLeft ? KeyCode::Left : KeyCode::Right), held);
                // Without Shift, a non-empty selection collapses to its start or end. Otherwise
                // the caret moves one place, clamped to 0 and to the text's length.
                if (model.anchor != model.caret && !shift) model.move(toLeft ? model.start() : model.end(), false);
                else if (toLeft) model.move(model.caret > 0 ? model.caret - 1 : 0, shift);
                else model.move(std::min(model.caret + 1, model.text.size()), shift);
                break;
            }
            case 9: {
                const bool home = pick(2) == 0;
                sendMessage(w, Message::KeyDown, std::uintptr_t(home ? KeyCode::Home : KeyCode::End), held);
                model.move(home ? 0 : model.text.size(), shift);
                break;
            }
            case 10: {
                std::string buffer(std::size_t(pick(60)), '#');
                const auto n = sendMessage(w, Message::GetText, buffer.size(), std::intptr_t(buffer.data()));
                // The window copies min(length, size - 1) characters, and nothing into an empty
                // buffer.
                const std::size_t expected = buffer.empty() ? 0 : std::min(model.text.size(), buffer.size() - 1);
                ASSERT_EQ(std::size_t(n), expected) << "step " << step;
                ASSERT_EQ(buffer.substr(0, expected), model.text.substr(0, expected)) << "step " << step;
                break;
            }
            default:
                // Only pick 11 reaches this branch, since every other value has its own case.
                dispatchPendingMessages();  // paints whatever changed
                break;
        }
        // ASSERT stops the run at the first step where the window and the model disagree, and
        // reports that step.
        ASSERT_EQ(text(w), model.text) << "step " << step;
        ASSERT_EQ(selection(w), (Selection{std::uint32_t(model.start()), std::uint32_t(model.end()),
                                           std::uint32_t(model.caret)}))
            << "step " << step;
    }
}

}  // namespace
