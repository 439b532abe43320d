// The panel's own control classes on the headless screen: the buffered knob's buffer and
// what it draws, the group button's names, and the overlay's caption.
#include "panel_views.h"

#include <gtest/gtest.h>

#include "control_fixture.h"
#include "frame.h"
#include "image.h"
#include "panel_layout.h"
#include "pixel_test.h"

namespace orbitone {
namespace {

using testing::ControlScreen;

// An image of w x h filled with one colour.
CImage* filled(std::int32_t w, std::int32_t h, platform::PlatformColor c) {
    return testing::paintedImage(w, h, [c](std::int32_t, std::int32_t) { return c; });
}

constexpr platform::PlatformColor kPanelColour = platform::makePlatformColor(40, 80, 120);
constexpr platform::PlatformColor kRingColour = platform::makePlatformColor(250, 200, 10);

class PanelViews : public ControlScreen {};

TEST_F(PanelViews, ABufferedKnobDrawsOnlyWhileInAContainer) {
    CImage* panel = filled(200, 150, kPanelColour);
    // a strip of 3 frames of 10 x 10: white (the key colour) with one ring pixel per frame
    CImage* strip = testing::paintedImage(10, 30, [](std::int32_t x, std::int32_t y) {
        return x == 5 && y % 10 == y / 10 ? kRingColour : platform::kPlatformWhite;
    });
    auto* knob = new CBufferedAnimKnob({20, 30, 30, 40}, &listener, 1, 3, 10, strip, {0, 0}, panel);
    strip->release();
    EXPECT_FALSE(knob->hasBuffer());
    EXPECT_TRUE(knob->isTransparent());

    // before it is added: nothing drawn, still dirty
    CPaintContext* context = frame->acquirePaintContext();
    knob->paint(context);
    EXPECT_TRUE(knob->needsRedraw());

    add(knob);
    ASSERT_TRUE(knob->hasBuffer());
    knob->setValue(0.5f);  // frame 1
    knob->paint(context);
    context->release();
    EXPECT_FALSE(knob->needsRedraw());
    // the panel under the knob, the strip keyed over it: only its ring pixel differs
    const platform::Surface s = windowSurface();
    EXPECT_TRUE(testing::regionShows(s, {20, 30, 30, 40}, [](std::int32_t x, std::int32_t y) {
        return x == 25 && y == 31 ? kRingColour : kPanelColour;
    }));

    // removed, the buffer goes; added again, a new one comes
    knob->retain();
    frame->removeChild(knob, true);
    EXPECT_FALSE(knob->hasBuffer());
    add(knob);
    EXPECT_TRUE(knob->hasBuffer());
    panel->release();
}

TEST_F(PanelViews, AGroupButtonAnswersAsAnOnOffButton) {
    CImage* image = filled(22, 32, kPanelColour);
    auto* button = add(new CGroupOnOffButton({0, 0, 22, 16}, &listener, 10002, image, 14));
    image->release();
    for (const char* name : {"COnOffButton", "CControl", "CView"}) EXPECT_TRUE(button->isOfKind(name)) << name;
    for (const char* name : {"CGroupOnOffButton", "CKnob", "conoffbutton", "CSplashScreen", ""})
        EXPECT_FALSE(button->isOfKind(name)) << name;
    EXPECT_FALSE(button->isOfKind(nullptr));

    // its gesture is the group's, never its tag
    auto input = platform::headless::script();
    tap(input, at(10, 8));
    play();
    EXPECT_EQ(gestureLog(), (testing::Log{"begin 14", "changed 10002 1", "end 14"}));
}

TEST_F(PanelViews, TheOverlayWritesItsCaptionOnlyWhileShown) {
    CImage* screen = filled(200, 150, platform::kPlatformBlack);
    auto* overlay = add(new CTextSplashScreen({50, 60, 150, 80}, &listener, 9999, screen,
                                              {0, 0, 200, 150}, {0, 0}, {0, 100},
                                              "Version 1.1.0.46"));
    screen->release();
    EXPECT_EQ(std::string(overlay->getCaption()), "Version 1.1.0.46");
    const platform::Surface hidden = paintFrame();
    auto brightIn = [](const platform::Surface& s, const Rect& r) {
        int n = 0;
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            for (std::int32_t x = r.left; x < r.right; ++x) {
                const platform::PlatformColor c = testing::pixelAt(s, x, y);
                n += platform::redOf(c) > 200 && platform::greenOf(c) > 200 && platform::blueOf(c) > 200;
            }
        return n;
    };
    const Rect band{0, 100, 200, 115};
    const int before = brightIn(hidden, band);

    auto input = platform::headless::script();
    tap(input, at(100, 70));
    play();
    ASSERT_EQ(frame->getExclusiveView(), overlay);
    const platform::Surface shown = paintFrame();
    EXPECT_GT(brightIn(shown, band), before + 30) << "the caption in its band";
    EXPECT_EQ(brightIn(shown, {0, 0, 200, 99}), 0) << "nothing outside the band";
    // centred: as much white left of the middle as right of it, within a glyph's width
    const int left = brightIn(shown, {0, 100, 100, 115}), right = brightIn(shown, {100, 100, 200, 115});
    EXPECT_NEAR(left, right, 25);
}

TEST_F(PanelViews, ACaptionLongerThanTheBufferIsCut) {
    const std::string longText(400, 'x');
    auto* overlay = add(new CTextSplashScreen({0, 0, 10, 10}, nullptr, 9999, nullptr,
                                              {0, 0, 200, 150}, {0, 0}, {0, 0}, longText.c_str()));
    EXPECT_EQ(std::string(overlay->getCaption()), std::string(255, 'x'));
    auto* empty = add(new CTextSplashScreen({0, 0, 10, 10}, nullptr, 9999, nullptr, {0, 0, 200, 150},
                                            {0, 0}, {0, 0}, nullptr));
    EXPECT_EQ(std::string(empty->getCaption()), "");
}

}  // namespace
}  // namespace orbitone
