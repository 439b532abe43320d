// The control base: its starting state, value-based redraw tracking, clamping, the
// reset-to-default click, the double-click rule on the virtual clock, gestures and idle
// through the frame, and the names it answers to.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "control_fixture.h"

namespace {

using namespace orbitone;
using namespace orbitone::testing;
namespace pf = orbitone::platform;
namespace hl = orbitone::platform::headless;

// Quiet NaN: every comparison with it is false, which the redraw and clamping cases rely on.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A control that notes its clicks: reset clicks are handled as every control handles
// them; any other click asks whether it completes a double click.
class TestControl : public CControl {
public:
    // Every argument goes straight to CControl; most tests pass no background, so the image stays
    // null unless one is given.
    TestControl(const Rect& size, CValueListener* listener, std::int32_t tag, CImage* background = nullptr)
        : CControl(size, listener, tag, background) {}
    // Clearing the mark here also records the current value as last drawn, as
    // IsDirtyWhileItsValueDiffersFromTheValueLastDrawn shows. The count lets
    // ASetValueIsRepaintedAtTheNextIdle see whether an idle pass really painted.
    void paint(CPaintContext*) override {
        ++paints;
        setNeedsRedraw(false);
    }
    // The order of the checks matters. acceptClick drops right clicks and clicks on inactive
    // controls. handleDefaultClick then takes the reset click. Only a plain click that passes both
    // reaches detectDoubleClick, so doubleClicks gets one entry per such click.
    void onMouseDown(CPaintContext* context, Point, std::int32_t buttons) override {
        if (!acceptClick(context, buttons)) return;
        if (handleDefaultClick(context, buttons)) return;
        doubleClicks.push_back(detectDoubleClick());
    }
    using CControl::liveFrame;

    int paints = 0;
    // One entry per plain left click, in click order: true where detectDoubleClick said that click
    // completed a double click.
    std::vector<bool> doubleClicks;
};

using ControlBase = ControlScreen;

// A new control is dirty because its last drawn value (1) differs from its value (0).
TEST_F(ControlBase, StartsWithItsDefaultsDirtyAndHoldingItsBackground) {
    CImage* image = new CImage(4, 4);
    TestControl control({10, 20, 30, 40}, &listener, 42, image);
    // One reference is the test's and one is the control's, so retaining the background is visible
    // as 2. The test drops its own at the end.
    EXPECT_EQ(image->getReferenceCount(), 2);
    EXPECT_EQ(control.getBackgroundImage(), image);
    EXPECT_EQ(control.getTag(), 42);
    EXPECT_EQ(control.getListener(), &listener);
    EXPECT_EQ(control.getLastDrawnValue(), 1.0f);
    EXPECT_EQ(control.getResetValue(), 0.5f);
    EXPECT_EQ(control.getValue(), 0.0f);
    EXPECT_EQ(control.getMin(), 0.0f);
    EXPECT_EQ(control.getMax(), 1.0f);
    EXPECT_EQ(control.getWheelStep(), 0.1f);
    EXPECT_EQ(control.getImageOrigin(), (Point{0, 0}));
    // The delay is taken from the headless screen's double-click time when the control is built.
    EXPECT_EQ(control.getDoubleClickDelay(), 500);  // the headless screen's setting
    EXPECT_FALSE(control.isTransparent());
    EXPECT_TRUE(control.isMouseActive());
    EXPECT_TRUE(control.needsRedraw());
    Rect area;
    // getMouseArea fills the rect it is given and returns it; here that is the control's own size.
    EXPECT_EQ(control.getMouseArea(area), (Rect{10, 20, 30, 40}));
    image->release();
}

// Each control reads the system time as it is built: 100 is raised to the floor of 250, while 400
// is kept as it is.
TEST_F(ControlBase, ASystemDoubleClickTimeBelow250IsRaisedTo250) {
    hl::setDoubleClickTime(100);
    TestControl raised({0, 0, 10, 10}, nullptr, 0);
    EXPECT_EQ(raised.getDoubleClickDelay(), 250);
    hl::setDoubleClickTime(400);
    TestControl kept({0, 0, 10, 10}, nullptr, 0);
    EXPECT_EQ(kept.getDoubleClickDelay(), 400);
}

// setNeedsRedraw(false) makes the last drawn value equal the value (0 here), so the control is
// clean. setValue alone then dirties it, because the two values differ.
TEST_F(ControlBase, IsDirtyWhileItsValueDiffersFromTheValueLastDrawn) {
    TestControl control({0, 0, 10, 10}, nullptr, 0);
    control.setNeedsRedraw(false);
    EXPECT_FALSE(control.needsRedraw());
    EXPECT_EQ(control.getLastDrawnValue(), 0.0f);
    control.setValue(0.25f);
    EXPECT_TRUE(control.needsRedraw());
    control.paint(nullptr);
    EXPECT_FALSE(control.needsRedraw());
    EXPECT_EQ(control.getLastDrawnValue(), 0.25f);

    // Marking sets a last drawn value the value cannot equal.
    struct Case {
        float value, lastDrawn;
    };
    // Marking picks a last drawn value the value cannot equal. For values 0, 0.7 and NaN it picks
    // -1; for the value -1 it picks 0 instead.
    for (const Case c : {Case{-1.0f, 0.0f}, Case{0.0f, -1.0f}, Case{0.7f, -1.0f}, Case{kNaN, -1.0f}}) {
        SCOPED_TRACE(c.value);
        control.setValue(c.value);
        control.setNeedsRedraw(true);
        EXPECT_EQ(control.getLastDrawnValue(), c.lastDrawn);
        EXPECT_TRUE(control.needsRedraw());
        control.setNeedsRedraw(false);
        EXPECT_FALSE(control.needsRedraw());
    }
    // A NaN differs from every number; once a NaN is drawn it is not drawn again.
    control.setValue(0.5f);
    // A NaN last drawn value differs from 0.5, so the control is dirty.
    control.setLastDrawnValue(kNaN);
    EXPECT_TRUE(control.needsRedraw());
    // With both values NaN the control counts as clean, so two NaNs are treated as equal here;
    // otherwise a NaN value would ask for a repaint on every pass.
    control.setValue(kNaN);
    EXPECT_FALSE(control.needsRedraw());
    // The view's own mark counts as well.
    control.setValue(0.5f);
    control.setLastDrawnValue(0.5f);
    // Calling the base directly sets only the view's own flag; needsRedraw still reports it
    // although the two values are equal.
    control.CView::setNeedsRedraw(true);
    EXPECT_TRUE(control.needsRedraw());
}

// setValue stores the value as given; only clampValue moves it into [min, max].
TEST_F(ControlBase, ClampingKeepsTheValueInItsRangeAndLeavesANaN) {
    struct Case {
        float min, max, value, clamped;
    };
    // Infinities and 1e30 land on the ends. With min equal to max (0.2), any value collapses to
    // 0.2.
    const Case cases[] = {
        {0, 1, 0.5f, 0.5f}, {0, 1, 1.5f, 1.0f}, {0, 1, -2.0f, 0.0f},      {0, 1, kInf, 1.0f},
        {0, 1, -kInf, 0.0f}, {-5, 5, 7.0f, 5.0f}, {0.2f, 0.2f, 0.9f, 0.2f}, {0, 1, 1e30f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TestControl control({0, 0, 10, 10}, nullptr, 0);
        control.setMin(c.min);
        control.setMax(c.max);
        control.setValue(c.value);
        EXPECT_EQ(control.getValue(), c.value);  // kept until clamped
        control.clampValue();
        EXPECT_EQ(control.getValue(), c.clamped);
    }
    TestControl control({0, 0, 10, 10}, nullptr, 0);
    // clampValue leaves a NaN value as it is.
    control.setValue(kNaN);
    control.clampValue();
    EXPECT_TRUE(std::isnan(control.getValue()));
}

TEST_F(ControlBase, OnlyLeftWithControlAloneResetsToTheResetValue) {
    struct Case {
        std::vector<hl::Modifier> held;
        std::int32_t buttons;
        bool resets;
    };
    const Case cases[] = {
        {{hl::Modifier::Control}, 17, true},
        {{hl::Modifier::Control, hl::Modifier::Shift}, 25, false},
        {{hl::Modifier::Control, hl::Modifier::Alt}, 49, false},
        {{hl::Modifier::Shift}, 9, false},
        {{}, 1, false},
    };
    // A reset value of 0.25 differs from the 0.75 set before each click, so a reset shows in the
    // value.
    auto* control = add(new TestControl({10, 10, 50, 50}, &listener, 7));
    control->setResetValue(0.25f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        log.clear();
        control->setValue(0.75f);
        // The modifiers are held around the tap so the click's buttons carry them. Each case's
        // number is the buttons value the listener is told.
        hl::InputScript input = hl::script();
        for (hl::Modifier m : c.held) input.hold(m);
        tap(input, at(20, 20));
        for (hl::Modifier m : c.held) input.letGo(m);
        play();
        EXPECT_EQ(control->getValue(), c.resets ? 0.25f : 0.75f);
        Log expected;
        // A click with any bit in kModifierMask is first offered to the listener. A reset then
        // follows as a begin, changed, end bracket with tag 7.
        if (c.buttons & kModifierMask) expected.push_back("modifierClicked " + std::to_string(c.buttons));
        if (c.resets) expected.insert(expected.end(), {"begin 7", "changed 7 0.25", "end 7"});
        EXPECT_EQ(log, expected);
    }
}

// The value already equals the default reset value of 0.5. The reset is still taken and bracketed,
// but with no changed line in between.
TEST_F(ControlBase, AResetToTheValueItHasStillBracketsAGestureButTellsNoListener) {
    TestControl control({0, 0, 10, 10}, &listener, 3);
    frame->addChild(&control);
    control.setValue(0.5f);
    control.setNeedsRedraw(false);
    // Calling handleDefaultClick directly with no context; it returns true for the plain reset
    // buttons.
    EXPECT_TRUE(control.handleDefaultClick(nullptr, kDefaultClickButtons));
    EXPECT_EQ(log, (Log{"begin 3", "end 3"}));
    // Adding the right button makes this no reset click: it returns false and logs nothing.
    EXPECT_FALSE(control.handleDefaultClick(nullptr, kDefaultClickButtons | buttonRight));
    // Taken out of the frame before the stack object goes out of scope.
    frame->removeChild(&control, false);
}

TEST_F(ControlBase, AModifierClickTheListenerTakesGoesNoFurther) {
    auto* control = add(new TestControl({10, 10, 50, 50}, &listener, 7));
    control->setValue(0.75f);
    // A nonzero answer means the listener took the modifier click. The value stays at 0.75 and
    // onMouseDown returns before the double-click check.
    listener.modifierAnswer = 1;
    hl::InputScript input = hl::script();
    tap(input.hold(hl::Modifier::Control), at(20, 20)).letGo(hl::Modifier::Control);
    play();
    EXPECT_EQ(control->getValue(), 0.75f);
    EXPECT_EQ(log, (Log{"modifierClicked 17"}));
    EXPECT_TRUE(control->doubleClicks.empty());
}

TEST_F(ControlBase, RightClicksAndInactiveControlsAreIgnored) {
    auto* control = add(new TestControl({10, 10, 50, 50}, &listener, 7));
    hl::InputScript input = hl::script();
    // Two right clicks, the second with control held. Neither reaches doubleClicks nor the
    // listener.
    tap(input, at(20, 20), hl::Button::Right).after(1000).hold(hl::Modifier::Control);
    tap(input, at(20, 20), hl::Button::Right).letGo(hl::Modifier::Control);
    play();
    // An inactive control is called directly with a left click, and acceptClick turns it away.
    control->setMouseActive(false);
    std::int32_t buttons = buttonLeft;
    control->onMouseDown(nullptr, {20, 20}, buttons);
    EXPECT_TRUE(control->doubleClicks.empty());
    EXPECT_TRUE(log.empty());
}

TEST_F(ControlBase, TwoClicksWithinTheDoubleClickDelayMakeADoubleClick) {
    // 100 is raised to a 250 ms delay. A second click counts only when strictly less than 250 ms
    // after the first: 249 counts, 250 does not.
    hl::setDoubleClickTime(100);  // raised to 250
    struct Case {
        const char* name;
        std::uint32_t clockAt;
        std::vector<std::uint32_t> clicksAt;  // after clockAt
        std::vector<bool> doubleClicks;
    };
    // A completed double click starts a fresh count, so three quick clicks give false, true,
    // false. Across the clock's wrap, 0xFFFFFF00 plus 200 passes zero and the gap is still read as
    // 200.
    const Case cases[] = {
        {"200 ms apart", 1000, {0, 200}, {false, true}},
        {"249 ms apart", 1000, {0, 249}, {false, true}},
        {"250 ms apart", 1000, {0, 250}, {false, false}},
        {"300 ms apart", 1000, {0, 300}, {false, false}},
        {"three quick clicks", 1000, {0, 100, 200}, {false, true, false}},
        {"four quick clicks", 1000, {0, 100, 200, 300}, {false, true, false, true}},
        {"the first click at time 0", 0, {0, 100}, {false, true}},
        {"across the clock's wrap-around", 0xFFFFFF00u, {0, 200}, {false, true}},
        {"with the clock past 2^31", 0x90000000u, {0, 200}, {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* control = add(new TestControl({10, 10, 50, 50}, &listener, 7));
        // The clock is set to the script's start, so the control and the scripted times agree.
        hl::setClock(c.clockAt);
        hl::InputScript input(c.clockAt);
        for (std::uint32_t t : c.clicksAt) tap(input.at(c.clockAt + t), at(20, 20));
        play();
        EXPECT_EQ(control->doubleClicks, c.doubleClicks);
        // Each case builds a new control, so an earlier case's clicks cannot complete this one.
        frame->removeChild(control, true);
    }
}

TEST_F(ControlBase, TheFirstClickOfAControlsLifeNeverCompletesADoubleClick) {
    auto* first = add(new TestControl({10, 10, 50, 50}, &listener, 1));
    hl::InputScript input(1000);
    tap(input, at(20, 20));
    play();
    // A new control on the same spot: the click before it was made is not its own.
    frame->removeChild(first, true);
    auto* second = add(new TestControl({10, 10, 50, 50}, &listener, 2));
    hl::InputScript again = hl::script();
    // 50 ms after the first control's click, well inside the delay. The new control still reports
    // false because that click was not its own.
    tap(again.after(50), at(20, 20));
    play();
    EXPECT_EQ(second->doubleClicks, (std::vector<bool>{false}));
}

TEST_F(ControlBase, WithoutAFrameClockThereAreNoDoubleClicks) {
    TestControl loose({0, 0, 10, 10}, nullptr, 0);
    // With no frame there is no clock, and repeated calls stay false.
    EXPECT_FALSE(loose.detectDoubleClick());
    EXPECT_FALSE(loose.detectDoubleClick());
    // A frame without an editor reads its clock as 0 all the time.
    CFrame* editorless = new CFrame(kFrameSize, host, nullptr);
    TestControl control({0, 0, 10, 10}, nullptr, 0);
    editorless->addChild(&control);
    // The clock stays at 0, so the gap between calls would be 0 ms, yet no double click is
    // reported.
    EXPECT_FALSE(control.detectDoubleClick());
    hl::advanceClock(10);
    EXPECT_FALSE(control.detectDoubleClick());
    editorless->removeChild(&control, false);
    editorless->release();
}

TEST_F(ControlBase, GesturesAndIdleGoThroughTheFrameOnlyWhileTheControlIsInIt) {
    TestControl control({0, 0, 10, 10}, nullptr, 12);
    // Before addChild, liveFrame is null, so these calls reach neither the listener nor the
    // editor.
    control.beginGesture();
    control.endGesture();
    control.pumpIdle();
    EXPECT_TRUE(log.empty());
    frame->addChild(&control);
    EXPECT_EQ(control.liveFrame(), frame);
    control.beginGesture();
    control.pumpIdle();
    // The tag is read at each call, so the gesture begins as 12 and ends as 13.
    control.setTag(13);
    control.endGesture();
    EXPECT_EQ(log, (Log{"begin 12", "end 13"}));
    EXPECT_EQ(editor.idles, 1);
    frame->removeChild(&control, false);
    // After removal liveFrame is null again. Later calls add nothing to the log (still two lines)
    // and no idles (still one).
    EXPECT_EQ(control.liveFrame(), nullptr);
    control.beginGesture();
    control.pumpIdle();
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(editor.idles, 1);
}

TEST_F(ControlBase, TheBackgroundOffsetCanFollowTheControlsCorner) {
    TestControl control({30, 40, 70, 60}, nullptr, 0);
    control.setImageOrigin({5, 6});
    EXPECT_EQ(control.getImageOrigin(), (Point{5, 6}));
    // alignBackgroundOffset copies the control's top-left corner (30, 40) into the image origin.
    control.alignBackgroundOffset();
    EXPECT_EQ(control.getImageOrigin(), (Point{30, 40}));
}

// isOfKind matches exactly: case, trailing spaces and container names all fail, and null gives
// false.
TEST_F(ControlBase, AnswersToItsOwnNameAndItsBasesExactly) {
    TestControl control({0, 0, 10, 10}, nullptr, 0);
    EXPECT_TRUE(control.isOfKind("CControl"));
    EXPECT_TRUE(control.isOfKind("CView"));
    EXPECT_FALSE(control.isOfKind("ccontrol"));
    EXPECT_FALSE(control.isOfKind("CView "));
    EXPECT_FALSE(control.isOfKind("CViewContainer"));
    EXPECT_FALSE(control.isOfKind(nullptr));
}

TEST_F(ControlBase, ASetValueIsRepaintedAtTheNextIdle) {
    auto* control = add(new TestControl({10, 10, 50, 50}, &listener, 7));
    // paintNow and one idle settle the first drawing. From then on a clean control is not painted
    // again.
    frame->paintNow(nullptr);
    frame->onIdle();
    const int paints = control->paints;
    frame->onIdle();
    EXPECT_EQ(control->paints, paints);
    // setValue only makes the value differ from the last drawn one. The next idle paints exactly
    // once, and the idle after that paints nothing.
    control->setValue(0.3f);
    frame->onIdle();
    EXPECT_EQ(control->paints, paints + 1);
    frame->onIdle();
    EXPECT_EQ(control->paints, paints + 1);
}

}  // namespace
