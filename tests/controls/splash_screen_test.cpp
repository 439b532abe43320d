// The splash screen: shown by a click as the frame's exclusive view over its display
// rectangle, hidden by the next click or by hideSplash, giving back its small area.
#include <gtest/gtest.h>

#include "control_fixture.h"
#include "drawing_fixture.h"
#include "splash_screen.h"

namespace {

using namespace orbitone;
using namespace orbitone::testing;
namespace pf = orbitone::platform;
namespace hl = orbitone::platform::headless;

constexpr Rect kSmall{80, 60, 120, 80};
constexpr Rect kDisplay{40, 30, 160, 110};
constexpr Point kImageOffset{3, 2};

pf::PlatformColor splashColor(std::int32_t x, std::int32_t y) {
    return pf::makePlatformColor(std::uint8_t(x * 2), std::uint8_t(y * 3), 200);
}

class SplashInFrame : public ControlScreen {
protected:
    void SetUp() override {
        ControlScreen::SetUp();
        image = paintedImage(130, 90, splashColor);
        splash = add(new CSplashScreen(kSmall, &listener, 20, image, kDisplay, kImageOffset));
        paintFrame();
        frame->onIdle();
        log.clear();
    }
    void TearDown() override {
        image->release();
        ControlScreen::TearDown();
    }
    void clickAt(std::int32_t x, std::int32_t y, hl::Button which = hl::Button::Left) {
        hl::InputScript input = hl::script();
        tap(input, at(x, y), which);
        play();
    }
    Rect sizeOf(CView* view) {
        Rect r;
        return view->getBounds(r);
    }
    Rect mouseAreaOf(CView* view) {
        Rect r;
        return view->getMouseArea(r);
    }
    // Whether the display rectangle shows the image from its offset.
    ::testing::AssertionResult showsImage() {
        return regionShows(windowSurface(), kDisplay, [](std::int32_t x, std::int32_t y) {
            return splashColor(x - kDisplay.left + kImageOffset.h, y - kDisplay.top + kImageOffset.v);
        });
    }

    CImage* image = nullptr;
    CSplashScreen* splash = nullptr;
};

TEST_F(SplashInFrame, AClickShowsTheImageOverTheDisplayRectangleAndASecondClickHidesIt) {
    clickAt(100, 70);
    EXPECT_EQ(splash->getValue(), 1.0f);
    EXPECT_EQ(frame->getExclusiveView(), splash);
    EXPECT_EQ(sizeOf(splash), kDisplay);
    EXPECT_EQ(mouseAreaOf(splash), kDisplay);
    EXPECT_EQ(splash->getSavedSize(), kSmall);
    frame->onIdle();
    EXPECT_TRUE(showsImage());

    // Anywhere inside the display rectangle hides it.
    clickAt(45, 100);
    EXPECT_EQ(splash->getValue(), 0.0f);
    EXPECT_EQ(frame->getExclusiveView(), nullptr);
    EXPECT_EQ(sizeOf(splash), kSmall);
    EXPECT_EQ(mouseAreaOf(splash), kSmall);
    EXPECT_EQ(gestureLog(), (Log{"changed 20 1", "changed 20 0"}));
    frame->onIdle();
    EXPECT_EQ(pixelAt(windowSurface(), 100, 70), pf::kPlatformBlack);  // the frame's fill again
    EXPECT_EQ(frame->getChildCount(), 1);
}

TEST_F(SplashInFrame, WhileShownItAloneTakesLeftClicks) {
    auto* other = add(new CSplashScreen({0, 0, 30, 30}, &listener, 21, nullptr, {0, 0, 200, 150}, {}));
    clickAt(100, 70);
    ASSERT_EQ(frame->getExclusiveView(), splash);
    log.clear();
    clickAt(10, 10);  // outside the display rectangle, over another control: dropped
    clickAt(100, 70, hl::Button::Right);  // not even offered
    EXPECT_EQ(other->getValue(), 0.0f);
    EXPECT_EQ(splash->getValue(), 1.0f);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(splash->containsMousePoint({100, 70}, buttonRight));
    EXPECT_TRUE(splash->containsMousePoint({kDisplay.right, kDisplay.bottom}, buttonLeft));  // edges count
    EXPECT_FALSE(splash->containsMousePoint({kDisplay.right + 1, 70}, buttonLeft));
}

TEST_F(SplashInFrame, HideSplashRestoresBothRectanglesAndRepaintsAtOnceWithoutTellingTheListener) {
    clickAt(100, 70);
    frame->onIdle();
    ASSERT_TRUE(showsImage());
    log.clear();
    splash->hideSplash();
    EXPECT_EQ(splash->getValue(), 0.0f);
    EXPECT_EQ(sizeOf(splash), kSmall);
    EXPECT_EQ(mouseAreaOf(splash), kSmall);
    EXPECT_EQ(frame->getExclusiveView(), nullptr);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(pixelAt(windowSurface(), 100, 70), pf::kPlatformBlack);  // painted already
    // Hiding a hidden splash changes nothing.
    splash->hideSplash();
    EXPECT_EQ(sizeOf(splash), kSmall);
    // And it opens again on the next click.
    clickAt(100, 70);
    EXPECT_EQ(frame->getExclusiveView(), splash);
}

TEST_F(SplashInFrame, AClickWhileAnotherViewIsExclusiveKeepsTheSmallAreaAndTellsNoOne) {
    auto* modal = add(new CSplashScreen({0, 0, 10, 10}, nullptr, 30, nullptr, {0, 0, 10, 10}, {}));
    ASSERT_TRUE(frame->setExclusiveView(modal));
    // The frame gives clicks to the exclusive view alone; a container would pass this on.
    CPaintContext* context = frame->acquirePaintContext();
    splash->onMouseDown(context, {100, 70}, buttonLeft);
    context->release();
    EXPECT_EQ(splash->getValue(), 1.0f);
    EXPECT_EQ(sizeOf(splash), kSmall);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(splash->needsRedraw());
    // The next click hides: the small area stays what it was and the other view keeps
    // its exclusive place.
    splash->onMouseDown(nullptr, {100, 70}, buttonLeft);
    EXPECT_EQ(splash->getValue(), 0.0f);
    EXPECT_EQ(sizeOf(splash), kSmall);
    EXPECT_EQ(mouseAreaOf(splash), kSmall);
    EXPECT_EQ(frame->getExclusiveView(), modal);
    EXPECT_EQ(log, (Log{"changed 20 0 key"}));  // told of the change back, without a context
    splash->setValue(1.0f);
    splash->hideSplash();
    EXPECT_EQ(sizeOf(splash), kSmall);
    EXPECT_EQ(frame->getExclusiveView(), modal);
    frame->setExclusiveView(nullptr);
}

TEST(SplashScreen, PaintsNothingWhileHiddenAndAnswersToItsNames) {
    CImage* image = paintedImage(8, 8, splashColor);
    CSplashScreen splash({1, 1, 3, 3}, nullptr, 0, image, {0, 0, 8, 8}, {});
    WindowScene scene(8, 8);
    splash.paint(scene.context.get());
    EXPECT_TRUE(scene.looks(std::vector<std::string>(8, "........")));
    EXPECT_FALSE(splash.needsRedraw());
    splash.setValue(1.0f);
    splash.paint(scene.context.get());
    EXPECT_EQ(scene.at(5, 6), splashColor(5, 6));
    EXPECT_TRUE(splash.isOfKind("CSplashScreen"));
    EXPECT_TRUE(splash.isOfKind("CControl"));
    EXPECT_TRUE(splash.isOfKind("CView"));
    EXPECT_FALSE(splash.isOfKind("COnOffButton"));
    // Without a frame a click sets the value but shows nothing over anything.
    splash.setValue(0.0f);
    splash.onMouseDown(nullptr, {2, 2}, buttonLeft);
    EXPECT_EQ(splash.getValue(), 1.0f);
    Rect r;
    EXPECT_EQ(splash.getBounds(r), (Rect{1, 1, 3, 3}));
    image->release();
}

}  // namespace
