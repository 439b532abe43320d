// Sliders: the handle over the background taken from the panel image, at both ends and
// beyond; click-jump and grab drags, shift's fine mode, the reset click, wheel and keys
// through the scripted input; the back buffer while in a container, and transparency.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "back_buffer.h"
#include "control_fixture.h"
#include "drawing_fixture.h"
#include "slider.h"

namespace {

using namespace orbitone;
using namespace orbitone::testing;
namespace pf = orbitone::platform;
namespace hl = orbitone::platform::headless;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The panel: a pattern that differs at every pixel of the frame.
pf::PlatformColor panelColor(std::int32_t x, std::int32_t y) {
    return pf::makePlatformColor(std::uint8_t(x), std::uint8_t(y), std::uint8_t(120 + (x + y) % 50));
}
// A handle of w x h: white (the key colour) at its left and right columns, black in the
// middle column, red elsewhere.
pf::PlatformColor handleColor(std::int32_t w, std::int32_t x, std::int32_t) {
    if (x == 0 || x == w - 1) return kWhite;
    return x == w / 2 ? kBlack : kRed;
}

// The horizontal slider as the editor makes its own: minimum position on the left edge,
// maximum the right edge less the handle's width; 100 pixels of travel.
constexpr Rect kHorizontal{10, 20, 130, 32};
constexpr std::int32_t kHandleLong = 20, kHandleShort = 12;
// A vertical slider with its minimum at the bottom.
constexpr Rect kVertical{160, 10, 172, 130};

class SliderInFrame : public ControlScreen {
protected:
    void SetUp() override {
        ControlScreen::SetUp();
        panel = paintedImage(200, 150, panelColor);
        wideHandle = paintedImage(kHandleLong, kHandleShort,
                                  [](std::int32_t x, std::int32_t y) { return handleColor(kHandleLong, x, y); });
        tallHandle = paintedImage(kHandleShort, kHandleLong,
                                  [](std::int32_t x, std::int32_t y) { return handleColor(kHandleShort, x, y); });
        horizontal = add(new CSliderHorizontal(kHorizontal, &listener, 15, kHorizontal.left,
                                               kHorizontal.right - kHandleLong, wideHandle, panel,
                                               {kHorizontal.left, kHorizontal.top}, sliderMinLeft));
        vertical = add(new CSliderVertical(kVertical, &listener, 9, kVertical.top, kVertical.bottom - kHandleLong,
                                           tallHandle, panel, {kVertical.left, kVertical.top}, sliderMinBottom));
        paintFrame();
        log.clear();
    }
    void TearDown() override {
        panel->release();
        wideHandle->release();
        tallHandle->release();
        ControlScreen::TearDown();
    }
    // The slider's area as it should look with its handle's top-left at local `handleAt`.
    ::testing::AssertionResult showsHandleAt(const Rect& size, CImage& handle, Point handleAt) {
        const std::int32_t w = handle.getPixelWidth(), h = handle.getPixelHeight();
        return regionShows(windowSurface(), size, [&](std::int32_t x, std::int32_t y) {
            const Point local{x - size.left - handleAt.h, y - size.top - handleAt.v};
            if (local.h >= 0 && local.h < w && local.v >= 0 && local.v < h) {
                const pf::PlatformColor c = handleColor(w, local.h, local.v);
                if (c != kWhite) return c;
            }
            return panelColor(x, y);
        });
    }
    // Press at `from`, move by `steps` in order (10 ms apart), release.
    void drag(Point from, std::vector<Point> steps, std::vector<hl::Modifier> held = {}) {
        hl::InputScript input = hl::script();
        for (hl::Modifier m : held) input.hold(m);
        input.moveTo(at(from)).press(hl::Button::Left);
        for (Point s : steps) input.after(10).moveTo(at(s));
        input.after(10).release(hl::Button::Left);
        for (hl::Modifier m : held) input.letGo(m);
        play();
    }

    CImage* panel = nullptr;
    CImage* wideHandle = nullptr;
    CImage* tallHandle = nullptr;
    CSlider* horizontal = nullptr;
    CSlider* vertical = nullptr;
};

TEST_F(SliderInFrame, TheHandleSitsAtTheEndsOfItsTravelOverTheBackgroundFromThePanel) {
    struct Case {
        const char* name;
        bool isVertical;
        float value;
        Point handleAt;  // local
    };
    const Case cases[] = {
        {"horizontal at 0: the left edge", false, 0.0f, {0, 0}},
        {"horizontal at 1: its right edge on the control's", false, 1.0f, {100, 0}},
        {"horizontal at 0.5", false, 0.5f, {50, 0}},
        {"horizontal at 0.333: truncated", false, 0.333f, {33, 0}},
        {"vertical at 1: the top", true, 1.0f, {0, 0}},
        {"vertical at 0: the bottom", true, 0.0f, {0, 100}},
        {"vertical at 0.25", true, 0.25f, {0, 75}},
        {"vertical above the maximum: held at the top", true, 1.5f, {0, 0}},
        {"vertical below the minimum: squeezed out of sight", true, -0.5f, {0, 150}},
        {"horizontal below the minimum: held at the left", false, -0.2f, {0, 0}},
        {"a NaN value: at the start of the travel", false, kNaN, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSlider* slider = c.isVertical ? vertical : horizontal;
        slider->setValue(c.value);
        frame->onIdle();
        EXPECT_FALSE(slider->needsRedraw() && !std::isnan(c.value));
        EXPECT_TRUE(showsHandleAt(c.isVertical ? kVertical : kHorizontal, c.isVertical ? *tallHandle : *wideHandle,
                                  c.handleAt));
    }
}

TEST_F(SliderInFrame, AValueAboveTheMaximumSqueezesTheHandleAgainstTheEndOfItsTravel) {
    // The handle's right edge is held at the end of the travel while its left edge moves
    // on: at 1.0625 only its first 14 columns show, from 1.2 on none.
    horizontal->setValue(1.0625f);
    frame->onIdle();
    EXPECT_EQ(horizontal->handleRect(true), (Rect{106, 0, 120, 12}));
    EXPECT_TRUE(regionShows(windowSurface(), kHorizontal, [&](std::int32_t x, std::int32_t y) {
        const std::int32_t hx = x - kHorizontal.left - 106;
        if (hx >= 0 && hx < 14) {
            const pf::PlatformColor c = handleColor(kHandleLong, hx, y - kHorizontal.top);
            if (c != kWhite) return c;
        }
        return panelColor(x, y);
    }));
    horizontal->setValue(1.5f);
    frame->onIdle();
    EXPECT_TRUE(horizontal->handleRect(true).isEmpty());
    EXPECT_TRUE(regionShows(windowSurface(), kHorizontal, panelColor));
}

TEST_F(SliderInFrame, AClickJumpsTheHandleToThePointerAndADragFollowsIt) {
    // The pointer sits one pixel left of the handle's centre: grab = 10 + 20/2 - 1 = 19.
    drag({69, 25}, {{79, 25}, {79, 40}, {200, 25}});
    ASSERT_EQ(listener.values.size(), 3u);
    EXPECT_NEAR(listener.values[0], 0.5f, 1e-6);   // at once, on the press
    EXPECT_NEAR(listener.values[1], 0.6f, 1e-6);   // 10 px over 100 px
    EXPECT_EQ(listener.values[2], 1.0f);           // clamped (vertical moves do not count)
    EXPECT_EQ(gestureLog().front(), "begin 15");
    EXPECT_EQ(gestureLog().back(), "end 15");
    EXPECT_EQ(frame->getKeyFocusView(), horizontal);
}

TEST_F(SliderInFrame, AVerticalSliderWithItsMinimumAtTheBottomReadsUpwards) {
    struct Case {
        std::int32_t y;
        float value;
    };
    // grab = 10 + 20/2 - 1 = 19: the very top reads 1.09, the bottom -0.1, both clamped.
    for (const Case c : {Case{10, 1.0f}, Case{129, 0.0f}, Case{69, 0.5f}, Case{89, 0.3f}}) {
        SCOPED_TRACE(c.y);
        vertical->setValue(0.77f);
        frame->onIdle();
        drag({165, c.y}, {});
        EXPECT_NEAR(vertical->getValue(), c.value, 1e-6);
    }
}

TEST_F(SliderInFrame, WithoutClickJumpsOnlyTheHandleStartsADragAndItKeepsItsGrip) {
    horizontal->setClickJumps(false);
    horizontal->setValue(0.3f);  // the handle covers x 40 to 59
    frame->onIdle();
    log.clear();
    drag({90, 25}, {{100, 25}});  // on the background
    EXPECT_EQ(horizontal->getValue(), 0.3f);
    EXPECT_TRUE(log.empty());
    for (std::int32_t grabAt : {40, 49, 59}) {  // the handle's first, middle and last column
        SCOPED_TRACE(grabAt);
        horizontal->setValue(0.3f);
        frame->onIdle();
        listener.values.clear();
        drag({grabAt, 25}, {{grabAt + 10, 25}});
        EXPECT_NEAR(horizontal->getValue(), 0.4f, 1e-6);
    }
    // The handle's edges count; the pixel past its right edge does not.
    horizontal->setValue(0.3f);
    frame->onIdle();
    drag({60, 31}, {{70, 31}});
    EXPECT_NEAR(horizontal->getValue(), 0.4f, 1e-6);
    horizontal->setValue(0.3f);
    frame->onIdle();
    drag({61, 25}, {{71, 25}});
    EXPECT_EQ(horizontal->getValue(), 0.3f);
}

TEST_F(SliderInFrame, ShiftMovesATenthAsFarAndKeepsItsAnchorWhileHeld) {
    horizontal->setClickJumps(false);
    horizontal->setValue(0.3f);  // the handle at 40..59
    frame->onIdle();
    drag({45, 25}, {{55, 25}}, {hl::Modifier::Shift});
    EXPECT_NEAR(horizontal->getValue(), 0.31f, 1e-6);

    // Shift pressed mid-drag keeps the value; let go, the value goes back to the pointer.
    horizontal->setValue(0.3f);
    frame->onIdle();
    listener.values.clear();
    hl::InputScript input = hl::script();
    input.moveTo(at(45, 25)).press(hl::Button::Left);
    input.after(10).moveTo(at(55, 25));  // 0.4
    input.after(10).hold(hl::Modifier::Shift);
    input.after(10).moveTo(at(75, 25));  // 0.4 + 0.2 / 10
    input.after(10).letGo(hl::Modifier::Shift);
    input.after(10).moveTo(at(76, 25));  // the pointer's own value again: 0.61
    input.after(10).release(hl::Button::Left);
    play();
    ASSERT_EQ(listener.values.size(), 4u);
    EXPECT_NEAR(listener.values[0], 0.4f, 1e-6);
    EXPECT_NEAR(listener.values[1], 0.42f, 1e-6);
    EXPECT_NEAR(listener.values[2], 0.6f, 1e-6);  // at the release of shift, before any move
    EXPECT_NEAR(listener.values[3], 0.61f, 1e-6);
}

TEST_F(SliderInFrame, ShiftFromThePressScalesTheJumpToo) {
    horizontal->setValue(0.2f);
    frame->onIdle();
    drag({69, 25}, {}, {hl::Modifier::Shift});  // the pointer reads 0.5
    EXPECT_NEAR(horizontal->getValue(), 0.2f + 0.3f / 10, 1e-6);
    horizontal->setFineDivisor(0.0f);  // no fine mode rather than a division by zero
    horizontal->setValue(0.2f);
    frame->onIdle();
    drag({69, 25}, {}, {hl::Modifier::Shift});
    EXPECT_NEAR(horizontal->getValue(), 0.5f, 1e-6);
}

TEST_F(SliderInFrame, TheModifierSetsThatResetAndThoseThatDoNot) {
    horizontal->setClickJumps(false);
    struct Case {
        std::vector<hl::Modifier> held;
        float expected;
    };
    const Case cases[] = {
        {{hl::Modifier::Control}, 0.5f},                       // 17: reset
        {{hl::Modifier::Control, hl::Modifier::Shift}, 0.75f},  // 25: a drag, which a click leaves
        {{hl::Modifier::Control, hl::Modifier::Alt}, 0.75f},    // 49
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held.size());
        horizontal->setValue(0.75f);  // the handle at 85..104
        frame->onIdle();
        log.clear();
        drag({95, 25}, {}, c.held);
        EXPECT_NEAR(horizontal->getValue(), c.expected, 1e-6);
        EXPECT_EQ(log.front(), "modifierClicked " + std::to_string(c.held.size() == 1 ? 17 : c.held[1] == hl::Modifier::Shift ? 25 : 49));
    }
}

TEST_F(SliderInFrame, WheelAndArrowKeysStepByTheWheelStep) {
    horizontal->setWheelStep(0.33333334f);
    struct Case {
        const char* name;
        std::function<void(hl::InputScript&)> input;
        float from, expected;
    };
    const Case cases[] = {
        {"wheel up", [](hl::InputScript& in) { in.wheel(1); }, 0.0f, 0.33333334f},
        {"two notches down", [](hl::InputScript& in) { in.wheel(-2); }, 1.0f, 1.0f - 2 * 0.33333334f},
        {"wheel with shift", [](hl::InputScript& in) { in.hold(hl::Modifier::Shift).wheel(1).after(1).letGo(hl::Modifier::Shift); },
         0.5f, 0.5f + 0.033333334f},
        {"wheel past the end", [](hl::InputScript& in) { in.wheel(4); }, 0.5f, 1.0f},
        {"right arrow", [](hl::InputScript& in) { in.key(pf::KeyCode::Right); }, 0.0f, 0.33333334f},
        {"down arrow", [](hl::InputScript& in) { in.key(pf::KeyCode::Down); }, 0.5f, 0.5f - 0.33333334f},
        {"left arrow with shift",
         [](hl::InputScript& in) { in.hold(hl::Modifier::Shift).key(pf::KeyCode::Left).after(1).letGo(hl::Modifier::Shift); },
         0.5f, 0.5f - 0.033333334f},
    };
    frame->removeChild(vertical, true);  // the keys go to the horizontal slider alone
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        horizontal->setValue(c.from);
        frame->onIdle();
        log.clear();
        hl::InputScript input = hl::script();
        input.moveTo(at(50, 25)).after(1);
        c.input(input);
        play();
        EXPECT_NEAR(horizontal->getValue(), c.expected, 1e-6);
        EXPECT_EQ(gestureLog().size(), 3u);
    }
    keyAnswers.clear();
    hl::script().after(1).key(pf::KeyCode::PageUp);
    play();
    EXPECT_EQ(keyAnswers, std::vector<std::int32_t>{-1});
}

TEST_F(SliderInFrame, HasABackBufferOfItsSizeExactlyWhileInAContainer) {
    ASSERT_NE(horizontal->getBackBuffer(), nullptr);
    EXPECT_EQ(horizontal->getBackBuffer()->getWidth(), kHorizontal.getWidth());
    EXPECT_EQ(horizontal->getBackBuffer()->getHeight(), kHorizontal.getHeight());
    horizontal->retain();
    frame->removeChild(horizontal, false);
    EXPECT_EQ(horizontal->getBackBuffer(), nullptr);
    // Painted without one, it draws straight into the context, at its place.
    WindowScene scene(200, 150);
    horizontal->setValue(1.0f);
    horizontal->paint(scene.context.get());
    EXPECT_EQ(scene.at(kHorizontal.left + 100 + kHandleLong / 2, kHorizontal.top + 3), kBlack);
    EXPECT_EQ(scene.at(kHorizontal.left + 5, kHorizontal.top + 3), panelColor(kHorizontal.left + 5, kHorizontal.top + 3));
    frame->addChild(horizontal);
    horizontal->release();  // the frame holds it as before
    EXPECT_NE(horizontal->getBackBuffer(), nullptr);
    // Held twice while it is the frame's exclusive view: letting go of one keeps it.
    ASSERT_TRUE(frame->setExclusiveView(horizontal));
    frame->setExclusiveView(nullptr);
    EXPECT_NE(horizontal->getBackBuffer(), nullptr);
}

TEST_F(SliderInFrame, ATransparentSliderShowsTheParentWhereNeitherImageCovers) {
    // A background with a white (key) band in its middle row, over a green frame.
    CImage* track = paintedImage(120, 12, [](std::int32_t x, std::int32_t y) { return y == 6 ? kWhite : kBlue; });
    frame->setBackgroundFill(colorGreen);
    auto* keyed = add(new CSliderHorizontal({10, 60, 130, 72}, &listener, 3, 10, 110, wideHandle, track, {}, sliderMinLeft));
    keyed->setTransparent(true);
    keyed->setValue(0.0f);
    paintFrame();
    const pf::PlatformColor green = pf::makePlatformColor(0, 255, 0);
    EXPECT_TRUE(regionShows(windowSurface(), {10, 60, 130, 72}, [&](std::int32_t x, std::int32_t y) {
        const std::int32_t hx = x - 10;
        if (hx < kHandleLong && handleColor(kHandleLong, hx, 0) != kWhite) return handleColor(kHandleLong, hx, 0);
        return y - 60 == 6 ? green : kBlue;
    }));
    // An opaque handle covers the background with its key pixels too.
    keyed->setHandleTransparent(false);
    keyed->setNeedsRedraw(true);
    frame->onIdle();
    EXPECT_EQ(pixelAt(windowSurface(), 10, 62), kWhite);
    track->release();
}

TEST_F(SliderInFrame, ADragEndsWhenTheFramesWindowGoesAway) {
    editor.onIdle = [&] {
        if (editor.idles == 2) pf::destroyWindow(host);
    };
    hl::script().moveTo(at(50, 25)).press(hl::Button::Left);
    pump();
    EXPECT_EQ(editor.idles, 2);
    EXPECT_EQ(gestureLog().back(), "end 15");
    editor.onIdle = nullptr;
    hl::script().after(10).release(hl::Button::Left);
    play();
}

TEST(Slider, BothConstructorsPlaceTheTravel) {
    CImage* handle = new CImage(8, 6);
    // Minimum and maximum positions in the coordinates of the size.
    CSliderHorizontal byPositions({50, 5, 150, 11}, nullptr, 0, 50, 142, handle, nullptr, {}, sliderMinLeft);
    EXPECT_EQ(byPositions.getHandleTravel(), 92);
    EXPECT_EQ(byPositions.getHandleMinPos(), 0);
    EXPECT_EQ(byPositions.getHandleMaxPos(), 100);
    EXPECT_EQ(byPositions.getSliderStyle(), sliderMinLeft | sliderHorizontal);
    // A handle offset and a travel length that includes the handle.
    CSliderVertical byOffset({0, 0, 20, 100}, nullptr, 0, {4, 10}, 80, handle, nullptr, {}, sliderMinBottom);
    EXPECT_EQ(byOffset.getHandleTravel(), 74);
    EXPECT_EQ(byOffset.getHandleMinPos(), 10);
    EXPECT_EQ(byOffset.getHandleMaxPos(), 90);
    EXPECT_EQ(byOffset.getSliderStyle(), sliderMinBottom | sliderVertical);
    byOffset.setValue(1.0f);
    EXPECT_EQ(byOffset.handleRect(true), (Rect{4, 10, 12, 16}));
    byOffset.setValue(0.0f);
    EXPECT_EQ(byOffset.handleRect(true), (Rect{4, 84, 12, 90}));
    // A new handle changes its size only.
    CImage* bigger = new CImage(10, 9);
    byOffset.setHandleImage(bigger);
    EXPECT_EQ(byOffset.getHandleTravel(), 74);
    EXPECT_EQ(byOffset.handleRect(false), (Rect{4, 84, 14, 93}));
    byOffset.setHandleImage(nullptr);
    EXPECT_EQ(byOffset.handleRect(false), (Rect{4, 84, 14, 93}));
    EXPECT_EQ(bigger->getReferenceCount(), 1);
    bigger->release();
    EXPECT_EQ(handle->getReferenceCount(), 2);
    handle->release();
    EXPECT_TRUE(byPositions.getClickJumps());
    EXPECT_EQ(byPositions.getFineDivisor(), 10.0f);
    for (const char* name : {"CSlider", "CControl", "CView"}) EXPECT_TRUE(byOffset.isOfKind(name)) << name;
    EXPECT_FALSE(byOffset.isOfKind("CSliderVertical"));
    EXPECT_FALSE(byOffset.isOfKind("cslider"));
}

TEST_F(SliderInFrame, EachMinimumEdgeSetsWhereTheHandleSitsAndHowThePointerReads) {
    frame->removeChild(horizontal, true);
    frame->removeChild(vertical, true);
    struct Case {
        const char* name;
        bool isHorizontal;
        std::int32_t style;
        Rect handleAtQuarter;  // local, for the value 0.25
        Point pressAt;         // the start of the travel: the handle's centre there
        float valueAtStart;
    };
    // Travel 100 from the control's edge; the handle 20 x 12 or 12 x 20.
    const Case cases[] = {
        {"minimum left", true, sliderMinLeft, {25, 0, 45, 12}, {19, 105}, 0.0f},
        {"minimum right", true, sliderMinRight, {75, 0, 95, 12}, {19, 105}, 1.0f},
        {"minimum top", false, sliderMinTop, {0, 25, 12, 45}, {15, 19}, 0.0f},
        {"minimum bottom", false, sliderMinBottom, {0, 75, 12, 95}, {15, 19}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSlider* slider = c.isHorizontal
                              ? static_cast<CSlider*>(new CSliderHorizontal({10, 100, 130, 112}, &listener, 1, {0, 0}, 120,
                                                                            wideHandle, nullptr, {}, c.style))
                              : static_cast<CSlider*>(new CSliderVertical({10, 10, 22, 130}, &listener, 1, {0, 0}, 120,
                                                                          tallHandle, nullptr, {}, c.style));
        add(slider);
        slider->setValue(0.25f);
        EXPECT_EQ(slider->handleRect(true), c.handleAtQuarter);
        drag(c.pressAt, {});
        EXPECT_EQ(slider->getValue(), c.valueAtStart);
        frame->removeChild(slider, true);
    }
}

TEST_F(SliderInFrame, ASliderWithoutTravelReadsTheEndsAndNotANaN) {
    auto* stuck = add(new CSliderHorizontal({10, 100, 30, 112}, &listener, 4, 10, 10, wideHandle, panel, {}, sliderMinLeft));
    stuck->setValue(0.5f);
    frame->onIdle();
    drag({25, 105}, {{5, 105}});
    EXPECT_FALSE(std::isnan(stuck->getValue()));
    EXPECT_EQ(stuck->getValue(), 0.0f);
}

}  // namespace
