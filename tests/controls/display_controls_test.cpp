// The display controls: the movie bitmap's nearest frame, the auto animation's steps and
// clicks, the digit display's digits and limits, and the level meter's rise and decay,
// drawn straight or through its back buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "control_fixture.h"
#include "drawing_fixture.h"
#include "movie_bitmap.h"
#include "special_digit.h"
#include "vu_meter.h"

namespace {

using namespace orbitone;
using namespace orbitone::testing;
namespace pf = orbitone::platform;
namespace hl = orbitone::platform::headless;

// A quiet NaN feeds the movie and the digit display, where it must show the first frame or zeros.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

pf::PlatformColor frameColor(std::int32_t k) {
    // Every k from 0 to 12 gives a different red and green: k = 12 gives 245 and 10, both still in
    // byte range.
    return pf::makePlatformColor(std::uint8_t(20 * k + 5), std::uint8_t(250 - 20 * k), 60);
}
// `frames` frames of w x h one below the other, frame k in frameColor(k).
CImage* strip(std::int32_t w, std::int32_t h, std::int32_t frames) {
    // Row y belongs to frame y / h. With h = 10, row 25 is frame 2.
    return paintedImage(w, h * frames, [h](std::int32_t, std::int32_t y) { return frameColor(y / h); });
}
std::int32_t frameOf(pf::PlatformColor c) {
    // frameOf inverts frameColor over k 0 to 12 and returns -1 for any other colour, such as the
    // white background.
    for (std::int32_t k = 0; k < 13; ++k)
        if (c == frameColor(k)) return k;
    return -1;
}

TEST(DisplayControls, AnswerToTheirNames) {
    CMovieBitmap movie({0, 0, 4, 4}, nullptr, 0, nullptr, {});
    CAutoAnimation animation({0, 0, 4, 4}, nullptr, 0, nullptr, {});
    CSpecialDigit digits({0, 0, 4, 4}, nullptr, 0, 0, 1, nullptr, nullptr, 4, 4, nullptr);
    CVuMeter meter({0, 0, 4, 4}, nullptr, nullptr, 4, meterVertical);
    const std::pair<CControl*, const char*> controls[] = {
        {&movie, "CMovieBitmap"}, {&animation, "CAutoAnimation"}, {&digits, "CSpecialDigit"}, {&meter, "CVuMeter"}};
    // Each display control answers to its own name, CControl and CView, but not to CParamDisplay.
    for (const auto& [control, name] : controls) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(control->isOfKind(name));
        EXPECT_TRUE(control->isOfKind("CControl"));
        EXPECT_TRUE(control->isOfKind("CView"));
        EXPECT_FALSE(control->isOfKind("CParamDisplay"));
    }
}

TEST(DisplayControls, AMovieBitmapShowsTheNearestFrameAndKeepsItsValueAtMostOne) {
    // Ten frames of 6 x 10; the control is the same size, so one frame fills it.
    CImage* image = strip(6, 10, 10);
    CMovieBitmap movie({2, 2, 8, 12}, nullptr, 0, image, {});
    EXPECT_EQ(movie.getFrameCount(), 10);
    struct Case {
        float value;
        std::int32_t frame;
        float after;
    };
    // The nearest frame is chosen over nine steps. 0.05 x 9 = 0.45 gives frame 0, 0.06 x 9 = 0.54
    // gives 1, and 0.5 x 9 = 4.5 gives 5. 1.7 shows frame 9 and its value is cut to 1, while -1
    // shows frame 0 and keeps its value.
    for (const Case c : {Case{0.0f, 0, 0.0f}, Case{0.5f, 5, 0.5f}, Case{0.05f, 0, 0.05f}, Case{0.06f, 1, 0.06f},
                         Case{1.0f, 9, 1.0f}, Case{1.7f, 9, 1.0f}, Case{-1.0f, 0, -1.0f}}) {
        SCOPED_TRACE(c.value);
        movie.setValue(c.value);
        WindowScene scene(10, 14);
        movie.paint(scene.context.get());
        // (2, 2) and (7, 11) are the control's first and last pixels; (8, 12) lies just outside
        // it.
        EXPECT_EQ(frameOf(scene.at(2, 2)), c.frame);
        EXPECT_EQ(frameOf(scene.at(7, 11)), c.frame);
        EXPECT_EQ(scene.at(8, 12), kWhite);  // nothing outside
        EXPECT_EQ(movie.getValue(), c.after);
        EXPECT_FALSE(movie.needsRedraw());
    }
    // NaN: the first frame.
    movie.setValue(kNaN);
    WindowScene scene(10, 14);
    movie.paint(scene.context.get());
    EXPECT_EQ(frameOf(scene.at(2, 2)), 0);
    image->release();
}

TEST(DisplayControls, AnAutoAnimationStepsThroughEveryFrameBothWays) {
    // Five frames 10 high. The value counts in pixels of the strip, not as a fraction.
    CImage* image = strip(4, 10, 5);
    CAutoAnimation animation({0, 0, 4, 10}, nullptr, 0, image, {});
    EXPECT_EQ(animation.getFrameCount(), 5);
    std::vector<float> forward;
    for (int i = 0; i < 6; ++i) {
        // nextFrame adds one frame height and wraps after the last frame, 40, back to 0.
        animation.nextFrame();
        forward.push_back(animation.getValue());
    }
    EXPECT_EQ(forward, (std::vector<float>{10, 20, 30, 40, 0, 10}));
    animation.setValue(0.0f);
    std::vector<float> back;
    for (int i = 0; i < 3; ++i) {
        // previousFrame wraps from 0 back to the last frame, 40.
        animation.previousFrame();
        back.push_back(animation.getValue());
    }
    EXPECT_EQ(back, (std::vector<float>{40, 30, 20}));
    // Drawn only while running, at the value's pixel offset.
    WindowScene scene(6, 12);
    animation.setValue(30.0f);
    // Before startAnimation, paint draws nothing yet still clears the dirty mark.
    animation.paint(scene.context.get());
    EXPECT_EQ(scene.at(0, 0), kWhite);
    EXPECT_FALSE(animation.needsRedraw());
    animation.startAnimation();
    animation.paint(scene.context.get());
    // Running, the value 30 is an offset of three frame heights, so frame 3 shows.
    EXPECT_EQ(frameOf(scene.at(0, 0)), 3);
    image->release();
}

class DisplaysInFrame : public ControlScreen {};

TEST_F(DisplaysInFrame, AClickStartsAnAnimationAndTellsTheListenerTheNextShowsTheFirstFrameAndStops) {
    CImage* image = strip(10, 10, 5);
    auto* animation = add(new CAutoAnimation({20, 20, 30, 30}, &listener, 4, image, {}));
    // Painting first makes later pixel reads see the window. The two nextFrame calls move off
    // frame 0 so the click's reset to 0 is visible.
    paintFrame();
    animation->nextFrame();
    animation->nextFrame();
    log.clear();
    hl::InputScript input = hl::script();
    // The first click starts the animation, sets the value to 0 and tells the listener once.
    tap(input, at(25, 25));
    play();
    EXPECT_TRUE(animation->isRunning());
    EXPECT_EQ(animation->getValue(), 0.0f);
    EXPECT_EQ(log, (Log{"changed 4 0"}));
    animation->nextFrame();
    frame->onIdle();
    EXPECT_EQ(frameOf(pixelAt(windowSurface(), 25, 25)), 1);
    log.clear();
    input = hl::script();
    tap(input, at(25, 25));
    // The second click stops it without telling the listener, and the control redraws frame 0.
    play();
    EXPECT_FALSE(animation->isRunning());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(frameOf(pixelAt(windowSurface(), 25, 25)), 0);  // shown as it stopped
    image->release();
}

TEST(DisplayControls, ADigitDisplayShowsItsValueDigitByDigitWithinItsRange) {
    // Three digits at their own offsets. The third sits two pixels lower, which checks that each y
    // is used.
    const std::int32_t xs[] = {0, 8, 16}, ys[] = {2, 2, 4};
    CImage* glyphs = strip(8, 10, 10);
    // The glyph strip has ten 8 x 10 frames, so glyph k is digit k. Three digits give a maximum of
    // 999.
    CSpecialDigit digits({0, 0, 24, 14}, nullptr, 0, 47, 3, xs, ys, 8, 10, glyphs);
    EXPECT_EQ(digits.getMin(), 0.0f);
    EXPECT_EQ(digits.getMax(), 999.0f);
    struct Case {
        float value;
        std::array<std::int32_t, 3> shown;
        float normalized;
    };
    // Digits are cut to [0, 999] and the fraction is truncated: 1234 shows 999, -5 shows 000, 5.9
    // shows 005 and NaN shows 000. The normalized value is value / 999 clamped to [0, 1],
    // unrounded: 5.9 / 999.
    for (const Case c : {Case{47, {0, 4, 7}, 47.0f / 999}, Case{1234, {9, 9, 9}, 1.0f}, Case{999, {9, 9, 9}, 1.0f},
                         Case{-5, {0, 0, 0}, 0.0f}, Case{5.9f, {0, 0, 5}, 5.9f / 999}, Case{kNaN, {0, 0, 0}, 0.0f},
                         Case{1e30f, {9, 9, 9}, 1.0f}}) {
        SCOPED_TRACE(c.value);
        digits.setValue(c.value);
        std::int32_t shown[kMaxDigits];
        digits.shownDigits(shown);
        EXPECT_EQ((std::array<std::int32_t, 3>{shown[0], shown[1], shown[2]}), c.shown);
        EXPECT_FLOAT_EQ(digits.getNormalizedValue(), c.normalized);
        // Each glyph at its own place, from the strip.
        WindowScene scene(26, 16);
        digits.paint(scene.context.get());
        // The top-left and bottom-right pixels of each 8 x 10 glyph both show that digit's frame.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(frameOf(scene.at(xs[i], ys[i])), c.shown[std::size_t(i)]) << i;
            EXPECT_EQ(frameOf(scene.at(xs[i] + 7, ys[i] + 9)), c.shown[std::size_t(i)]) << i;
        }
        EXPECT_EQ(scene.at(0, 0), kWhite);
        EXPECT_FALSE(digits.needsRedraw());
    }
    // More than seven digits are seven; a range changed by the owner still draws sound digits.
    const std::int32_t many[9] = {};
    // Nine digits requested become seven, and the maximum follows: 9999999.
    CSpecialDigit nine({0, 0, 4, 4}, nullptr, 0, 5, 9, many, many, 1, 1, glyphs);
    EXPECT_EQ(nine.getDigitCount(), 7);
    EXPECT_EQ(nine.getMax(), 9999999.0f);
    // With max 5 and min -20 set directly, the value -7 is outside the digits' usual scale. Each
    // shown digit must still be 0 to 9.
    digits.setMax(5.0f);
    digits.setMin(-20.0f);
    digits.setValue(-7.0f);
    std::int32_t shown[kMaxDigits];
    digits.shownDigits(shown);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(shown[i] >= 0 && shown[i] <= 9);
    glyphs->release();
}

// The meter: lit red, unlit blue, 100 x 10 (horizontal) or 10 x 100 (vertical), 10 steps.
class Meter : public ::testing::Test {
protected:
    void SetUp() override {
        // Both images are 100 x 100, so one pair serves the horizontal and the vertical meter.
        lit = paintedImage(100, 100, [](std::int32_t, std::int32_t) { return kRed; });
        unlit = paintedImage(100, 100, [](std::int32_t, std::int32_t) { return kBlue; });
    }
    void TearDown() override {
        lit->release();
        unlit->release();
    }
    // How many columns (rows) of the meter show red after one paint.
    static std::int32_t litExtent(CVuMeter& meter, bool horizontal) {
        // Each call paints once, which advances any decay. It then counts red along the meter's
        // middle line: row 15 across x 10 to 109, or column 15 down y 10 to 109.
        WindowScene scene(130, 130);
        meter.paint(scene.context.get());
        std::int32_t n = 0;
        for (std::int32_t i = 0; i < 100; ++i) n += scene.at(horizontal ? 10 + i : 15, horizontal ? 15 : 10 + i) == kRed;
        return n;
    }
    CImage* lit = nullptr;
    CImage* unlit = nullptr;
};

TEST_F(Meter, ARiseShowsAtOnceAndAFallDecaysByTheStepPerRedraw) {
    CVuMeter meter({10, 10, 110, 20}, lit, unlit, 10, meterHorizontal);
    meter.setValue(1.0f);
    // A rise shows at once: all 100 columns are lit.
    EXPECT_EQ(litExtent(meter, true), 100);
    meter.setValue(0.0f);
    std::vector<std::int32_t> fall;
    while (meter.needsRedraw() && fall.size() < 20) fall.push_back(litExtent(meter, true));
    EXPECT_EQ(fall, (std::vector<std::int32_t>{90, 80, 70, 60, 50, 40, 30, 20, 10, 0}));
    // A rise in the middle of a fall shows at once; a slower decay step.
    meter.setDecayStep(0.25f);
    // With a decay of 0.25 a rise still shows at once. The fall from 0.8 to 0.3 takes two paints:
    // 0.55 first, then the target.
    meter.setValue(0.8f);
    EXPECT_EQ(litExtent(meter, true), 80);
    meter.setValue(0.3f);
    EXPECT_EQ(litExtent(meter, true), 60);  // 0.55 rounds to 6 of 10 steps
    EXPECT_EQ(litExtent(meter, true), 30);
    EXPECT_FALSE(meter.needsRedraw());
    // The vertical meter lights from the bottom.
    CVuMeter tall({10, 10, 20, 110}, lit, unlit, 10, meterVertical);
    // Without this the new meter would fall from full, and the first paint would not show 0.4.
    tall.setLastDrawnValue(0.0f);  // a new meter shows full at first and falls from there
    tall.setValue(0.4f);
    WindowScene scene(130, 130);
    tall.paint(scene.context.get());
    // 0.4 of the 100 rows from 10 to 109 lights rows 70 to 109 from the bottom, so row 69 is still
    // unlit.
    EXPECT_EQ(scene.at(15, 69), kBlue);
    EXPECT_EQ(scene.at(15, 70), kRed);
    EXPECT_EQ(scene.at(15, 109), kRed);
    EXPECT_EQ(litExtent(tall, false), 40);
}

TEST_F(Meter, OddValuesAndStepsNeitherCrashNorLeaveTheMeterDirtyForEver) {
    // Zero steps and no unlit image. NaN, 5, -5 and 0.5 must each settle within 30 paints.
    CVuMeter meter({10, 10, 110, 20}, lit, nullptr, 0, meterHorizontal);
    for (const float v : {kNaN, 5.0f, -5.0f, 0.5f}) {
        SCOPED_TRACE(v);
        meter.setValue(v);
        for (int i = 0; i < 30 && meter.needsRedraw(); ++i) litExtent(meter, true);
        EXPECT_FALSE(meter.needsRedraw());
    }
    // A NaN decay step still leaves the meter clean after a single paint.
    meter.setDecayStep(kNaN);
    meter.setValue(0.2f);
    litExtent(meter, true);
    EXPECT_FALSE(meter.needsRedraw());
    // Without the lit image nothing is drawn and nothing waits.
    CVuMeter blind({10, 10, 110, 20}, nullptr, unlit, 10, meterHorizontal);
    blind.setValue(0.7f);
    EXPECT_EQ(litExtent(blind, true), 0);
    EXPECT_FALSE(blind.needsRedraw());
}

TEST_F(DisplaysInFrame, AMeterWithABackBufferShowsTheSameAsOneDrawingStraight) {
    // Lit is striped by column and unlit by row, so an image copied at the wrong place or
    // orientation changes the pixels.
    CImage* lit = paintedImage(100, 10, [](std::int32_t x, std::int32_t) { return x % 2 ? kRed : kWhite; });
    CImage* unlit = paintedImage(100, 10, [](std::int32_t, std::int32_t y) { return y % 2 ? kBlue : kBlack; });
    auto* buffered = new CVuMeter({10, 10, 110, 20}, lit, unlit, 10, meterHorizontal);
    buffered->setUseBackBuffer(true);
    add(buffered);
    auto* straight = add(new CVuMeter({10, 40, 110, 50}, lit, unlit, 10, meterHorizontal));
    // The buffered meter's lit rect is local to its buffer; the straight one's is in frame
    // coordinates.
    EXPECT_EQ(buffered->getLitRect(), (Rect{0, 0, 100, 10}));
    EXPECT_EQ(straight->getLitRect(), (Rect{10, 40, 110, 50}));
    for (CVuMeter* m : {buffered, straight}) {
        // A last drawn value of 0 makes both draw 0.63 on the first paint instead of decaying from
        // full.
        m->setLastDrawnValue(0.0f);
        m->setValue(0.63f);
    }
    const pf::Surface s = paintFrame();
    // The buffered meter's region must match, pixel for pixel, the straight meter 30 rows lower.
    EXPECT_TRUE(regionShows(s, {10, 10, 110, 20}, [&](std::int32_t x, std::int32_t y) {
        return pixelAt(s, x, y + 30);
    }));
    // x 11 falls in a red lit column. x 80 is past 0.63 of the width and on an odd unlit row, so
    // blue.
    EXPECT_EQ(pixelAt(s, 11, 10), kRed);
    EXPECT_EQ(pixelAt(s, 80, 11), kBlue);
    // Out of the frame, its buffer goes; back in, a new one.
    buffered->retain();
    frame->removeChild(buffered, false);
    frame->addChild(buffered);
    buffered->release();
    paintFrame();
    lit->release();
    unlit->release();
}

}  // namespace
