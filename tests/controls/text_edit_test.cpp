// The text edit on the headless screen: opening the edit window on a click or a double
// click, typing into it through the scripted input, ending with Return, Escape, a click
// elsewhere or another control taking the key focus, what the listener hears, the
// 255-character limit, the display hooks, and removal and destruction while editing.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>

#include "control_fixture.h"
#include "drawing_fixture.h"
#include "text_edit.h"

namespace {

using namespace orbitone;
using namespace orbitone::testing;
namespace pf = orbitone::platform;
namespace hl = orbitone::platform::headless;

// The control's rectangle in frame coordinates, so click() lands on its middle at (70, 40). The
// edit window that opens over it is one pixel wider and taller, reaching 121 and 51, as the
// opening test checks.
constexpr Rect kEditRect{20, 30, 120, 50};
// A second rectangle below kEditRect that does not overlap it, so a click on it reaches a
// different control.
constexpr Rect kOtherRect{20, 80, 120, 100};
// Tags appear in the listener's log lines, so kTag gives "changed 7 ..." and kOtherTag gives
// "changed 8 ...".
constexpr std::int32_t kTag = 7;
constexpr std::int32_t kOtherTag = 8;
// The text and box colours are far apart, so a pixel of the edit window can be told to be
// background (kBox) or selection (kText).
constexpr Color kText{250, 240, 40, 255};
constexpr Color kBox{20, 40, 120, 255};

// Notes "changed <tag> '<text>'" for every text the listener hears of.
class TextListener : public RecordingListener {
public:
    explicit TextListener(Log* log) : RecordingListener(log) {}
    // Only a CTextEdit has its text read; any other control is logged with empty quotes. The
    // context pointer is kept on every call, but its offset only when it is non-null, so offsets
    // can be shorter than contexts.
    void controlChanged(CPaintContext* context, CControl* control) override {
        // Zero-filled so the text stays empty when the control is not a CTextEdit.
        char text[kDisplayTextSize] = {};
        if (auto* edit = dynamic_cast<CTextEdit*>(control)) edit->getText(text);
        log->push_back("changed " + std::to_string(control->getTag()) + " '" + text + "'");
        contexts.push_back(context);
        if (context != nullptr) offsets.push_back(context->offset);
    }
    std::vector<CPaintContext*> contexts;
    std::vector<Point> offsets;
};

// A container that notes the messages its children send it.
class NotingContainer : public CViewContainer {
public:
    NotingContainer(const Rect& size, Log* log) : CViewContainer(size, nullptr), log(log) {}
    // The message is compared as a pointer, so only a message sent with the kMsgLooseFocus
    // constant itself is noted. It is then passed to the base class, so the container's usual
    // handling still runs.
    std::int32_t onMessage(CView* sender, const char* message) override {
        if (message == kMsgLooseFocus) log->push_back("container LooseFocus");
        return CViewContainer::onMessage(sender, message);
    }
    Log* log;
};

// Each helper builds a headless input script and plays it at once, so by the time a helper returns
// its clicks and keys have reached the frame and whichever window has the focus.
class TextEdit : public ControlScreen {
public:
    // Every control made here reports to textListener and draws in kText on kBox. The caller
    // either hands it to the frame with add() or releases it itself.
    CTextEdit* makeEdit(const Rect& r = kEditRect, const char* text = "0.50", std::int32_t style = 0,
                        std::int32_t tag = kTag) {
        auto* edit = new CTextEdit(r, &textListener, tag, text, nullptr, style);
        edit->setValueTextColor(kText);
        edit->setBoxColor(kBox);
        return edit;
    }
    // Clicks the middle of a rectangle of the frame.
    void click(const Rect& r) {
        hl::InputScript input = hl::script();
        // The integer middle of the rectangle: for kEditRect this is ((20 + 120) / 2, (30 + 50) /
        // 2) = (70, 40).
        tap(input, at((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        play();
    }
    void type(std::string_view text) {
        hl::script().type(text);
        play();
    }
    void key(pf::KeyCode code) {
        hl::script().key(code);
        play();
    }
    // Reads the edit window's own text, which can differ from the control's text until editing
    // ends and the control takes it over.
    static std::string editWindowText(CTextEdit* edit) {
        char buffer[kDisplayTextSize] = {};
        pf::sendMessage(edit->getEditWindow(), pf::Message::GetText, sizeof buffer, std::intptr_t(buffer));
        return buffer;
    }
    static std::string textOf(CTextEdit* edit) {
        char buffer[kDisplayTextSize] = {};
        edit->getText(buffer);
        return buffer;
    }
    // rfind at position 0 is a prefix test. It keeps only the "changed" lines and drops other
    // notes such as modifierClicked or container LooseFocus.
    Log changes() const {
        Log out;
        for (const std::string& line : log)
            if (line.rfind("changed", 0) == 0) out.push_back(line);
        return out;
    }

protected:
    // Writes into the fixture's log, which is where changes() reads from.
    TextListener textListener{&log};
};

// ---------------------------------------------------------------------------------
// Opening

TEST_F(TextEdit, AClickOpensTheEditWindowOverTheControlWithItsTextSelectedAndTheKeyboard) {
    CTextEdit* edit = add(makeEdit());
    EXPECT_FALSE(edit->isEditing());
    click(kEditRect);
    ASSERT_TRUE(edit->isEditing());
    pf::Window* w = edit->getEditWindow();
    EXPECT_EQ(pf::getClassName(w), pf::kEditClassName);
    EXPECT_EQ(pf::getParent(w), frame->getWindow());
    EXPECT_EQ(pf::windowUserData(w), edit);
    EXPECT_EQ(pf::windowProcedure(w), &CTextEdit::editWindowProc);
    // Both style bits are masked out, so any other style bits the window carries do not matter.
    EXPECT_EQ(pf::getWindowStyle(w) & (pf::kStyleEditAutoHorizontalScroll | pf::kStyleEditCenter),
              pf::kStyleEditAutoHorizontalScroll | pf::kStyleEditCenter);
    pf::PixelRect r;
    ASSERT_TRUE(pf::getWindowRect(w, r));
    // Screen pixels: kOrigin plus the control's corner (20, 30), and one past its right and bottom
    // edges.
    EXPECT_EQ(r, (pf::PixelRect{kOrigin.x + 20, kOrigin.y + 30, kOrigin.x + 121, kOrigin.y + 51}));
    EXPECT_EQ(editWindowText(edit), "0.50");
    // Both values start at 9, so a message that wrote nothing would fail the checks that follow.
    std::uint32_t start = 9, end = 9;
    pf::sendMessage(w, pf::Message::EditGetSelection, std::uintptr_t(&start), std::intptr_t(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 4u);
    EXPECT_EQ(pf::sendMessage(w, pf::Message::EditGetLimitText), 255);
    EXPECT_EQ(pf::sendMessage(w, pf::Message::EditGetMargins), pf::packPoint(0, 0));
    // The window asks for all keys, so Return and Escape reach the edit window itself rather than
    // any dialog handling.
    EXPECT_EQ(pf::sendMessage(w, pf::Message::GetDialogCode), std::intptr_t(pf::kDialogCodeWantAllKeys));
    // The display font's size (12 for font 3, within the control's 20 - 2), never bold.
    auto* font = reinterpret_cast<pf::Font*>(pf::sendMessage(w, pf::Message::GetFont));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->desc().height, -12);
    EXPECT_EQ(font->desc().weight, pf::kWeightNormal);
    EXPECT_EQ(font->desc().faceName, "Arial");
    // Both kinds of focus move together: the platform focus goes to the edit window, and the
    // frame's key focus goes to the control.
    EXPECT_EQ(pf::getFocus(), w);
    EXPECT_EQ(frame->getKeyFocusView(), edit);
    EXPECT_TRUE(changes().empty());
}

TEST_F(TextEdit, TheEditWindowIsDrawnInTheControlsColoursAndTheControlDrawsNothingUnderIt) {
    CTextEdit* edit = add(makeEdit());
    click(kEditRect);
    ASSERT_TRUE(edit->isEditing());
    pump();  // the edit window paints, asking the frame for its colours
    // The brush exists only after the edit window has painted and asked the frame for its colours.
    ASSERT_NE(edit->editBrush(), nullptr);
    EXPECT_EQ(edit->editBrush()->desc().color, toPlatformColor(kBox));
    const pf::Surface s = edit->getEditWindow()->clientBitmap()->surface();
    // (100, 20) lies inside the 101 × 21 window but away from the centred text, so it shows the
    // bare box colour.
    EXPECT_EQ(pixelAt(s, 100, 20), toPlatformColor(kBox));
    // All selected: the text's colour is the selection's background.
    bool selectionShown = false;
    // The middle row is scanned for any pixel in the text colour. With all of the text selected,
    // that colour appears as the selection's background.
    for (std::int32_t x = 0; x < s.width; ++x) selectionShown |= pixelAt(s, x, s.height / 2) == toPlatformColor(kText);
    EXPECT_TRUE(selectionShown);
    // The control itself paints nothing while it edits, and is clean afterwards.
    WindowScene scene(150, 60);
    // The redraw flag is forced on, so paint() runs and has to clear it even though it draws
    // nothing.
    edit->setNeedsRedraw(true);
    edit->paint(scene.context.get());
    EXPECT_TRUE(scene.looks(std::vector<std::string>(60, std::string(150, '.'))));
    EXPECT_FALSE(edit->needsRedraw());
    // Pictures: the edit window, and the screen with the frame and the edit window on it.
    const std::string saved = saveTestImage(s, "-edit-window");
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(hl::writeScreenPng((std::filesystem::path(saved).parent_path() / "TextEdit.Screen.png").string()));
}

TEST_F(TextEdit, WithEditOnDoubleClickOnlyTheSecondOfTwoQuickClicksOpens) {
    CTextEdit* edit = add(makeEdit(kEditRect, "x", styleEditOnDoubleClick));
    click(kEditRect);
    EXPECT_FALSE(edit->isEditing());  // the first click of its life never opens
    // Timing decides the pairing: the click 600 ms later is not paired with the first, but the one
    // 100 ms after that is.
    pf::sleepMilliseconds(600);
    click(kEditRect);
    EXPECT_FALSE(edit->isEditing());  // too late for a double click
    pf::sleepMilliseconds(100);
    click(kEditRect);
    EXPECT_TRUE(edit->isEditing());
}

TEST_F(TextEdit, AClickOnAControlThatEditsAlreadyChangesNothing) {
    CTextEdit* edit = add(makeEdit());
    click(kEditRect);
    pf::Window* w = edit->getEditWindow();
    ASSERT_NE(w, nullptr);
    // Called as the frame would call it: nothing happens.
    CPaintContext* context = frame->acquirePaintContext();
    // (30, 35) lies inside kEditRect.
    edit->onMouseDown(context, {30, 35}, buttonLeft);
    context->release();
    EXPECT_EQ(edit->getEditWindow(), w);
    // A click on the control lands in the edit window on top: it places the caret there.
    click(kEditRect);
    EXPECT_EQ(edit->getEditWindow(), w);
    EXPECT_EQ(pf::getFocus(), w);
    // The two values start different, so an equal pair proves the message wrote both, leaving a
    // caret with nothing selected.
    std::uint32_t start = 9, end = 0;
    pf::sendMessage(w, pf::Message::EditGetSelection, std::uintptr_t(&start), std::intptr_t(&end));
    EXPECT_EQ(start, end);
    EXPECT_TRUE(changes().empty());
}

TEST_F(TextEdit, ModifierClicksGoToTheListenerFirstAndOnlyTheLeftButtonOpens) {
    CTextEdit* edit = add(makeEdit());
    // An answer of 1 makes the listener take the modifier click, so the control does not open.
    textListener.modifierAnswer = 1;
    hl::InputScript input = hl::script();
    input.hold(hl::Modifier::Shift);
    tap(input, at(50, 40)).letGo(hl::Modifier::Shift);
    play();
    EXPECT_FALSE(edit->isEditing());
    EXPECT_EQ(log.back(), "modifierClicked 9");
    textListener.modifierAnswer = 0;
    input = hl::script();
    // With the listener declining, a right click still does not open the control: only the left
    // button does.
    tap(input, at(50, 40), hl::Button::Right);
    play();
    EXPECT_FALSE(edit->isEditing());
    // An inactive control ignores even a plain left click.
    edit->setMouseActive(false);
    click(kEditRect);
    EXPECT_FALSE(edit->isEditing());
}

// ---------------------------------------------------------------------------------
// Ending

TEST_F(TextEdit, ReturnEndsEditingAndTheListenerReadsTheTypedText) {
    CTextEdit* edit = add(makeEdit());
    click(kEditRect);
    const int idlesBefore = editor.idles;
    type("Ab 1!");
    // Removes the '!', leaving "Ab 1".
    key(pf::KeyCode::Backspace);
    key(pf::KeyCode::Return);
    EXPECT_FALSE(edit->isEditing());
    EXPECT_EQ(textOf(edit), "Ab 1");
    EXPECT_EQ(changes(), (Log{"changed 7 'Ab 1'"}));
    // The frame's window got the context, moved to the parent's (the frame's) corner.
    ASSERT_EQ(textListener.contexts.size(), 1u);
    EXPECT_NE(textListener.contexts[0], nullptr);
    // The control's parent is the frame, so the context is moved by nothing.
    EXPECT_EQ(textListener.offsets[0], (Point{0, 0}));
    EXPECT_GT(editor.idles, idlesBefore);  // the change is pumped
    EXPECT_EQ(frame->getKeyFocusView(), nullptr);
    EXPECT_EQ(pf::getFocus(), nullptr);
    // The brush made for painting the edit window is gone once editing ends.
    EXPECT_EQ(edit->editBrush(), nullptr);
    // Keys after the end go to nobody's edit window.
    type("zz");
    EXPECT_EQ(textOf(edit), "Ab 1");
}

TEST_F(TextEdit, ReturnWithTheTextUnchangedTellsNobody) {
    CTextEdit* edit = add(makeEdit());
    click(kEditRect);
    // The open selects all of "0.50", so typing "0.5" replaces it. Backspace then leaves "0.", and
    // "50" makes "0.50" again.
    type("0.5");
    key(pf::KeyCode::Backspace);
    type("50");  // typed over, back to what it was
    const int idlesBefore = editor.idles;
    key(pf::KeyCode::Return);
    EXPECT_FALSE(edit->isEditing());
    EXPECT_EQ(textOf(edit), "0.50");
    // The text ends as it began, so the listener is not called.
    EXPECT_TRUE(changes().empty());
    EXPECT_EQ(editor.idles, idlesBefore);  // nothing to pump either
    EXPECT_TRUE(edit->needsRedraw());      // its text shows again at the next idle
    frame->onIdle();
    EXPECT_FALSE(edit->needsRedraw());
}

TEST_F(TextEdit, EscapeAndAClickElsewhereEndEditingAsAFocusLossDoesTakingTheText) {
    struct Case {
        const char* what;
        void (*end)(TextEdit&);
    };
    const Case cases[] = {
        {"escape", [](TextEdit& t) { t.key(pf::KeyCode::Escape); }},
        {"a click on no view", [](TextEdit& t) { t.click({150, 120, 160, 130}); }},
        {"the focus taken", [](TextEdit&) { pf::setFocus(nullptr); }},
    };
    // Each case adds a fresh control and clears the log, so the expected single report belongs to
    // that case alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTextEdit* edit = add(makeEdit());
        log.clear();
        click(kEditRect);
        ASSERT_TRUE(edit->isEditing());
        type("typed");
        c.end(*this);
        // Lets the focus loss or click be delivered before the state is checked.
        pump();
        EXPECT_FALSE(edit->isEditing());
        // Every way of ending keeps the typed text and reports it, Escape included.
        EXPECT_EQ(changes(), (Log{"changed 7 'typed'"}));
        EXPECT_EQ(frame->getKeyFocusView(), nullptr);
        // Removes this case's control, so the next case's control is the only one under kEditRect.
        frame->removeChild(edit, true);
    }
}

TEST_F(TextEdit, ClickingAnotherTextEditEndsEditingReportsTheTextAndOpensTheOther) {
    CTextEdit* first = add(makeEdit());
    CTextEdit* second = add(makeEdit(kOtherRect, "other", 0, kOtherTag));
    click(kEditRect);
    type("new");
    // The click both closes the first control, reporting "new", and opens the second.
    click(kOtherRect);
    EXPECT_FALSE(first->isEditing());
    EXPECT_TRUE(second->isEditing());
    EXPECT_EQ(frame->getKeyFocusView(), second);
    EXPECT_EQ(pf::getFocus(), second->getEditWindow());
    EXPECT_EQ(changes(), (Log{"changed 7 'new'"}));
    // The frame's key focus given to another view ends it as well.
    type("more");
    // "more" replaced the selected "other", so the second control reports "more" as the frame
    // moves its key focus away.
    frame->setKeyFocusView(first);
    EXPECT_FALSE(second->isEditing());
    EXPECT_FALSE(pf::isWindow(pf::getFocus()));
    EXPECT_EQ(changes(), (Log{"changed 7 'new'", "changed 8 'more'"}));
    EXPECT_FALSE(first->isEditing());  // the frame does not open it
    EXPECT_EQ(frame->getKeyFocusView(), first);
}

TEST_F(TextEdit, TheParentHearsThatTheFocusWasLost) {
    // The edit sits at (10, 20) inside a box whose corner is (10, 10), so in frame coordinates it
    // covers kEditRect again.
    auto* box = new NotingContainer({10, 10, 190, 140}, &log);
    add(box);
    CTextEdit* edit = makeEdit({10, 20, 110, 40});
    box->addChild(edit);
    click({20, 30, 120, 50});
    ASSERT_TRUE(edit->isEditing());
    pf::PixelRect r;
    ASSERT_TRUE(pf::getWindowRect(edit->getEditWindow(), r));  // moved by the container's corner
    EXPECT_EQ(r, (pf::PixelRect{kOrigin.x + 20, kOrigin.y + 30, kOrigin.x + 121, kOrigin.y + 51}));
    type("boxed");
    key(pf::KeyCode::Return);
    EXPECT_EQ(changes(), (Log{"changed 7 'boxed'"}));
    // The context is moved to the container's corner, since the container is the edit's parent.
    EXPECT_EQ(textListener.offsets.back(), (Point{10, 10}));
    // The LooseFocus message to the parent arrives after the change report.
    EXPECT_EQ(log.back(), "container LooseFocus");
}

// ---------------------------------------------------------------------------------
// The text

TEST_F(TextEdit, HoldsAtMost255CharactersAndLosesNoneOfThem) {
    const std::string longText(300, 'k');
    CTextEdit* edit = add(makeEdit(kEditRect, longText.c_str()));
    // Construction keeps only the first 255 of the 300 characters.
    EXPECT_EQ(textOf(edit), std::string(255, 'k'));
    edit->setText(std::string(256, 'm').c_str());
    EXPECT_EQ(textOf(edit), std::string(255, 'm'));
    click(kEditRect);
    // Delete removes the selected 255 characters, so the typing starts from an empty window.
    key(pf::KeyCode::Delete);
    // The window's 255-character limit drops the last 45 'q's.
    type(std::string(300, 'q'));
    EXPECT_EQ(editWindowText(edit), std::string(255, 'q'));
    key(pf::KeyCode::Return);
    EXPECT_EQ(textOf(edit), std::string(255, 'q'));
    EXPECT_EQ(changes(), (Log{"changed 7 '" + std::string(255, 'q') + "'"}));
}

TEST_F(TextEdit, SetTextMarksTheControlOnlyWhenTheTextChanges) {
    // Not added to the frame, so the test releases it itself at the end. A null text gives an
    // empty one.
    CTextEdit* edit = makeEdit(kEditRect, nullptr);
    EXPECT_EQ(textOf(edit), "");
    edit->setNeedsRedraw(false);
    // The text is already empty, so a null text changes nothing and does not mark the control.
    edit->setText(nullptr);
    EXPECT_FALSE(edit->needsRedraw());
    edit->setText("a");
    EXPECT_TRUE(edit->needsRedraw());
    edit->setNeedsRedraw(false);
    edit->setText("a");
    EXPECT_FALSE(edit->needsRedraw());
    edit->getText(nullptr);  // nothing happens
    EXPECT_TRUE(edit->isOfKind("CTextEdit"));
    EXPECT_TRUE(edit->isOfKind("CParamDisplay"));
    EXPECT_TRUE(edit->isOfKind("CControl"));
    EXPECT_TRUE(edit->isOfKind("CView"));
    // isOfKind matches names exactly, including case.
    EXPECT_FALSE(edit->isOfKind("ctextedit"));
    EXPECT_EQ(edit->getTag(), kTag);
    EXPECT_EQ(edit->getListener(), &textListener);
    edit->release();
}

// Scales the value by 10 and prints one decimal: 0.25 becomes "2.5 dB".
void decibels(float value, char* text) { std::snprintf(text, kDisplayTextSize, "%.1f dB", double(value) * 10); }
void shouted(const char* text, char* display) {
    // Copies the text character by character in upper case: "abc" becomes "ABC".
    for (std::size_t i = 0; text[i] != '\0'; ++i) display[i] = char(std::toupper(static_cast<unsigned char>(text[i])));
}
void tagged(const char* text, char* display, void* userData) {
    // Prefixes the user data: with "u" and "abc" the result is "u:abc".
    std::snprintf(display, kDisplayTextSize, "%s:%s", static_cast<const char*>(userData), text);
}

TEST_F(TextEdit, DrawsTheTextThroughItsHooksAndAValueHookRewritesTheText) {
    // Each way drawn as a plain value display showing the expected text is drawn.
    struct Case {
        const char* what;
        void (*setUp)(CTextEdit&);
        const char* shown;
        const char* textAfter;
    };
    // Static, because the captureless lambdas in the table can only reach objects with static
    // storage.
    static char user[] = "u";
    const Case cases[] = {
        {"the text itself", [](CTextEdit&) {}, "abc", "abc"},
        {"a value hook", [](CTextEdit& e) { e.setValueToTextHook(&decibels); }, "2.5 dB", "2.5 dB"},
        {"a display hook", [](CTextEdit& e) { e.setTextToDisplayHook(&shouted); }, "ABC", "abc"},
        {"the display hook with data wins",
         [](CTextEdit& e) {
             e.setTextToDisplayHook(&shouted);
             e.setTextToDisplayHook2(&tagged, user);
             e.setValueToTextHook(&decibels);
         },
         "u:abc", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* edit = new CTextEdit({0, 0, 80, 16}, nullptr, 0, "abc", nullptr, 0);
        // With decibels as the value hook, 0.25 draws as "2.5 dB".
        edit->setValue(0.25f);
        c.setUp(*edit);
        // The scene is one pixel larger than the 80 × 16 control, in both directions.
        WindowScene drawn(81, 17);
        edit->paint(drawn.context.get());
        EXPECT_FALSE(edit->needsRedraw());
        // A value hook rewrites the stored text, while display hooks change only what is drawn. In
        // the last case the text stays "abc" even though a value hook is set.
        EXPECT_EQ(textOf(edit), c.textAfter);

        // Static, because the captureless lambda given to plain has to read it.
        static const char* expectedText = nullptr;
        expectedText = c.shown;
        auto* plain = new CParamDisplay({0, 0, 80, 16}, nullptr, 0);
        // The plain display always draws the expected text, so the two surfaces match only if the
        // edit drew exactly that text.
        plain->setValueToTextHook([](float, char* text) { std::strcpy(text, expectedText); });
        WindowScene expected(81, 17);
        plain->paint(expected.context.get());
        EXPECT_TRUE(surfacesEqual(drawn.window.surface(), expected.window.surface()));
        edit->release();
        plain->release();
    }
}

// ---------------------------------------------------------------------------------
// Leaving while editing

TEST_F(TextEdit, RemovingAContainerThatHoldsTheEditingControlEndsEditingFirst) {
    auto* box = new CViewContainer({10, 10, 190, 140}, nullptr);
    add(box);
    CTextEdit* edit = makeEdit({10, 20, 110, 40});
    box->addChild(edit);
    click({20, 30, 120, 50});
    ASSERT_TRUE(edit->isEditing());
    pf::Window* w = edit->getEditWindow();
    type("left");
    // The editing control is a child of the box, so removing the box has to end editing, which
    // reports "left".
    frame->removeChild(box, true);
    EXPECT_FALSE(pf::isWindow(w));
    EXPECT_EQ(frame->getKeyFocusView(), nullptr);
    EXPECT_EQ(changes(), (Log{"changed 7 'left'"}));
    // The next click and keys reach no control that is gone.
    click(kEditRect);
    type("more");
    EXPECT_EQ(changes(), (Log{"changed 7 'left'"}));
}

TEST_F(TextEdit, AControlDestroyedWhileEditingClosesItsWindowAndTellsNobody) {
    CTextEdit* edit = add(makeEdit());
    click(kEditRect);
    pf::Window* w = edit->getEditWindow();
    ASSERT_NE(w, nullptr);
    type("unsaid");
    hl::script().after(20).type("late");
    // The frame goes with the editor: every view with it.
    frame->release();
    frame = nullptr;
    EXPECT_FALSE(pf::isWindow(w));
    EXPECT_EQ(pf::getFocus(), nullptr);
    play();
    // Not even "unsaid" is reported when the control is destroyed.
    EXPECT_TRUE(changes().empty());
}

// ---------------------------------------------------------------------------------
// Robustness

TEST_F(TextEdit, RandomClicksKeysAndTextKeepOneEditWindowAtMostAndTellOnlyChanges) {
    // Tags 1 to 3 stay single digits, which the parsing of the report lines further down relies
    // on.
    CTextEdit* edits[] = {add(makeEdit(kEditRect, "a", 0, 1)), add(makeEdit(kOtherRect, "b", 0, 2)),
                          add(makeEdit({130, 30, 190, 50}, "c", styleEditOnDoubleClick, 3))};
    // The fourth place lies over no control, so clicking it ends any editing.
    const Rect places[] = {kEditRect, kOtherRect, {130, 30, 190, 50}, {150, 120, 160, 130}};
    // A fixed seed makes every run replay the same 600 steps.
    std::uint32_t seed = 424242;
    const auto next = [&seed](std::uint32_t n) {
        // A linear congruential step. The result is shifted right by 8 to drop the low bits, which
        // repeat quickly in such a generator.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    std::string expected[3] = {"a", "b", "c"};
    std::string typedSince[3];
    for (int step = 0; step < 600; ++step) {
        // Two of the six outcomes click, one types a letter, two press keys, and one sleeps.
        switch (next(6)) {
            case 0: case 1: click(places[next(4)]); break;
            case 2: type(std::string(1, char('a' + next(26)))); break;
            case 3: key(next(2) ? pf::KeyCode::Backspace : pf::KeyCode::Return); break;
            case 4: key(next(2) ? pf::KeyCode::Escape : pf::KeyCode::Left); break;
            // Sleeps of up to 399 ms let clicks on the third control sometimes pair into a double
            // click and sometimes not.
            default: pf::sleepMilliseconds(next(400)); break;
        }
        int open = 0;
        for (CTextEdit* e : edits) open += e->isEditing();
        ASSERT_LE(open, 1) << "step " << step;
        for (CTextEdit* e : edits)
            if (e->isEditing()) {
                ASSERT_EQ(frame->getKeyFocusView(), e) << "step " << step;
                ASSERT_EQ(pf::getFocus(), e->getEditWindow()) << "step " << step;
            }
        // Every report names a change of its control's text.
        for (const std::string& line : changes()) {
            // In "changed N '...'" the tag digit is at index 8. substr(11, size - 12) strips
            // "changed N '" and the closing quote: "changed 2 'bq'" has size 14 and gives "bq".
            const int tag = line[8] - '0';
            const std::string text = line.substr(11, line.size() - 12);
            // Each report must differ from that control's last known text, since only changes are
            // reported.
            ASSERT_NE(text, expected[tag - 1]) << line;
            expected[tag - 1] = text;
        }
        log.clear();
        for (int i = 0; i < 3; ++i) {
            // A control that is not editing must hold the last text reported for it.
            if (!edits[i]->isEditing()) {
                ASSERT_EQ(textOf(edits[i]), expected[i]) << "step " << step;
            }
        }
    }
}

}  // namespace
