// The kick and movie buttons, the position switches and the rocker: the frame each shows
// for its value, and the value, the listener's news and the gestures of presses, drags,
// releases outside, modifiers and the wheel through the scripted input.
#include <gtest/gtest.h>

#include <limits>

#include "buttons.h"
#include "control_fixture.h"
#include "drawing_fixture.h"
#include "switches.h"

namespace {

using namespace orbitone;
using namespace orbitone::testing;
namespace pf = orbitone::platform;
namespace hl = orbitone::platform::headless;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A strip of `frames` frames of w x h, frame k filled with frameColor(k), its top-left pixel
// white (the key colour).
pf::PlatformColor frameColor(std::int32_t k) {
    return pf::makePlatformColor(std::uint8_t(40 * k + 10), std::uint8_t(200 - 30 * k), 90);
}
CImage* strip(std::int32_t w, std::int32_t h, std::int32_t frames) {
    return paintedImage(w, h * frames, [h](std::int32_t x, std::int32_t y) {
        return x == 0 && y % h == 0 ? kWhite : frameColor(y / h);
    });
}

// The frame a control shows: the colour of its bottom-right pixel, as a frame index; -1 for
// none of them.
std::int32_t shownFrame(CControl& control, std::int32_t frames = 8) {
    Rect r;
    control.getBounds(r);
    WindowScene scene(r.right + 2, r.bottom + 2);
    control.paint(scene.context.get());
    EXPECT_FALSE(control.needsRedraw());
    const pf::PlatformColor c = scene.at(r.right - 1, r.bottom - 1);
    for (std::int32_t k = 0; k < frames; ++k)
        if (c == frameColor(k)) return k;
    return -1;
}

TEST(ButtonsAndSwitches, AnswerToTheirNames) {
    CKickButton kick({0, 0, 4, 4}, nullptr, 0, nullptr, {});
    CMovieButton movie({0, 0, 4, 4}, nullptr, 0, nullptr, {});
    CVerticalSwitch vertical({0, 0, 4, 4}, nullptr, 0, nullptr, {});
    CHorizontalSwitch horizontal({0, 0, 4, 4}, nullptr, 0, nullptr, {});
    CRockerSwitch rocker({0, 0, 4, 4}, nullptr, 0, nullptr, {}, rockerVertical);
    const std::pair<CControl*, const char*> controls[] = {{&kick, "CKickButton"},
                                                           {&movie, "CMovieButton"},
                                                           {&vertical, "CVerticalSwitch"},
                                                           {&horizontal, "CHorizontalSwitch"},
                                                           {&rocker, "CRockerSwitch"}};
    for (const auto& [control, name] : controls) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(control->isOfKind(name));
        EXPECT_TRUE(control->isOfKind("CControl"));
        EXPECT_TRUE(control->isOfKind("CView"));
        EXPECT_FALSE(control->isOfKind("COnOffButton"));
    }
    EXPECT_FALSE(kick.isOfKind("ckickbutton"));
    // Switches reset to 0.
    EXPECT_EQ(vertical.getResetValue(), 0.0f);
    EXPECT_EQ(horizontal.getResetValue(), 0.0f);
    EXPECT_EQ(kick.getResetValue(), 0.5f);
}

TEST(ButtonsAndSwitches, ShowTheFrameOfTheirValue) {
    CImage* image = strip(10, 10, 4);
    struct Case {
        const char* what;
        float value;
        std::int32_t frame;
        float after;  // the value after painting
    };
    {
        // The kick button's frames start at its image offset.
        CKickButton kick({1, 1, 11, 11}, nullptr, 0, image, {0, 10});
        for (const Case c : {Case{"0", 0.0f, 1, 0.0f}, Case{"1", 1.0f, 2, 1.0f}, Case{"0.3", 0.3f, 2, 0.3f},
                             Case{"clamped up", 5.0f, 2, 1.0f}, Case{"clamped down", -3.0f, 1, 0.0f}}) {
            SCOPED_TRACE(std::string("kick ") + c.what);
            kick.setValue(c.value);
            EXPECT_EQ(shownFrame(kick), c.frame);
            EXPECT_EQ(kick.getValue(), c.after);
        }
        CKickButton tall({1, 1, 11, 6}, nullptr, 0, 20, image, {0, 0});  // frames of 20
        tall.setValue(1.0f);
        EXPECT_EQ(shownFrame(tall), 2);
    }
    {
        // The movie button always starts at the image's top.
        CMovieButton movie({1, 1, 11, 11}, nullptr, 0, image, {0, 20});
        for (const Case c : {Case{"0", 0.0f, 0, 0.0f}, Case{"1", 1.0f, 1, 1.0f}, Case{"clamped", 7.0f, 1, 1.0f},
                             Case{"negative", -1.0f, 0, 0.0f}}) {
            SCOPED_TRACE(std::string("movie ") + c.what);
            movie.setValue(c.value);
            EXPECT_EQ(shownFrame(movie), c.frame);
            EXPECT_EQ(movie.getValue(), c.after);
        }
    }
    {
        // The nearest position: 0.49 of 3 positions is the middle one.
        CVerticalSwitch three({1, 1, 11, 11}, nullptr, 0, 4, 10, 3, image, {});
        for (const Case c : {Case{"0", 0.0f, 0, 0.0f}, Case{"0.24", 0.24f, 0, 0.24f}, Case{"0.25", 0.25f, 1, 0.25f},
                             Case{"0.49", 0.49f, 1, 0.49f}, Case{"1", 1.0f, 2, 1.0f}, Case{"NaN", kNaN, 0, kNaN}}) {
            SCOPED_TRACE(std::string("switch ") + c.what);
            three.setValue(c.value);
            EXPECT_EQ(shownFrame(three), c.frame);
        }
        // As many positions as the image holds frames of its height.
        CVerticalSwitch byImage({1, 1, 11, 11}, nullptr, 0, image, {});
        EXPECT_EQ(byImage.getPositionCount(), 4);
        EXPECT_EQ(byImage.getFrameCount(), 4);
        byImage.setValue(2.0f / 3.0f);
        EXPECT_EQ(shownFrame(byImage), 2);
        // The horizontal switch steps down the strip by its frame size.
        CHorizontalSwitch horizontal({1, 1, 11, 11}, nullptr, 0, 4, 10, 4, image, {});
        horizontal.setValue(1.0f);
        EXPECT_EQ(shownFrame(horizontal), 3);
        // Fewer than two positions: always the first frame.
        CVerticalSwitch one({1, 1, 11, 11}, nullptr, 0, 1, 10, 1, image, {});
        one.setValue(1.0f);
        EXPECT_EQ(shownFrame(one), 0);
    }
    {
        // The rocker: -1 at the top, 0 in the middle, 1 at the bottom; anything else the top.
        CRockerSwitch rocker({1, 1, 11, 11}, nullptr, 0, image, {0, 0}, rockerVertical);
        EXPECT_EQ(rocker.getFrameHeight(), 10);  // the rocker's width
        for (const Case c : {Case{"-1", -1.0f, 0, -1.0f}, Case{"0", 0.0f, 1, 0.0f}, Case{"1", 1.0f, 2, 1.0f},
                             Case{"0.5", 0.5f, 0, 0.5f}, Case{"NaN", kNaN, 0, kNaN}}) {
            SCOPED_TRACE(std::string("rocker ") + c.what);
            rocker.setValue(c.value);
            EXPECT_EQ(shownFrame(rocker), c.frame);
        }
    }
    // Transparent: the key pixel shows what lies under the control.
    CMovieButton keyed({1, 1, 11, 11}, nullptr, 0, image, {});
    keyed.setTransparent(true);
    WindowScene scene(12, 12);
    keyed.paint(scene.context.get());
    EXPECT_EQ(scene.at(1, 1), kWhite);  // the white window under the key pixel
    EXPECT_EQ(scene.at(2, 1), frameColor(0));
    image->release();
}

class ButtonsInFrame : public ControlScreen {
protected:
    void SetUp() override {
        ControlScreen::SetUp();
        image = strip(20, 20, 4);
        kick = add(new CKickButton({10, 10, 30, 30}, &listener, 7, image, {}));
        movie = add(new CMovieButton({40, 10, 60, 30}, &listener, 8, image, {}));
        vertical = add(new CVerticalSwitch({70, 10, 80, 50}, &listener, 9, 4, 40, 4, image, {}));
        horizontal = add(new CHorizontalSwitch({90, 10, 110, 30}, &listener, 10, 4, 20, 3, image, {}));
        rocker = add(new CRockerSwitch({120, 10, 140, 30}, &listener, 11, 20, image, {}, rockerVertical));
        sideways = add(new CRockerSwitch({150, 10, 171, 30}, &listener, 12, 20, image, {}, rockerHorizontal));
        paintFrame();
        log.clear();
    }
    void TearDown() override {
        image->release();
        ControlScreen::TearDown();
    }
    // Pressed at `from`, moved to each point in turn, released.
    void drag(Point from, std::vector<Point> through, hl::Button button = hl::Button::Left) {
        hl::InputScript input = hl::script();
        input.moveTo(at(from)).press(button);
        for (Point p : through) input.after(20).moveTo(at(p));
        input.after(20).release(button);
        play();
    }

    CImage* image = nullptr;
    CKickButton* kick = nullptr;
    CMovieButton* movie = nullptr;
    CVerticalSwitch* vertical = nullptr;
    CHorizontalSwitch* horizontal = nullptr;
    CRockerSwitch* rocker = nullptr;
    CRockerSwitch* sideways = nullptr;
};

TEST_F(ButtonsInFrame, AKickButtonIsPressedOnlyWhileHeldOverItAndAlwaysToldOfTheRelease) {
    // In, out, and released outside: 1, 0, then 0 again for the release.
    drag({20, 20}, {{45, 45}});
    EXPECT_EQ(kick->getValue(), 0.0f);
    EXPECT_EQ(gestureLog(), (Log{"begin 7", "changed 7 1", "changed 7 0", "changed 7 0", "end 7"}));
    // Held and let go over it.
    log.clear();
    drag({20, 20}, {{29, 29}});
    EXPECT_EQ(gestureLog(), (Log{"begin 7", "changed 7 1", "changed 7 0", "end 7"}));
    // Its edges belong to it. (Drawn first: only a change from what it shows is news.)
    frame->onIdle();
    log.clear();
    drag({30, 30}, {});
    EXPECT_EQ(gestureLog(), (Log{"begin 7", "changed 7 1", "changed 7 0", "end 7"}));
}

TEST_F(ButtonsInFrame, AKickWithAModifierHeldIsOneQuickPressAndRelease) {
    hl::InputScript input = hl::script();
    input.hold(hl::Modifier::Shift);
    tap(input, at(20, 20)).letGo(hl::Modifier::Shift);
    play();
    EXPECT_EQ(log, (Log{"modifierClicked 9", "begin 7", "changed 7 1", "changed 7 0", "end 7"}));
    EXPECT_EQ(kick->getValue(), 0.0f);
    // A modifier click the listener takes does nothing more.
    listener.modifierAnswer = 1;
    log.clear();
    input = hl::script();
    input.hold(hl::Modifier::Alt);
    tap(input, at(20, 20)).letGo(hl::Modifier::Alt);
    play();
    EXPECT_EQ(log, (Log{"modifierClicked 33"}));
}

TEST_F(ButtonsInFrame, AMovieButtonFlipsOnAClickAndAReleaseOutsideLeavesItAsItWas) {
    drag({50, 20}, {});
    EXPECT_EQ(movie->getValue(), 1.0f);
    EXPECT_EQ(gestureLog(), (Log{"begin 8", "changed 8 1", "end 8"}));
    frame->onIdle();
    drag({50, 20}, {});
    EXPECT_EQ(movie->getValue(), 0.0f);
    frame->onIdle();
    // Pressed, dragged out, released: as it was, though it showed the press meanwhile.
    log.clear();
    drag({50, 20}, {{50, 40}});
    EXPECT_EQ(movie->getValue(), 0.0f);
    EXPECT_EQ(gestureLog(), (Log{"begin 8", "changed 8 1", "changed 8 0", "end 8"}));
    // A right click flips nothing.
    log.clear();
    drag({50, 20}, {}, hl::Button::Right);
    EXPECT_EQ(movie->getValue(), 0.0f);
    EXPECT_TRUE(log.empty());
    // And the new state shows at the next idle.
    drag({50, 20}, {});
    frame->onIdle();
    EXPECT_EQ(pixelAt(windowSurface(), 59, 29), frameColor(1));
}

TEST_F(ButtonsInFrame, AVerticalSwitchTakesThePositionUnderThePointerAndClampsAtItsBottomEdge) {
    // 4 positions over a frame height of 40: bands of 10 from the switch's top.
    struct Case {
        std::int32_t y;
        float value;
    };
    for (const Case c : {Case{0, 0.0f}, Case{9, 0.0f}, Case{10, 1.0f / 3.0f}, Case{25, 2.0f / 3.0f}, Case{39, 1.0f},
                         Case{40, 1.0f}}) {
        SCOPED_TRACE(c.y);
        vertical->setValue(0.5f);
        drag({75, 10 + c.y}, {});
        EXPECT_FLOAT_EQ(vertical->getValue(), c.value);
    }
    // A drag reports each new position inside one gesture.
    vertical->setValue(0.0f);
    frame->onIdle();
    log.clear();
    drag({75, 12}, {{75, 22}, {75, 32}, {75, 33}});
    EXPECT_EQ(gestureLog(), (Log{"begin 9", "changed 9 0.333333", "changed 9 0.666667", "end 9"}));
}

TEST_F(ButtonsInFrame, ASwitchDragEndsWhenAModifierChangesAndControlClickResetsIt) {
    vertical->setValue(0.0f);
    frame->onIdle();
    hl::InputScript input = hl::script();
    input.moveTo(at(75, 22)).press(hl::Button::Left).after(20).hold(hl::Modifier::Shift).after(20).moveTo(at(75, 45));
    input.after(20).release(hl::Button::Left).letGo(hl::Modifier::Shift);
    play();
    EXPECT_FLOAT_EQ(vertical->getValue(), 1.0f / 3.0f);
    // Control-click: the reset value, 0.
    log.clear();
    input = hl::script();
    input.hold(hl::Modifier::Control);
    tap(input, at(75, 45)).letGo(hl::Modifier::Control);
    play();
    EXPECT_EQ(vertical->getValue(), 0.0f);
    EXPECT_EQ(gestureLog(), (Log{"begin 9", "changed 9 0", "end 9"}));
}

TEST_F(ButtonsInFrame, AHorizontalSwitchScalesThePointerByItsImagesWidth) {
    // 3 positions over the image's 20 pixels of width.
    struct Case {
        std::int32_t x;
        float value;
    };
    for (const Case c : {Case{0, 0.0f}, Case{6, 0.0f}, Case{7, 0.5f}, Case{13, 0.5f}, Case{14, 1.0f}, Case{20, 1.0f}}) {
        SCOPED_TRACE(c.x);
        horizontal->setValue(0.5f);
        drag({90 + c.x, 20}, {});
        EXPECT_FLOAT_EQ(horizontal->getValue(), c.value);
    }
}

TEST_F(ButtonsInFrame, ARockerIsOneSideWhileHeldAndTheMiddleAgainOnRelease) {
    drag({130, 12}, {});
    EXPECT_EQ(gestureLog(), (Log{"begin 11", "changed 11 -1", "changed 11 0", "end 11"}));
    log.clear();
    drag({130, 28}, {{130, 50}});
    EXPECT_EQ(gestureLog(), (Log{"begin 11", "changed 11 1", "changed 11 0", "changed 11 0", "end 11"}));
    EXPECT_EQ(rocker->getValue(), 0.0f);
    // Sideways, 21 wide: the middle column (x 10) belongs to the left half.
    struct Case {
        std::int32_t x;
        const char* side;
    };
    for (const Case c : {Case{0, "-1"}, Case{10, "-1"}, Case{11, "1"}, Case{21, "1"}}) {
        SCOPED_TRACE(c.x);
        frame->onIdle();
        log.clear();
        drag({150 + c.x, 20}, {});
        EXPECT_EQ(gestureLog(), (Log{"begin 12", std::string("changed 12 ") + c.side, "changed 12 0", "end 12"}));
    }
}

TEST_F(ButtonsInFrame, AWheelNotchOnARockerPressesAndReleasesOneSide) {
    hl::InputScript input = hl::script();
    input.moveTo(at(130, 20)).after(1).wheel(1).after(5).wheel(-1);
    play();
    EXPECT_EQ(gestureLog(), (Log{"begin 11", "changed 11 -1", "changed 11 0", "end 11", "begin 11", "changed 11 1",
                                 "changed 11 0", "end 11"}));
    rocker->setMouseActive(false);
    CPaintContext* context = frame->acquirePaintContext();
    EXPECT_FALSE(rocker->onWheelTurn(context, {130, 20}, 1.0f));
    context->release();
}

TEST_F(ButtonsInFrame, ControlsThatLeaveTheFrameMidDragEndTheirGesture) {
    // The editor's idle takes the kick button out of the frame while it is held.
    editor.onIdle = [this] {
        if (frame->hasChild(kick)) frame->removeChild(kick, true);
    };
    kick->retain();
    drag({20, 20}, {{22, 22}, {24, 24}});
    EXPECT_EQ(gestureLog().front(), "begin 7");
    EXPECT_EQ(kick->getValue(), 0.0f);
    kick->release();
}

}  // namespace
