// Every control under long random sequences of calls and input (fixed seeds): odd values
// (NaN, infinities, huge, outside the range), changed and inverted ranges, odd settings,
// clicks, drags with modifiers, the wheel, keys, removal and paints. Nothing may crash or
// trip the sanitizers (which also see every float-to-integer conversion and every read
// outside an image); gestures stay paired, and a painted frame is clean.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>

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

// The seed comes from the test parameter, so each seed replays exactly the same sequence of calls
// and input.
class Robustness : public ControlScreen, public ::testing::WithParamInterface<std::uint32_t> {
protected:
    void SetUp() override {
        ControlScreen::SetUp();
        random.seed(GetParam());
        // The strip is 20 pixels wide and 9 * 20 = 180 pixels tall.
        strip = paintedImage(20, 20 * 9, [](std::int32_t x, std::int32_t y) {
            return (x + y) % 7 == 0 ? kWhite : pf::makePlatformColor(std::uint8_t(y), 90, std::uint8_t(x * 9));
        });
        panel = paintedImage(200, 150, [](std::int32_t x, std::int32_t y) {
            return (x * y) % 11 == 0 ? kWhite : pf::makePlatformColor(std::uint8_t(x), std::uint8_t(y), 60);
        });
        handle = paintedImage(9, 7, [](std::int32_t x, std::int32_t) { return x % 3 == 0 ? kWhite : kRed; });
        // Later code reaches controls by index: index 4 is the on/off button and index 9 is the
        // horizontal slider with tag 10 and no background image.
        controls = {
            add(new CKnob({10, 10, 40, 40}, &listener, 1, panel, nullptr, {10, 10})),
            add(new CKnob({50, 10, 70, 30}, &listener, 2, nullptr, handle, {})),
            add(new CAnimKnob({80, 10, 100, 30}, &listener, 3, 9, 20, strip, {})),
            add(new CAnimKnob({110, 10, 130, 30}, &listener, 4, strip, {})),
            add(new COnOffButton({140, 10, 160, 20}, &listener, 5, strip)),
            add(new CParamDisplay({10, 50, 60, 62}, nullptr, styleBevelBackTopLeft | styleTextShadow)),
            add(new CParamDisplay({70, 50, 120, 62}, panel, styleNoBorder)),
            add(new CSliderHorizontal({10, 70, 110, 82}, &listener, 8, 10, 101, handle, panel, {10, 70}, sliderMinLeft)),
            add(new CSliderVertical({170, 10, 182, 110}, &listener, 9, {1, 2}, 90, handle, panel, {}, sliderMinBottom)),
            add(new CSliderHorizontal({10, 90, 110, 97}, &listener, 10, 30, 20, handle, nullptr, {}, sliderMinRight)),
            add(new CSplashScreen({130, 50, 150, 70}, &listener, 11, panel, {20, 20, 180, 130}, {3, 3})),
        };
        static_cast<CSlider*>(controls[9])->setClickJumps(false);
        controls[4]->setTransparent(true);
        // A first paint makes the frame start the run clean.
        paintFrame();
    }
    void TearDown() override {
        // Steps may change the global knob drag mode, so it goes back to 0 before the next test.
        setProcessKnobDragMode(0);
        strip->release();
        panel->release();
        handle->release();
        ControlScreen::TearDown();
    }

    // One draw in three is a plain value around the 0 to 1 range. The rest come from the table:
    // NaN, both infinities, values near the float limit, a denormal and both signed zeros. -1.0f
    // is listed twice, so it is picked twice as often.
    float oddValue() {
        constexpr float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 3e38f, -3e38f, 1e-45f, -0.0f, 0.0f, 1.0f, -1.0f, 2.5f, 1e9f, -1.0f};
        if (pick(3) == 0) return std::uniform_real_distribution<float>(-0.5f, 1.5f)(random);
        return odd[pick(std::size(odd))];
    }
    // The result lies in [0, n - 1]. n must not be 0, because n - 1 would wrap around; every
    // caller here passes at least 1.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); }
    pf::PixelPoint anywhere() {
        // Points range from -20 to 219 in x and from -20 to 169 in y, so some land above and to
        // the left of the frame's origin.
        return at(std::int32_t(pick(240)) - 20, std::int32_t(pick(190)) - 20);
    }
    // Mostly a point on one of the controls, so that most input reaches one.
    pf::PixelPoint onAControl() {
        if (pick(4) == 0) return anywhere();
        Rect area;
        controls[pick(controls.size())]->getMouseArea(area);
        // Adding 1 lets the right and bottom edges be picked and keeps the count at least 1 for an
        // empty or inverted area. For example, an area from 10 to 40 gives w = 31, so x falls in
        // 10 to 40.
        const std::int32_t w = std::max(area.getWidth(), 0) + 1, h = std::max(area.getHeight(), 0) + 1;
        return at(area.left + std::int32_t(pick(std::size_t(w))), area.top + std::int32_t(pick(std::size_t(h))));
    }
    // These are the same three modifier values that the held loop below uses.
    hl::Modifier modifier() { return hl::Modifier(pick(3)); }

    // One random scripted gesture of a person: a click, a drag, the wheel or a key.
    void someInput() {
        hl::InputScript input = hl::script();
        std::vector<hl::Modifier> held;
        // Each of the three modifiers is held from the start with a chance of one in four.
        for (int i = 0; i < 3; ++i)
            if (pick(4) == 0) held.push_back(hl::Modifier(i));
        for (hl::Modifier m : held) input.hold(m);
        switch (pick(4)) {
            case 0: {  // a drag, with modifiers coming and going
                // One drag in five uses the right button.
                const hl::Button button = pick(5) == 0 ? hl::Button::Right : hl::Button::Left;
                input.moveTo(onAControl()).press(button);
                const std::size_t moves = pick(8);
                for (std::size_t i = 0; i < moves; ++i) {
                    input.after(std::uint32_t(1 + pick(15))).moveTo(anywhere());
                    if (pick(4) == 0) input.hold(modifier());
                    if (pick(4) == 0) input.letGo(modifier());
                }
                input.after(std::uint32_t(1 + pick(20))).release(button);
                break;
            }
            case 1:  // a click
                input.moveTo(onAControl()).press(hl::Button::Left).after(std::uint32_t(1 + pick(5))).release(hl::Button::Left);
                break;
            case 2:
                // The wheel delta ranges from -3 to 3, including 0.
                input.moveTo(onAControl()).after(1).wheel(std::int32_t(pick(7)) - 3);
                break;
            default: {
                constexpr pf::KeyCode keys[] = {pf::KeyCode::Left, pf::KeyCode::Right, pf::KeyCode::Up,
                                                pf::KeyCode::Down, pf::KeyCode::Home, pf::KeyCode::Return};
                input.after(1).key(keys[pick(std::size(keys))]);
                break;
            }
        }
        input.after(1);
        // Every modifier is let go, including ones never held, so none carries over into the next
        // gesture.
        for (hl::Modifier m : {hl::Modifier::Shift, hl::Modifier::Control, hl::Modifier::Alt}) input.letGo(m);
        play();
    }

    // One random call on a control, as an owner might make it.
    void someCall(CControl* control) {
        // Twelve outcomes, with setValue taking two of them, so it is picked twice as often as any
        // other call.
        switch (pick(12)) {
            case 0:
            case 1: control->setValue(oddValue()); break;
            case 2: control->setMin(oddValue()); break;
            case 3: control->setMax(oddValue()); break;
            // This restores an ordinary range, so the controls do not stay stuck in odd ranges for
            // the rest of the run.
            case 4:
                control->setMin(0.0f);
                control->setMax(1.0f);
                break;
            case 5: control->setWheelStep(oddValue()); break;
            case 6: control->setTransparent(pick(2) == 0); break;
            case 7: control->clampValue(); break;
            case 8:
                if (auto* knob = dynamic_cast<CKnob*>(control)) {
                    if (pick(2)) knob->setSweepAngle(oddValue() * 6.0f);
                    else knob->setSweepStart(oddValue() * 6.0f);
                    knob->setFineFactor(oddValue());
                    knob->setInset(std::int32_t(pick(40)) - 10);
                    if (pick(4) == 0) knob->setHandleImage(pick(2) ? handle : nullptr);
                } else if (auto* slider = dynamic_cast<CSlider*>(control)) {
                    slider->setFineDivisor(oddValue());
                    slider->setClickJumps(pick(2) == 0);
                    slider->setHandleTransparent(pick(2) == 0);
                    if (pick(4) == 0) slider->setHandleImage(pick(2) ? strip : nullptr);
                } else if (auto* display = dynamic_cast<CParamDisplay*>(control)) {
                    // The style takes any bits below bit 15 except styleNoPaint. The alignment
                    // ranges from -1 to 3 and the font id from -1 to 8, so some values fall
                    // outside the usual settings.
                    display->setDisplayStyle(std::int32_t(pick(1 << 15)) & ~styleNoPaint);
                    display->setHorizontalAlign(std::int32_t(pick(5)) - 1);
                    display->setFontId(std::int32_t(pick(10)) - 1);
                } else if (auto* splash = dynamic_cast<CSplashScreen*>(control)) {
                    splash->hideSplash();
                }
                break;
            case 9: {  // out of the frame and back in
                // The control that holds the frame's exclusive view is not removed.
                if (frame->getExclusiveView() == control) break;
                // The retain keeps the control alive while it is out of the frame; the release
                // after it is added back balances it.
                control->retain();
                frame->removeChild(control, false);
                frame->addChild(control);
                control->release();
                break;
            }
            case 10: {
                // The second and third fields get small random values, 0 to 19 and 0 to 3.
                EditorKeyRecord key{0, std::uint8_t(pick(20)), std::uint8_t(pick(4))};
                control->onKeyPress(key);
                break;
            }
            default: {
                // A wheel turn needs a paint context, so one is taken from the frame and released
                // right after.
                CPaintContext* context = frame->acquirePaintContext();
                control->onWheelTurn(context, {0, 0}, oddValue());
                context->release();
                break;
            }
        }
    }

    std::mt19937 random;
    CImage* strip = nullptr;
    CImage* panel = nullptr;
    CImage* handle = nullptr;
    std::vector<CControl*> controls;
};

TEST_P(Robustness, RandomCallsInputAndPaintsLeaveEveryControlWhole) {
    constexpr int kSteps = 3000;
    for (int step = 0; step < kSteps; ++step) {
        SCOPED_TRACE(step);
        // Of six outcomes, two make calls, two play input, one changes the knob drag mode and one
        // idles or paints.
        switch (pick(6)) {
            case 0:
            case 1: someCall(controls[pick(controls.size())]); break;
            case 2:
            case 3: someInput(); break;
            case 4: setProcessKnobDragMode(std::int32_t(pick(4))); break;
            default:
                if (pick(2)) {
                    frame->onIdle();
                } else {
                    frame->paintNow(nullptr);
                    ASSERT_FALSE(frame->needsRedraw());  // a painted frame is clean, NaN values included
                }
                break;
        }
    }
    // Every gesture begun was ended, per tag.
    std::map<std::string, int> open;
    // Each tag keeps a count of open gestures. A negative count means an end came without a begin.
    for (const std::string& line : log) {
        // rfind with position 0 tests for the prefix, and substr drops "begin " (6 characters) to
        // leave the tag.
        if (line.rfind("begin ", 0) == 0) ++open[line.substr(6)];
        if (line.rfind("end ", 0) == 0) --open[line.substr(4)];
        for (const auto& [tag, count] : open) ASSERT_GE(count, 0) << tag;
    }
    // At the end of the run, every tag must be back at zero.
    for (const auto& [tag, count] : open) EXPECT_EQ(count, 0) << tag;
    EXPECT_GT(editor.idles, 300);  // the run did drag the controls
}

// Three fixed seeds, each run as its own instance of the test.
INSTANTIATE_TEST_SUITE_P(Seeds, Robustness, ::testing::Values(1u, 2u, 20240611u));

}  // namespace
