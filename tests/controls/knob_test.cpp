// Knobs: the value-to-angle mapping both ways with the gap split, circular and linear
// drags with the process-wide mode, alt and shift, the wheel and the keys through the
// scripted input, drags that lose their window or their knob, the drawn handle, the
// handle image and the film strip's frame choice.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "anim_knob.h"
#include "control_fixture.h"
#include "drawing_fixture.h"
#include "knob.h"

namespace {

using namespace orbitone;
using namespace orbitone::testing;
namespace pf = orbitone::platform;
namespace hl = orbitone::platform::headless;

// Non-finite values feed the degenerate mapping and film-strip cases.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------------
// The mapping

TEST(KnobMapping, PointForValueFollowsTheSweepFromLowerLeftOverTheTop) {
    // 42 x 42 gives radius 21; with inset 3 the handle runs on a circle of radius 18 around (21,
    // 21).
    CKnob knob({0, 0, 42, 42}, nullptr, 0, nullptr, nullptr, {});  // radius 21, inset 3
    struct Case {
        float value;
        Point point;
    };
    // 0: (trunc(21 + cos(5 pi/4) x 18 + 0.5), trunc(21 - sin(5 pi/4) x 18 + 0.5)).
    for (const Case c : {Case{0.0f, {8, 34}}, Case{0.5f, {21, 3}}, Case{1.0f, {34, 34}}, Case{1.0f / 6, {3, 21}}}) {
        SCOPED_TRACE(c.value);
        knob.setValue(c.value);
        Point p;
        knob.pointForValue(p);
        EXPECT_EQ(p, c.point);
    }
}

TEST(KnobMapping, ValueForPointSnapsThePointsInTheGapToTheNearerEnd) {
    CKnob knob({0, 0, 42, 42}, nullptr, 0, nullptr, nullptr, {});
    struct Case {
        Point point;
        float value;
    };
    // The centre's angle is 0, which lies π/4 short of the maximum at -π/4. π/4 over the 3π/2
    // sweep is 1/6, so 1 - 1/6 = 5/6. Points in the gap below take the nearer end, split at
    // straight down: x 20 goes to 0, x 22 to 1.
    const Case cases[] = {
        {{21, 0}, 0.5f},                // straight above the centre
        {{0, 21}, 1.0f / 6},            // left: 45 degrees past the minimum
        {{42, 21}, 5.0f / 6},           // right
        {{20, 42}, 0.0f},               // just left of straight below: the minimum's half
        {{22, 42}, 1.0f},               // just right of it: the maximum's half
        {{3, 40}, 0.0f},                // inside the gap, near the minimum
        {{21, 21}, 5.0f / 6},           // the centre reads as angle 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(pointText(c.point));
        Point p = c.point;
        EXPECT_NEAR(knob.valueForPoint(p), c.value, 1e-6);
    }
}

TEST(KnobMapping, ValueAndPointAgreeBothWaysForEitherDirectionOfSweep) {
    struct Case {
        const char* name;
        float start, sweep, min, max;
    };
    // Half a turn from the top sweeps -π from π/2, covering the right half only.
    const Case cases[] = {
        {"clockwise", kDefaultSweepStart, kDefaultSweepAngle, 0, 1},
        {"counter-clockwise", -0.7853982f, 4.712389f, 0, 1},
        {"clockwise, -10 to 10", kDefaultSweepStart, kDefaultSweepAngle, -10, 10},
        {"half a turn from the top", 1.5707964f, -3.1415927f, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 400-pixel knob keeps the rounding of the integer point small against the 1% tolerance.
        CKnob knob({0, 0, 400, 400}, nullptr, 0, nullptr, nullptr, {});
        knob.setMin(c.min);
        knob.setMax(c.max);
        knob.setSweepStart(c.start);
        knob.setSweepAngle(c.sweep);
        for (int i = 0; i <= 20; ++i) {
            // 21 evenly spaced values from min to max. Each must come back from its own point.
            const float v = c.min + (c.max - c.min) * float(i) / 20;
            knob.setValue(v);
            Point p;
            knob.pointForValue(p);
            EXPECT_NEAR(knob.valueForPoint(p), v, (c.max - c.min) * 0.01f) << i;
        }
    }
}

// Going counter-clockwise from the lower right, the split is still at straight below, but the ends
// swap: left is the maximum and right the minimum.
TEST(KnobMapping, TheCounterClockwiseGapSplitsAtItsMiddleToo) {
    CKnob knob({0, 0, 42, 42}, nullptr, 0, nullptr, nullptr, {});
    knob.setSweepStart(-0.7853982f);  // lower right
    knob.setSweepAngle(4.712389f);    // over the top to lower left
    Point justLeft{20, 42}, justRight{22, 42}, top{21, 0};
    EXPECT_EQ(knob.valueForPoint(justLeft), 1.0f);
    EXPECT_EQ(knob.valueForPoint(justRight), 0.0f);
    EXPECT_NEAR(knob.valueForPoint(top), 0.5f, 1e-6);
}

TEST(KnobMapping, TheAnglesKeepTheRangeTheyWereSetWith) {
    CKnob knob({0, 0, 42, 42}, nullptr, 0, nullptr, nullptr, {});
    knob.setNeedsRedraw(false);
    // Changing the range alone does not recompute the angles, so 1 still draws at the old maximum.
    knob.setMax(2.0f);
    knob.setValue(1.0f);
    Point p;
    knob.pointForValue(p);
    EXPECT_EQ(p, (Point{34, 34}));  // still the old range: 1 at the maximum
    // Setting the sweep recomputes the angles from the current range and marks the knob dirty.
    knob.setSweepAngle(kDefaultSweepAngle);
    EXPECT_TRUE(knob.needsRedraw());
    knob.pointForValue(p);
    EXPECT_EQ(p, (Point{21, 3}));  // 1 is now the middle of 0 to 2
}

TEST(KnobMapping, DegenerateKnobsStillGiveFinitePointsAndValues) {
    struct Case {
        const char* name;
        Rect size;
        float min, max, sweep, value;
    };
    // An empty range, zero sweep, zero size, non-finite values and a rectangle near the int
    // limits. None may give a NaN value, and pointForValue may not convert out of range.
    const Case cases[] = {
        {"empty range", {0, 0, 42, 42}, 0.5f, 0.5f, kDefaultSweepAngle, 0.5f},
        {"no sweep", {0, 0, 42, 42}, 0, 1, 0.0f, 0.3f},
        {"no size", {5, 5, 5, 5}, 0, 1, kDefaultSweepAngle, 0.3f},
        {"NaN value", {0, 0, 42, 42}, 0, 1, kDefaultSweepAngle, kNaN},
        {"infinite value", {0, 0, 42, 42}, 0, 1, kDefaultSweepAngle, kInf},
        {"huge knob", {-2000000000, 0, 2000000000, 10}, 0, 1, kDefaultSweepAngle, 0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKnob knob(c.size, nullptr, 0, nullptr, nullptr, {});
        knob.setMin(c.min);
        knob.setMax(c.max);
        knob.setSweepAngle(c.sweep);
        knob.setValue(c.value);
        Point p;
        knob.pointForValue(p);  // the sanitizer checks the conversions
        // Fixed points, including ones far off the knob, plus the point just computed.
        for (Point q : {Point{0, 0}, Point{21, 42}, Point{-5, 100}, p}) {
            const float v = knob.valueForPoint(q);
            EXPECT_FALSE(std::isnan(v)) << pointText(q);
        }
    }
}

TEST(KnobMapping, AnswersToItsNames) {
    CKnob knob({0, 0, 42, 42}, nullptr, 0, nullptr, nullptr, {});
    CAnimKnob anim({0, 0, 42, 42}, nullptr, 0, 65, 42, nullptr, {});
    // Both knobs answer to CKnob and its bases; only the film-strip knob answers to CAnimKnob.
    for (const char* name : {"CKnob", "CControl", "CView"}) {
        EXPECT_TRUE(knob.isOfKind(name)) << name;
        EXPECT_TRUE(anim.isOfKind(name)) << name;
    }
    EXPECT_TRUE(anim.isOfKind("CAnimKnob"));
    EXPECT_FALSE(knob.isOfKind("CAnimKnob"));
    EXPECT_FALSE(knob.isOfKind("cknob"));
    EXPECT_FALSE(anim.isOfKind("CSlider"));
}

TEST(KnobMapping, TheHandleImageSetsTheInsetAndTakingItAwayKeepsIt) {
    CImage* handle = new CImage(7, 5);
    CKnob knob({0, 0, 42, 42}, nullptr, 0, nullptr, handle, {});
    // The inset is trunc(width x 0.5 + 2.5), so the 20-wide image below gives trunc(12.5) = 12.
    EXPECT_EQ(knob.getInset(), 6);  // trunc(7 x 0.5 + 2.5)
    EXPECT_EQ(handle->getReferenceCount(), 2);
    // Setting the image it already holds leaves the count at 2, so no second reference is taken.
    knob.setHandleImage(handle);  // the same image again
    EXPECT_EQ(handle->getReferenceCount(), 2);
    // Removing the image drops the knob's reference but leaves the inset where it was.
    knob.setHandleImage(nullptr);
    EXPECT_EQ(handle->getReferenceCount(), 1);
    EXPECT_EQ(knob.getInset(), 6);
    CImage* wide = new CImage(20, 3);
    knob.setHandleImage(wide);
    EXPECT_EQ(knob.getInset(), 12);
    wide->release();
    handle->release();
    CAnimKnob anim({0, 0, 42, 42}, nullptr, 0, 65, 42, nullptr, {});
    // The film-strip knob has no handle, and its inset is 0.
    EXPECT_EQ(anim.getInset(), 0);
}

// ---------------------------------------------------------------------------------
// Mouse, wheel and keys on the headless screen

class KnobInFrame : public ControlScreen {
protected:
    void SetUp() override {
        ControlScreen::SetUp();
        // The drag mode is process-wide, so each test starts circular. The first paint and idle
        // clear the new knob's dirty state, and the log is cleared so each test sees only its own
        // events.
        setProcessKnobDragMode(0);
        knob = add(new CKnob(kKnob, &listener, 5, nullptr, nullptr, {}));
        paintFrame();
        frame->onIdle();
        log.clear();
    }
    void TearDown() override {
        // Reset again so tests run after this fixture also start circular.
        setProcessKnobDragMode(0);
        ControlScreen::TearDown();
    }
    // The frame point of the knob's local point for value v, on a circle of radius 18.
    static Point pointOnKnob(double v) {
        // Uses the same angle formula as pointForValue but rounds with lround. For example, v =
        // 0.5 gives angle π/2, local (21, 3), frame (41, 23).
        const double angle = kDefaultSweepStart + kDefaultSweepAngle * v;
        return {kKnob.left + std::int32_t(std::lround(21 + std::cos(angle) * 18)),
                kKnob.top + std::int32_t(std::lround(21 - std::sin(angle) * 18))};
    }
    float valueAt(Point framePoint) {
        // Frame to local: subtract the knob's corner.
        Point local{framePoint.h - kKnob.left, framePoint.v - kKnob.top};
        return knob->valueForPoint(local);
    }
    Log gesturesOnly() const {
        Log out;
        for (const std::string& line : log)
            if (line.rfind("begin", 0) == 0 || line.rfind("end", 0) == 0) out.push_back(line);
        return out;
    }

    // The same 42 x 42 size as the mapping tests, so radius 21 and inset 3 hold here too.
    static constexpr Rect kKnob{20, 20, 62, 62};
    CKnob* knob = nullptr;
};

TEST_F(KnobInFrame, ACircularDragAcrossTheGapKeepsTheEndItWasNear) {
    const Point start = pointOnKnob(0.95), gapMinSide{kKnob.left + 15, kKnob.top + 40},
                low = pointOnKnob(0.2), back = pointOnKnob(0.46);
    // This point reads as the minimum when taken alone; the drag must still hold the maximum
    // there.
    ASSERT_EQ(valueAt(gapMinSide), 0.0f);
    hl::InputScript input = hl::script();
    input.moveTo(at(start)).press(hl::Button::Left);
    input.after(20).moveTo(at(gapMinSide));
    input.after(20).moveTo(at(low));
    input.after(20).moveTo(at(back));
    input.after(20).release(hl::Button::Left);
    play();
    // Three values for four positions: the move to 0.2 leaves the value held at 1 and adds
    // nothing.
    ASSERT_EQ(listener.values.size(), 3u);
    EXPECT_NEAR(listener.values[0], 0.95f, 0.02f);  // the click jumps to the pointer's angle
    EXPECT_EQ(listener.values[1], 1.0f);            // across the gap: held at the maximum
    EXPECT_NEAR(listener.values[2], 0.46f, 0.02f);  // back within half the range: tracking again
    EXPECT_EQ(listener.values[2], valueAt(back));
    EXPECT_EQ(gesturesOnly(), (Log{"begin 5", "end 5"}));
    // The drag also gives the knob key focus.
    EXPECT_EQ(frame->getKeyFocusView(), knob);
}

TEST_F(KnobInFrame, ALinearDragMovesHalfTheRangeOver100PixelsAndAThirdOfThatWithShift) {
    setProcessKnobDragMode(kKnobDragModeLinear);
    struct Case {
        const char* name;
        bool shiftFromStart;
        Point move;
        float expected;
    };
    // Linear drag: 200 pixels span the range. Rightward and upward movement raise the value,
    // leftward and downward lower it. 100 px right takes 0.2 to 0.7, and 40 down from 0.2 clamps
    // at 0. Shift makes 300 pixels span the range.
    const Case cases[] = {
        {"100 px right", false, {100, 0}, 0.7f},
        {"40 px up", false, {0, -40}, 0.4f},
        {"40 px down", false, {0, 40}, 0.0f},  // clamped
        {"right and down cancel", false, {30, 30}, 0.2f},
        {"100 px right with shift", true, {100, 0}, 0.2f + 100.0f / 300.0f},
        {"300 px right: clamped", false, {300, 0}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        knob->setValue(0.2f);
        listener.values.clear();
        const Point from{40, 40};
        hl::InputScript input = hl::script();
        if (c.shiftFromStart) input.hold(hl::Modifier::Shift);
        input.moveTo(at(from)).press(hl::Button::Left);
        for (int i = 1; i <= 10; ++i)
            input.after(10).moveTo(at(from.h + c.move.h * i / 10, from.v + c.move.v * i / 10));
        input.after(10).release(hl::Button::Left);
        if (c.shiftFromStart) input.letGo(hl::Modifier::Shift);
        play();
        EXPECT_NEAR(knob->getValue(), c.expected, 1e-5);
    }
}

TEST_F(KnobInFrame, ShiftPressedOrLetGoMidDragKeepsTheValueContinuous) {
    setProcessKnobDragMode(kKnobDragModeLinear);
    knob->setValue(0.2f);
    frame->onIdle();
    // The change of buttons is seen with the next move, and that move still goes at the
    // speed before the change; from there on the new speed holds, without a jump.
    const Point from{40, 40};
    hl::InputScript input = hl::script();
    input.moveTo(at(from)).press(hl::Button::Left);
    input.after(10).moveTo(at(from.h + 50, from.v));  // 0.2 + 50/200
    input.after(10).hold(hl::Modifier::Shift);
    input.after(10).moveTo(at(from.h + 53, from.v));  // + 3/200
    input.after(10).moveTo(at(from.h + 80, from.v));  // + 27/300
    input.after(10).letGo(hl::Modifier::Shift);
    input.after(10).moveTo(at(from.h + 100, from.v));  // + 20/300
    input.after(10).moveTo(at(from.h + 110, from.v));  // + 10/200
    input.after(10).release(hl::Button::Left);
    play();
    // One value per move; pressing and letting go of shift add none.
    ASSERT_EQ(listener.values.size(), 5u);
    EXPECT_NEAR(listener.values[0], 0.45f, 1e-5);
    EXPECT_NEAR(listener.values[1], 0.465f, 1e-5);
    EXPECT_NEAR(listener.values[2], 0.555f, 1e-5);
    EXPECT_NEAR(listener.values[3], 0.555f + 20.0f / 300, 1e-5);
    EXPECT_NEAR(listener.values[4], 0.555f + 20.0f / 300 + 0.05f, 1e-5);
}

TEST_F(KnobInFrame, AltInvertsTheDragModeForOneDrag) {
    // Pressed at the top of the knob without moving: a circular drag jumps to 0.5 there,
    // a linear one keeps the value.
    struct Case {
        std::int32_t mode;
        bool alt;
        bool linear;
    };
    // Modes 0 and 1 drag circularly and kKnobDragModeLinear drags linearly; holding alt turns each
    // into the other.
    for (const Case c : {Case{0, false, false}, Case{0, true, true}, Case{kKnobDragModeLinear, false, true},
                         Case{kKnobDragModeLinear, true, false}, Case{1, false, false}, Case{1, true, true}}) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.alt ? " with alt" : ""));
        setProcessKnobDragMode(c.mode);
        knob->setValue(0.2f);
        hl::InputScript input = hl::script();
        if (c.alt) input.hold(hl::Modifier::Alt);
        // Pressed 30 ms at local (21, 1), the top of the circle, without moving. A circular drag
        // jumps to 0.5 there; a linear one keeps 0.2.
        tap(input, at(kKnob.left + 21, kKnob.top + 1), hl::Button::Left, 30);
        if (c.alt) input.letGo(hl::Modifier::Alt);
        play();
        EXPECT_NEAR(knob->getValue(), c.linear ? 0.2f : 0.5f, 0.02f);
    }
    // The mode of the process, not of one frame, and the next drag follows it again.
    setProcessKnobDragMode(kKnobDragModeLinear);
    // The frame reports the process-wide mode.
    EXPECT_EQ(frame->getKnobDragMode(), kKnobDragModeLinear);
}

TEST_F(KnobInFrame, TheModifierSetsThatResetAndThoseThatDoNot) {
    setProcessKnobDragMode(kKnobDragModeLinear);  // so a click that is not a reset keeps the value
    struct Case {
        std::vector<hl::Modifier> held;
        bool resets;
    };
    // Only control alone resets to 0.5. With alt the click becomes circular: local (5, 5) lies at
    // 3π/4, and (5π/4 - 3π/4) / (3π/2) gives about 1/3.
    const Case cases[] = {
        {{hl::Modifier::Control}, true},                      // 17
        {{hl::Modifier::Control, hl::Modifier::Shift}, false},  // 25
        {{hl::Modifier::Control, hl::Modifier::Alt}, false},    // 49: alt makes it circular
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held.size());
        knob->setValue(0.9f);
        hl::InputScript input = hl::script();
        for (hl::Modifier m : c.held) input.hold(m);
        tap(input, at(kKnob.left + 5, kKnob.top + 5));
        for (hl::Modifier m : c.held) input.letGo(m);
        play();
        if (c.resets)
            EXPECT_EQ(knob->getValue(), 0.5f);
        else
            EXPECT_NE(knob->getValue(), 0.5f);
    }
}

TEST_F(KnobInFrame, TheWheelStepsByTheWheelStepAndATenthOfItWithShift) {
    struct Case {
        const char* name;
        int notches;
        bool shift;
        float from, expected;
    };
    // The wheel step is 0.1 and shift makes it 0.01. Three notches from 0.95 clamp at 1, and each
    // wheel event is one gesture.
    const Case cases[] = {
        {"one notch up", 1, false, 0.5f, 0.6f},
        {"one notch down", -1, false, 0.5f, 0.4f},
        {"with shift", 1, true, 0.5f, 0.51f},
        {"clamped at the maximum", 3, false, 0.95f, 1.0f},
        {"clamped at the minimum", -1, false, 0.05f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        knob->setValue(c.from);
        frame->onIdle();  // shown, as between any two events of a person
        log.clear();
        hl::InputScript input = hl::script();
        input.moveTo(at(30, 30));
        if (c.shift) input.hold(hl::Modifier::Shift);
        input.after(1).wheel(c.notches);
        if (c.shift) input.after(1).letGo(hl::Modifier::Shift);
        play();
        EXPECT_NEAR(knob->getValue(), c.expected, 1e-5);
        EXPECT_EQ(gesturesOnly(), (Log{"begin 5", "end 5"}));
    }
    // Nothing to change, nothing to tell.
    knob->setValue(1.0f);
    frame->onIdle();
    log.clear();
    hl::script().moveTo(at(30, 30)).after(1).wheel(1);
    play();
    EXPECT_TRUE(log.empty());
    // An inactive knob does not take the wheel.
    knob->setMouseActive(false);
    knob->setValue(0.5f);
    hl::script().after(1).wheel(1);
    play();
    EXPECT_EQ(knob->getValue(), 0.5f);
}

TEST_F(KnobInFrame, TheArrowKeysStepAndOtherKeysAreLeftToOthers) {
    struct Case {
        pf::KeyCode key;
        bool shift;
        float expected;
        std::int32_t answer;
    };
    // Right and up add 0.1, left and down subtract it, and shift makes 0.01. Home and Return are
    // answered -1, unhandled, and change nothing.
    const Case cases[] = {
        {pf::KeyCode::Right, false, 0.6f, 1}, {pf::KeyCode::Up, false, 0.6f, 1},
        {pf::KeyCode::Left, false, 0.4f, 1},  {pf::KeyCode::Down, false, 0.4f, 1},
        {pf::KeyCode::Up, true, 0.51f, 1},    {pf::KeyCode::Down, true, 0.49f, 1},
        {pf::KeyCode::Home, false, 0.5f, -1}, {pf::KeyCode::Return, false, 0.5f, -1},
    };
    // Inactive for the mouse, yet keys still step it.
    knob->setMouseActive(false);  // keys do not care
    for (const Case& c : cases) {
        SCOPED_TRACE(std::uint32_t(c.key));
        knob->setValue(0.5f);
        keyAnswers.clear();
        log.clear();
        hl::InputScript input = hl::script();
        if (c.shift) input.hold(hl::Modifier::Shift);
        input.after(1).key(c.key);
        if (c.shift) input.after(1).letGo(hl::Modifier::Shift);
        play();
        EXPECT_NEAR(knob->getValue(), c.expected, 1e-5);
        EXPECT_EQ(keyAnswers, std::vector<std::int32_t>{c.answer});
        if (c.answer != 1) {
            EXPECT_TRUE(log.empty());
            continue;
        }
        // Told without a context, inside a gesture.
        const Log told = gestureLog();
        ASSERT_EQ(told.size(), 3u);
        EXPECT_EQ(told[0], "begin 5");
        EXPECT_TRUE(told[1].ends_with(" key")) << told[1];
        EXPECT_EQ(told[2], "end 5");
    }
}

TEST_F(KnobInFrame, ADragEndsWhenTheFramesWindowGoesAway) {
    // The third idle destroys the window mid-drag. The drag loop must notice, end the gesture and
    // return, even though the button is never released.
    editor.onIdle = [&] {
        if (editor.idles == 3) pf::destroyWindow(host);
    };
    hl::script().moveTo(at(40, 40)).press(hl::Button::Left);  // never released
    pump();
    EXPECT_EQ(editor.idles, 3);
    EXPECT_EQ(gesturesOnly(), (Log{"begin 5", "end 5"}));
    EXPECT_FALSE(frame->isWindowOpen());
    editor.onIdle = nullptr;
    // The release comes after the window is gone and may not restart anything.
    hl::script().after(10).release(hl::Button::Left);
    play();
}

TEST_F(KnobInFrame, ADragEndsSafelyWhenTheKnobIsTakenOutOfTheFrame) {
    editor.onIdle = [&] {
        // Removing the knob mid-drag leaves the drag's reference as the last one. The drag must
        // end without touching a freed knob.
        if (editor.idles == 2) frame->removeChild(knob, true);  // the last references but the drag's
    };
    hl::InputScript input = hl::script();
    input.moveTo(at(40, 40)).press(hl::Button::Left).after(40).moveTo(at(45, 40)).after(40).release(hl::Button::Left);
    play();
    EXPECT_EQ(editor.idles, 2);
    EXPECT_EQ(frame->getChildCount(), 0);
    editor.onIdle = nullptr;
}

TEST_F(KnobInFrame, EveryPassOfADragLetsTheEditorIdle) {
    hl::InputScript input = hl::script();
    input.moveTo(at(40, 40)).press(hl::Button::Left).after(40).release(hl::Button::Left);
    play();
    // One idle per pass of the drag loop: the 40 ms hold is spent in passes of kIdleCost each,
    // plus the pass that sees the release.
    EXPECT_EQ(editor.idles, 40 / int(GestureEditor::kIdleCost) + 1);
}

// ---------------------------------------------------------------------------------
// Drawing

const pf::PlatformColor kGreyPixel = pf::makePlatformColor(127, 127, 127);
// The handle line is drawn white, the same '.' as untouched pixels, and its shadow grey.
const Legend kKnobLegend = {{kWhite, '.'}, {kBlue, 'b'}, {kGreyPixel, 'g'}, {kRed, 'r'}};

TEST(KnobDrawing, TheHandleIsALineToTheCentreWithItsShadowOnePixelLeft) {
    CImage* background = paintedImage(12, 12, [](std::int32_t, std::int32_t) { return kBlue; });
    WindowScene scene(16, 16);
    // 12 x 12 gives radius 6; with inset 3 the handle sits on a circle of radius 3, so 0.5 is at
    // local (6, 3).
    CKnob knob({2, 2, 14, 14}, nullptr, 0, background, nullptr, {});
    knob.setValue(0.5f);
    knob.paint(scene.context.get());
    // P = (6, 3): the shadow from (5, 3) down to (5, 6), the line from (6, 2) to (6, 5),
    // both leaving out their end pixel; the knob's corner is at (2, 2).
    EXPECT_TRUE(matchesPixelMap(scene.window.surface(), {0, 0, 16, 16},
                                {"................",
                                 "................",
                                 "..bbbbbbbbbbbb..",
                                 "..bbbbbbbbbbbb..",
                                 "..bbbbbb.bbbbb..",
                                 "..bbbbbg.bbbbb..",
                                 "..bbbbbg.bbbbb..",
                                 "..bbbbbgbbbbbb..",
                                 "..bbbbbbbbbbbb..",
                                 "..bbbbbbbbbbbb..",
                                 "..bbbbbbbbbbbb..",
                                 "..bbbbbbbbbbbb..",
                                 "..bbbbbbbbbbbb..",
                                 "..bbbbbbbbbbbb..",
                                 "................",
                                 "................"},
                                kKnobLegend));
    EXPECT_FALSE(knob.needsRedraw());
    // 0: P = (4, 8); the shadow (3, 8), (4, 7); the line (4, 7), (5, 6) over it.
    knob.setValue(0.0f);
    knob.paint(scene.context.get());
    EXPECT_TRUE(matchesPixelMap(scene.window.surface(), {2, 2, 14, 14},
                                {"bbbbbbbbbbbb",
                                 "bbbbbbbbbbbb",
                                 "bbbbbbbbbbbb",
                                 "bbbbbbbbbbbb",
                                 "bbbbbbbbbbbb",
                                 "bbbbbbbbbbbb",
                                 "bbbbb.bbbbbb",
                                 "bbbb.bbbbbbb",
                                 "bbbgbbbbbbbb",
                                 "bbbbbbbbbbbb",
                                 "bbbbbbbbbbbb",
                                 "bbbbbbbbbbbb"},
                                kKnobLegend));
    background->release();
}

TEST(KnobDrawing, AHandleImageIsCentredOnTheHandlePointAndKeyed) {
    // A 3 x 3 red cross on the white key colour.
    CImage* handle = paintedImage(3, 3, [](std::int32_t x, std::int32_t y) { return x == 1 || y == 1 ? kRed : kWhite; });
    CImage* background = paintedImage(20, 20, [](std::int32_t, std::int32_t) { return kBlue; });
    // Radius 10 minus inset 4 is 6, so 0.5 puts the handle at (10, 4) and the cross is centred
    // there.
    CKnob knob({0, 0, 20, 20}, nullptr, 0, background, handle, {});  // inset trunc(4) = 4
    knob.setValue(0.5f);  // P = (10, 4)
    WindowScene scene(20, 20);
    knob.paint(scene.context.get());
    std::vector<std::string> expected(20, std::string(20, 'b'));
    expected[3][10] = expected[4][9] = expected[4][10] = expected[4][11] = expected[5][10] = 'r';
    EXPECT_TRUE(matchesPixelMap(scene.window.surface(), {0, 0, 20, 20}, expected, kKnobLegend));
    handle->release();
    background->release();
}

// A film strip whose frame k is filled with the colour (k, 255 - k, 40), with a white
// (key) corner pixel.
pf::PlatformColor stripColor(std::int32_t frame) {
    // frame stays in byte range only up to 255, enough for the 65-frame strip.
    return pf::makePlatformColor(std::uint8_t(frame), std::uint8_t(255 - frame), 40);
}
CImage* filmStrip(std::int32_t frames, std::int32_t width, std::int32_t frameHeight) {
    return paintedImage(width, frames * frameHeight, [=](std::int32_t x, std::int32_t y) {
        // The first pixel of each frame is white, which the keyed and opaque cases tell apart.
        return x == 0 && y % frameHeight == 0 ? kWhite : stripColor(y / frameHeight);
    });
}

TEST(AnimKnob, ChoosesTheFrameByTruncation) {
    CImage* strip = filmStrip(65, 4, 42);
    CAnimKnob knob({0, 0, 4, 42}, nullptr, 0, 65, 42, strip, {});
    struct Case {
        float value;
        std::int32_t frame;
    };
    // Frame = trunc(value x 64), clamped to 0 to 64: 0.999 gives 63.9 and so 63, 0.0156 gives
    // 0.998 and so 0, and 3/64 - 1e-4 gives 2.99 and so 2. Infinities clamp and NaN gives frame 0.
    const Case cases[] = {
        {0.0f, 0},          {0.5f, 32},        {1.0f, 64},         {-0.3f, 0},
        {1.0f / 64, 1},     {0.999f, 63},      {0.0156f, 0},       {kNaN, 0},
        {1.7f, 64},         {kInf, 64},        {-kInf, 0},         {3.0f / 64 - 1e-4f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        knob.setValue(c.value);
        EXPECT_EQ(knob.filmStripOffset(), c.frame * 42);
        WindowScene scene(4, 42);
        knob.paint(scene.context.get());
        // Opaque: the whole frame, its key pixel too.
        EXPECT_TRUE(regionShows(scene.window.surface(), {0, 0, 4, 42}, [&](std::int32_t x, std::int32_t y) {
            return x == 0 && y == 0 ? kWhite : stripColor(c.frame);
        }));
    }
    strip->release();
}

TEST(AnimKnob, TheValueIsAFractionWhateverTheRange) {
    CImage* strip = filmStrip(11, 4, 10);
    CAnimKnob knob({0, 0, 4, 10}, nullptr, 0, 11, 10, strip, {});
    knob.setMin(-5.0f);
    knob.setMax(5.0f);
    // The range is ignored for the frame: 0.35 x 10 = 3.5 truncates to frame 3 (offset 30). 3.0
    // clamps to frame 10 (offset 100).
    knob.setValue(0.35f);
    EXPECT_EQ(knob.filmStripOffset(), 30);
    knob.setValue(3.0f);
    EXPECT_EQ(knob.filmStripOffset(), 100);
    strip->release();
}

TEST(AnimKnob, ATransparentKnobShowsWhatIsUnderItsKeyColour) {
    CImage* strip = filmStrip(4, 4, 4);
    CAnimKnob knob({1, 1, 5, 5}, nullptr, 0, 4, 4, strip, {});
    knob.setTransparent(true);
    knob.setValue(1.0f / 3);
    WindowScene scene(6, 6);
    // A blue fill under the knob, which should show through the keyed pixel.
    scene.context->setBrushColor(colorBlue);
    scene.context->fillRectInterior({-1, -1, 6, 6});
    knob.paint(scene.context.get());
    // 1/3 x 3 picks frame 1, and its white corner is keyed away.
    EXPECT_EQ(scene.at(1, 1), kBlue);  // the key pixel of frame 1
    EXPECT_EQ(scene.at(2, 1), stripColor(1));
    EXPECT_EQ(scene.at(4, 4), stripColor(1));
    strip->release();
}

TEST(AnimKnob, TheSecondConstructorCountsTheFramesOfTheStrip) {
    CImage* strip = filmStrip(7, 4, 10);
    CAnimKnob knob({3, 5, 7, 15}, nullptr, 0, strip, {});
    // The frame height is taken from the control's height (10), so the 70-pixel strip holds 7
    // frames. Value 1 picks frame 6, offset 60.
    EXPECT_EQ(knob.getFrameHeight(), 10);
    EXPECT_EQ(knob.getFrameCount(), 7);
    knob.setValue(1.0f);
    EXPECT_EQ(knob.filmStripOffset(), 60);
    // A control without height, or without a strip, has no frames.
    CAnimKnob flat({3, 5, 7, 5}, nullptr, 0, strip, {});
    EXPECT_EQ(flat.getFrameCount(), 0);
    flat.setValue(0.8f);
    EXPECT_EQ(flat.filmStripOffset(), 0);
    CAnimKnob bare({3, 5, 7, 15}, nullptr, 0, nullptr, {});
    EXPECT_EQ(bare.getFrameCount(), 0);
    WindowScene scene(8, 16);
    // With no strip, paint still clears the dirty mark.
    bare.paint(scene.context.get());
    EXPECT_FALSE(bare.needsRedraw());
    strip->release();
}

TEST_F(KnobInFrame, AFilmStripKnobIsRepaintedWithItsNewFrameAtTheNextIdle) {
    CImage* strip = filmStrip(65, 42, 42);
    auto* anim = add(new CAnimKnob({100, 20, 142, 62}, &listener, 6, 65, 42, strip, {}));
    // The knob draws from the strip after this release, so it holds its own reference.
    strip->release();
    paintFrame();
    EXPECT_EQ(pixelAt(windowSurface(), 120, 40), stripColor(0));
    anim->setValue(0.5f);
    frame->onIdle();
    EXPECT_EQ(pixelAt(windowSurface(), 120, 40), stripColor(32));
    // A drag on it behaves as a knob's: a wheel notch, then the next idle.
    hl::script().moveTo(at(120, 40)).after(1).wheel(1);
    play();
    frame->onIdle();
    // One notch takes 0.5 to 0.6, and 0.6 x 64 = 38.4 truncates to frame 38.
    EXPECT_EQ(pixelAt(windowSurface(), 120, 40), stripColor(38));  // 0.6 x 64 = 38.4
}

}  // namespace
