// The on/off button: the half of its image it shows, the flip on the press with its
// threshold, and the clicks it leaves alone.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "control_fixture.h"
#include "drawing_fixture.h"
#include "on_off_button.h"

namespace {

using namespace orbitone;
using namespace orbitone::testing;
namespace pf = orbitone::platform;
namespace hl = orbitone::platform::headless;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const pf::PlatformColor kGreenPixel = pf::makePlatformColor(0, 255, 0);
const Legend kButtonLegend = {{kWhite, '.'}, {kBlue, 'b'}, {kRed, 'r'}, {kGreenPixel, 'g'}};

// 4 x 6: the off state (blue with a white key pixel) above the on state (red).
CImage* twoStateImage() {
    return paintedImage(4, 6, [](std::int32_t x, std::int32_t y) {
        if (x == 1 && (y == 1 || y == 4)) return kWhite;
        return y < 3 ? kBlue : kRed;
    });
}

TEST(OnOffButton, ShowsTheUpperHalfForExactlyZeroAndTheLowerHalfOtherwise) {
    CImage* image = twoStateImage();
    struct Case {
        float value;
        bool on;
    };
    for (const Case c : {Case{0.0f, false}, Case{-0.0f, false}, Case{1.0f, true}, Case{0.7f, true},
                         Case{-1.0f, true}, Case{kNaN, true}, Case{1e-30f, true}}) {
        SCOPED_TRACE(c.value);
        COnOffButton button({1, 1, 5, 4}, nullptr, 0, image);
        button.setValue(c.value);
        WindowScene scene(6, 5);
        scene.context->setBrushColor(colorGreen);
        scene.context->fillRectInterior({-1, -1, 6, 5});
        button.paint(scene.context.get());
        const std::vector<std::string> off = {"gggggg", "gbbbbg", "gb.bbg", "gbbbbg", "gggggg"};
        const std::vector<std::string> on = {"gggggg", "grrrrg", "gr.rrg", "grrrrg", "gggggg"};
        EXPECT_TRUE(matchesPixelMap(scene.window.surface(), {0, 0, 6, 5}, c.on ? on : off, kButtonLegend));
        EXPECT_FALSE(button.needsRedraw());
    }
    // Transparent: the key colour shows what is under the button.
    COnOffButton keyed({1, 1, 5, 4}, nullptr, 0, image);
    keyed.setTransparent(true);
    keyed.setValue(1.0f);
    WindowScene scene(6, 5);
    scene.context->setBrushColor(colorGreen);
    scene.context->fillRectInterior({-1, -1, 6, 5});
    keyed.paint(scene.context.get());
    EXPECT_TRUE(matchesPixelMap(scene.window.surface(), {0, 0, 6, 5},
                                {"gggggg", "grrrrg", "grgrrg", "grrrrg", "gggggg"}, kButtonLegend));
    // Without an image nothing is drawn.
    COnOffButton bare({1, 1, 5, 4}, nullptr, 0, nullptr);
    bare.paint(scene.context.get());
    EXPECT_FALSE(bare.needsRedraw());
    image->release();
}

TEST(OnOffButton, AnswersToItsNames) {
    COnOffButton button({0, 0, 4, 4}, nullptr, 0, nullptr);
    EXPECT_TRUE(button.isOfKind("COnOffButton"));
    EXPECT_TRUE(button.isOfKind("CControl"));
    EXPECT_TRUE(button.isOfKind("CView"));
    EXPECT_FALSE(button.isOfKind("CKnob"));
    EXPECT_FALSE(button.isOfKind("COnOffbutton"));
}

class OnOffButtonInFrame : public ControlScreen {
protected:
    void SetUp() override {
        ControlScreen::SetUp();
        image = twoStateImage();
        button = add(new COnOffButton({20, 20, 24, 23}, &listener, 12, image));  // the image's width by half its height
        paintFrame();
        log.clear();
    }
    void TearDown() override {
        image->release();
        ControlScreen::TearDown();
    }
    void clickWith(std::vector<hl::Modifier> held = {}, hl::Button which = hl::Button::Left) {
        hl::InputScript input = hl::script();
        for (hl::Modifier m : held) input.hold(m);
        tap(input, at(22, 22), which);
        for (hl::Modifier m : held) input.letGo(m);
        play();
    }

    CImage* image = nullptr;
    COnOffButton* button = nullptr;
};

TEST_F(OnOffButtonInFrame, APressFlipsByTheIntegerPartAndAlwaysTellsTheListener) {
    struct Case {
        float from, to;
    };
    for (const Case c : {Case{0.0f, 1.0f}, Case{0.7f, 1.0f}, Case{-0.5f, 1.0f}, Case{1.0f, 0.0f}, Case{1.5f, 0.0f},
                         Case{-1.0f, 0.0f}, Case{kNaN, 0.0f}, Case{1e30f, 0.0f}}) {
        SCOPED_TRACE(c.from);
        button->setValue(c.from);
        frame->onIdle();
        log.clear();
        const int idles = editor.idles;
        clickWith();
        EXPECT_EQ(button->getValue(), c.to);
        EXPECT_EQ(gestureLog(), (Log{"begin 12", "changed 12 " + std::string(c.to == 0 ? "0" : "1"), "end 12"}));
        EXPECT_EQ(editor.idles, idles + 1);  // the press lets the editor idle once
    }
    // Told even when the press leaves the value as it was drawn: 1 drawn, set to 0.7.
    button->setValue(1.0f);
    frame->onIdle();
    button->setValue(0.7f);
    log.clear();
    clickWith();
    EXPECT_EQ(gestureLog(), (Log{"begin 12", "changed 12 1", "end 12"}));
}

TEST_F(OnOffButtonInFrame, ShowsItsNewHalfAtTheNextIdle) {
    EXPECT_EQ(pixelAt(windowSurface(), 20, 20), kBlue);
    clickWith();
    frame->onIdle();
    EXPECT_EQ(pixelAt(windowSurface(), 20, 20), kRed);
    EXPECT_EQ(pixelAt(windowSurface(), 23, 22), kRed);
    EXPECT_EQ(pixelAt(windowSurface(), 21, 21), kWhite);  // the key pixel, drawn as it is
    clickWith();
    frame->onIdle();
    EXPECT_EQ(pixelAt(windowSurface(), 20, 20), kBlue);
}

TEST_F(OnOffButtonInFrame, AModifierClickTheListenerTakesChangesNothing) {
    listener.modifierAnswer = 1;
    clickWith({hl::Modifier::Control});
    EXPECT_EQ(button->getValue(), 0.0f);
    EXPECT_EQ(log, (Log{"modifierClicked 17"}));
    // Not taken: the button flips, with control held or not (it has no reset click).
    listener.modifierAnswer = 0;
    log.clear();
    clickWith({hl::Modifier::Control});
    EXPECT_EQ(button->getValue(), 1.0f);
    EXPECT_EQ(log, (Log{"modifierClicked 17", "begin 12", "changed 12 1", "end 12"}));
}

TEST_F(OnOffButtonInFrame, RightClicksAndInactiveButtonsChangeNothing) {
    clickWith({}, hl::Button::Right);
    EXPECT_EQ(button->getValue(), 0.0f);
    button->setMouseActive(false);
    button->onMouseDown(nullptr, {22, 22}, buttonLeft);
    EXPECT_EQ(button->getValue(), 0.0f);
    EXPECT_TRUE(log.empty());
    // Without a listener the flip still happens.
    auto* silent = add(new COnOffButton({60, 20, 84, 38}, nullptr, 13, image));
    hl::InputScript input = hl::script();
    tap(input, at(70, 30));
    play();
    EXPECT_EQ(silent->getValue(), 1.0f);
    EXPECT_TRUE(log.empty());
}

}  // namespace
