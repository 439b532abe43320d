// The controls on the panel's own artwork, in the frame on the headless screen, written
// as pictures so that a person can see them: film-strip knobs, on/off buttons, sliders
// over the panel, value boxes, and the splash over everything.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "anim_knob.h"
#include "control_fixture.h"
#include "drawing_fixture.h"
#include "knob.h"
#include "on_off_button.h"
#include "param_display.h"
#include "slider.h"
#include "splash_screen.h"

namespace {

using namespace orbitone;
using namespace orbitone::testing;
namespace pf = orbitone::platform;
namespace hl = orbitone::platform::headless;

// The panel's bitmaps.
constexpr std::int32_t kPanelImage = 1001, kVerticalHandle = 1003, kHorizontalHandle = 1004, kInformation = 1010,
                       kInvertButton = 1011, kLockButton = 1012, kSineButton = 1017, kUnipolarKnob = 1020,
                       kBipolarKnob = 1021;
constexpr Color kNavy{0, 15, 67, 255};

void percentText(float value, char* text) { std::snprintf(text, kDisplayTextSize, "%d%%", int(value * 100 + 0.5f)); }

class ControlsScene : public ControlScreen {
protected:
    void SetUp() override {
        ControlScreen::SetUp();
        // The fixture's own frame is released and replaced by one of the panel's 352 x 262 size,
        // and the editor is pointed at the new frame.
        frame->release();
        frame = new CFrame({0, 0, 352, 262}, host, &editor);
        editor.frame = frame;
        // Loads each listed bitmap once; an id missing from this list reads as a null pointer from
        // images[] in the test.
        for (std::int32_t id : {kPanelImage, kVerticalHandle, kHorizontalHandle, kInformation, kInvertButton,
                                kLockButton, kSineButton, kUnipolarKnob, kBipolarKnob})
            images[id] = new CImage(id);
        // Every control below paints over this panel, so it forms the background of each expected
        // picture.
        frame->setBackgroundImage(images[kPanelImage]);
    }
    void TearDown() override {
        // Drops the test's own reference to each image before the base teardown runs.
        for (auto& [id, image] : images) image->release();
        ControlScreen::TearDown();
    }
    // A film-strip knob of 65 frames, each 42 pixels high; the value picks the frame, so 0.25 x 64
    // gives frame 16. It is transparent so the panel shows around the knob.
    CAnimKnob* knob(const Rect& r, std::int32_t tag, std::int32_t strip, float value) {
        auto* k = add(new CAnimKnob(r, &listener, tag, 65, 42, images[strip], {}));
        k->setTransparent(true);
        k->setValue(value);
        return k;
    }
    // A percentage value box with no listener, so it only displays; its text comes from
    // percentText.
    CParamDisplay* box(const Rect& r, float value) {
        auto* d = add(new CParamDisplay(r, nullptr, styleBevelBackTopLeft | styleTextShadow));
        d->setFontId(6);
        d->setBoxColor(kNavy);
        d->setBorderColor({90, 110, 160, 255});
        d->setShadeColor(colorBlack);
        d->setValueToTextHook(percentText);
        d->setValue(value);
        return d;
    }
    std::map<std::int32_t, CImage*> images;
};

TEST_F(ControlsScene, EveryControlOnThePanelsArtwork) {
    // Stops the test if any artwork is empty, since the pixel comparisons below would mean nothing
    // without it.
    for (std::int32_t id : {kPanelImage, kUnipolarKnob, kBipolarKnob, kVerticalHandle, kInformation})
        ASSERT_TRUE(images[id]->hasPixels()) << id;
    CAnimKnob* lfoAmount = knob({19, 49, 61, 91}, 2, kUnipolarKnob, 0.25f);
    box({22, 35, 60, 46}, 0.25f);
    knob({79, 49, 121, 91}, 3, kBipolarKnob, 0.8f);
    box({82, 35, 120, 46}, 0.8f);
    knob({19, 192, 61, 234}, 4, kUnipolarKnob, 1.0f);
    box({22, 178, 60, 189}, 1.0f);
    // A knob drawn by code rather than from a strip, using the panel image offset to its own place
    // as its background.
    CKnob* drawn = add(new CKnob({79, 192, 121, 234}, &listener, 5, images[kPanelImage], nullptr, {79, 192}));
    drawn->setValue(0.6f);
    add(new COnOffButton({267, 24, 332, 40}, &listener, 12, images[kInvertButton]))->setValue(1.0f);
    add(new COnOffButton({267, 231, 332, 247}, &listener, 10, images[kLockButton]));
    add(new COnOffButton({46, 108, 68, 124}, &listener, 10001, images[kSineButton]))->setValue(1.0f);
    // The handle travels from 19 to 97 in frame coordinates, 78 pixels, with its minimum at the
    // left.
    CSlider* range = add(new CSliderHorizontal({19, 145, 119, 157}, &listener, 15, 19, 97, images[kHorizontalHandle],
                                               images[kPanelImage], {19, 145}, sliderMinLeft));
    range->setValue(2.0f / 3);
    // A travel of 66 to 186 with the minimum at the bottom, so the value 1.0 puts the handle at
    // the top.
    CSlider* mix = add(new CSliderVertical({319, 66, 331, 208}, &listener, 8, 66, 186, images[kVerticalHandle],
                                           images[kPanelImage], {319, 66}, sliderMinBottom));
    mix->setValue(1.0f);
    add(new CSliderVertical({279, 66, 291, 208}, &listener, 9, 66, 186, images[kVerticalHandle], images[kPanelImage],
                            {279, 66}, sliderMinBottom))
        ->setValue(0.7f);
    box({270, 50, 299, 61}, 0.7f);
    box({310, 50, 339, 61}, 1.0f);
    // The splash covers 139..259 x 141..161; a click there shows the information image over the
    // whole frame rectangle.
    auto* splash =
        add(new CSplashScreen({139, 141, 259, 161}, &listener, 9999, images[kInformation], {0, 0, 352, 262}, {}));

    // Paints the frame once and saves it so a person can look at it.
    const pf::Surface panel = paintFrame();
    saveTestImage(panel, "");
    // The knob shows frame 16 of its strip (0.25 x 64), keyed over the panel.
    Canvas expected(42, 42);
    {
        TestWindow window(42, 42);
        CPaintContext context(nullptr, nullptr, &window);
        // Builds the reference the same way the knob paints: the panel crop at the knob's place,
        // then strip frame 16 keyed over it.
        images[kPanelImage]->drawImage(context, {0, 0, 42, 42}, {19, 49});
        images[kUnipolarKnob]->drawImageKeyed(context, {0, 0, 42, 42}, {0, 16 * 42});
        for (std::int32_t y = 0; y < 42; ++y)
            for (std::int32_t x = 0; x < 42; ++x) expected.surface().row32(y)[x] = window.surface().row32(y)[x];
    }
    EXPECT_EQ(lfoAmount->filmStripOffset(), 16 * 42);
    Canvas actual(42, 42);
    // Cuts the knob's 42 x 42 square out of the painted panel at (19, 49).
    for (std::int32_t y = 0; y < 42; ++y)
        for (std::int32_t x = 0; x < 42; ++x) actual.surface().row32(y)[x] = panel.row32(49 + y)[19 + x];
    EXPECT_TRUE(surfacesEqual(actual.surface(), expected.surface()));
    // The range slider's handle sits at 2/3 of its 78 pixels: from x = 19 + 52.
    EXPECT_EQ(range->handleRect(true), (Rect{52, 0, 74, 12}));

    // A click on the title area opens the information screen over the whole panel.
    hl::InputScript input = hl::script();
    // The point (200, 150) lies inside the splash's rectangle.
    tap(input, at(200, 150));
    play();
    ASSERT_EQ(frame->getExclusiveView(), splash);
    // An idle pass paints the splash before the window is read.
    frame->onIdle();
    const pf::Surface shown = windowSurface();
    saveTestImage(shown, ".information");
    TestWindow reference(352, 262);
    CPaintContext context(nullptr, nullptr, &reference);
    images[kInformation]->drawImage(context, {0, 0, 352, 262}, {0, 0});
    EXPECT_TRUE(surfacesEqual(shown, reference.surface()));
}

}  // namespace
