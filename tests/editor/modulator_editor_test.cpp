// The effect's panel on the headless screen, opened through the record as a host opens
// it: what it is built of, how it shows the effect's values, and what the user's clicks,
// drags, typing, keys and wheel turns store and report to the host.
#include "modulator_editor.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "anim_knob.h"
#include "knob.h"
#include "frame.h"
#include "headless.h"
#include "image.h"
#include "panel_fixture.h"
#include "panel_layout.h"
#include "panel_views.h"
#include "pixel_test.h"
#include "png_writer.h"
#include "slider.h"
#include "text_edit.h"
#include "value_text.h"

namespace orbitone {
namespace {

namespace hl = platform::headless;
using testing::PanelTest;

// Copies a view's bounds out by value, so a test can read them in one expression.
Rect boundsOf(CView* view) {
    Rect r;
    view->getBounds(r);
    return r;
}

// The buffer is one longer than the box's longest text, leaving room for the terminator.
std::string textOf(CTextEdit* box) {
    char text[kTextEditMaxLength + 1];
    box->getText(text);
    return text;
}

// Checks each of the 32 children by tag, in the order the frame holds and paints them; the
// overlay's tag 9999 comes last.
TEST_F(PanelTest, BuildsThirtyTwoControlsInPaintingOrderWithTheOverlayLast) {
    open();
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(boundsOf(frame()).getWidth(), 352);
    EXPECT_EQ(boundsOf(frame()).getHeight(), 262);
    const std::vector<std::int32_t> tags = {
        2,  102, 3,  103, 10000, 10001, 10002, 10003, 15,  4,    104, 5,  105, 6,   106, 7,
        107, 10004, 10005, 10006, 10007, 12, 0, 100, 1, 101, 10, 8, 108, 9, 109, 9999};
    ASSERT_EQ(frame()->getChildCount(), 32);
    for (std::int32_t i = 0; i < 32; ++i) {
        auto* control = dynamic_cast<CControl*>(frame()->getChildAt(i));
        ASSERT_NE(control, nullptr) << i;
        EXPECT_EQ(control->getTag(), tags[i]) << "control " << i;
    }
    // The last child is the text splash screen with the version line; the wave buttons of
    // parameter 14 are plain on-off buttons, and those of 16 give 16, the parameter they store, as
    // their gesture index.
    CView* overlay = frame()->getChildAt(31);
    EXPECT_TRUE(overlay->isOfKind("CSplashScreen"));
    EXPECT_EQ(static_cast<CTextSplashScreen*>(overlay)->getCaption(), std::string("Version 1.1.0.46"));
    EXPECT_TRUE(editor()->waveButton(14, 0)->isOfKind("COnOffButton"));
    EXPECT_FALSE(editor()->waveButton(14, 0)->isOfKind("CGroupOnOffButton"));
    EXPECT_EQ(editor()->waveButton(16, 3)->getGestureIndex(), 16);
}

TEST_F(PanelTest, BoundsAreTheSameWhetherOpenOrNot) {
    // Round 0 asks before the panel exists and round 1 after opening it; both must give a bottom
    // of 262 and a right of 352, the frame's height and width.
    for (int round = 0; round < 2; ++round) {
        zyl::EditorBounds* bounds = nullptr;
        ASSERT_EQ(dispatch(zyl::plugOpEditorRect, 0, 0, &bounds), 1);
        EXPECT_EQ(bounds->top, 0);
        EXPECT_EQ(bounds->left, 0);
        EXPECT_EQ(bounds->bottom, 262);
        EXPECT_EQ(bounds->right, 352);
        open();
    }
}

TEST_F(PanelTest, EveryControlShowsTheEffectsValuesRightAfterOpening) {
    const std::array<float, 17> values = {0.5f, 1.0f, 0.004f, 0.0f, 0.5f, 0.006f, 0.25f, 0.5f, 0.75f,
                                          0.3f, 1.0f, 0.2f,   1.0f, 0.9f, 0.42f, 0.5f,  0.0f};
    // The values are stored before the panel exists, so a control can only show them by reading
    // the effect when the panel is built.
    for (std::int32_t i = 0; i < 17; ++i) store(i, values[i]);
    open();
    ModulatorEditor& e = *editor();
    for (const std::int32_t i : {0, 1, 2, 3, 4, 5, 6, 7})
        EXPECT_EQ(e.knobFor(i)->getValue(), values[i]) << i;
    EXPECT_EQ(e.mixSliderControl()->getValue(), values[8]);
    EXPECT_EQ(e.outputSliderControl()->getValue(), values[9]);
    // Each box formats for its own parameter: 3 at 0.0 reads -100% as a bipolar percent, 4 at 0.5
    // reads the whole number 50, 5 at 0.006 rounds up to 1%, and 2 at 0.004 rounds down to 0%.
    const std::vector<std::pair<std::int32_t, std::string>> texts = {
        {0, "50%"}, {1, "100%"}, {2, "0%"}, {3, "-100%"}, {4, "50"}, {5, "1%"},
        {6, "25%"}, {7, "0%"},   {8, "75%"}, {9, "30%"}};
    for (const auto& [index, text] : texts) EXPECT_EQ(textOf(e.valueBoxFor(index)), text) << index;
    EXPECT_EQ(e.lockButtonControl()->getValue(), 1.0f);
    EXPECT_EQ(e.invertButton()->getValue(), 1.0f);
    for (std::int32_t i = 0; i < 4; ++i) {
        // Parameter 14 at 0.42 lights its third button and 16 at 0.0 its first, as the next test's
        // table also shows.
        EXPECT_EQ(e.waveButton(14, i)->getValue(), i == 2 ? 1.0f : 0.0f) << i;
        EXPECT_EQ(e.waveButton(16, i)->getValue(), i == 0 ? 1.0f : 0.0f) << i;
    }
    // The range parameter at 0.5 is two quarter steps, which the slider shows as 2/3.
    EXPECT_EQ(e.rangeSlider()->getValue(), 0.6666667f);
}

TEST_F(PanelTest, TheHostsValuesLightTheMatchingWaveformButton) {
    open();
    // Both sides of each boundary are tried: 0.1 still lights button 0 and the next float above it
    // button 1, and 0.55 lights button 2 and the next float button 3; a negative value lights the
    // first button and NaN the last.
    const std::vector<std::pair<float, std::int32_t>> cases = {
        {0.42f, 2}, {0.3f, 1}, {0.0f, 0}, {1.0f, 3}, {0.1f, 0}, {std::nextafter(0.1f, 1.0f), 1},
        {0.55f, 2}, {std::nextafter(0.55f, 1.0f), 3}, {-4.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 3}};
    for (const auto& [value, lit] : cases) {
        for (const std::int32_t parameter : {14, 16}) {
            store(parameter, value);
            for (std::int32_t i = 0; i < 4; ++i)
                EXPECT_EQ(editor()->waveButton(parameter, i)->getValue(), i == lit ? 1.0f : 0.0f)
                    << "value " << value << " button " << i;
        }
    }
}

TEST_F(PanelTest, TheRangeSliderShowsQuarterSteps) {
    open();
    // The shown value is the number of whole quarter steps divided by 3: 0.74 holds two full
    // quarters and shows 2/3, and 1.0 holds four and shows 4/3.
    const std::vector<std::pair<float, float>> cases = {
        {0.0f, 0.0f}, {0.25f, 0.33333334f}, {0.5f, 0.6666667f}, {0.75f, 1.0f}, {0.74f, 0.6666667f},
        {1.0f, 1.3333334f}};
    for (const auto& [value, shown] : cases) {
        store(15, value);
        EXPECT_EQ(editor()->rangeSlider()->getValue(), shown) << value;
    }
    // a drag that leaves the slider at 0.6 snaps to the third position and stores 0.5
    editor()->rangeSlider()->setValue(0.6f);
    // Calls the change handler directly, without any input, so only the snap and the store are
    // exercised.
    editor()->controlChanged(nullptr, editor()->rangeSlider());
    EXPECT_EQ(editor()->rangeSlider()->getValue(), 0.6666667f);
    EXPECT_EQ(parameter(15), 0.5f);
    EXPECT_EQ(heard().back(), "automate 15 0.5");
}

TEST_F(PanelTest, ARealDragOnTheRangeSliderStoresQuarterSteps) {
    open();
    host.calls.clear();
    const Rect slider = boundsOf(editor()->rangeSlider());
    auto input = hl::script();
    // The mouse goes down 5 px inside the slider, moves right by 5 px every 30 ms until it is 70
    // px in, then lets go.
    input.moveTo(at(slider.left + 5, slider.top + 6)).press(hl::Button::Left);
    for (int x = 5; x <= 70; x += 5) input.after(30).moveTo(at(slider.left + x, slider.top + 6));
    input.after(30).release(hl::Button::Left);
    play();
    const float shown = editor()->rangeSlider()->getValue();
    // Either the third or the fourth position is accepted, each with its own stored quarter.
    EXPECT_TRUE(shown == 1.0f || shown == 0.6666667f) << shown;
    EXPECT_EQ(parameter(15), shown == 1.0f ? 0.75f : 0.5f);
    const std::vector<std::string> said = heard();
    ASSERT_GE(said.size(), 3u);
    // All stores of the drag sit inside one gesture for parameter 15.
    EXPECT_EQ(said.front(), "begin 15");
    EXPECT_EQ(said.back(), "end 15");
}

TEST_F(PanelTest, ControlClickResetsToEachControlsDefault) {
    open();
    struct Case {
        const char* what;
        CControl* control;
        std::int32_t parameter;
        float reset;
    };
    ModulatorEditor& e = *editor();
    // The defaults differ from control to control, so a reset to one shared value would fail at
    // least one case.
    const Case cases[] = {{"attack knob", e.knobFor(0), 0, 0.8f},
                          {"LFO envelope amount", e.knobFor(7), 7, 0.0f},
                          {"roll-off knob", e.knobFor(5), 5, 0.5f},
                          {"oscillator envelope amount", e.knobFor(3), 3, 0.5f},
                          {"output slider", e.outputSliderControl(), 9, 0.7f},
                          {"mix slider", e.mixSliderControl(), 8, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store(c.parameter, 0.123f);
        idle();  // shown: the reset is a change from what the control shows
        auto input = hl::script();
        // Control is held around the whole tap, so the click arrives as a control-click.
        input.hold(hl::Modifier::Control);
        tap(input, centreOf(boundsOf(c.control)));
        input.letGo(hl::Modifier::Control);
        play();
        EXPECT_EQ(parameter(c.parameter), c.reset);
        EXPECT_EQ(c.control->getValue(), c.reset);
    }
}

TEST_F(PanelTest, WaveformButtonsStoreTheirValueUnderTheGroupsGesture) {
    open();
    for (const std::int32_t parameter : {14, 16}) {
        for (std::int32_t i = 0; i < 4; ++i) {
            SCOPED_TRACE("parameter " + std::to_string(parameter) + " button " + std::to_string(i));
            // 0.8 lights button 3 and 0.1 lights button 0, so before each tap a button other than
            // the tapped one is lit.
            store(parameter, i == 0 ? 0.8f : 0.1f);  // another button lit
            host.calls.clear();
            auto input = hl::script();
            tap(input, centreOf(boundsOf(editor()->waveButton(parameter, i))));
            play();
            char automate[32];
            // Nine significant digits tell any two floats apart, so the expected line names the
            // exact stored value.
            std::snprintf(automate, sizeof automate, "automate %d %.9g", parameter,
                          double(kWaveButtonValues[i]));
            EXPECT_EQ(heard(), (std::vector<std::string>{"begin " + std::to_string(parameter),
                                                         automate,
                                                         "end " + std::to_string(parameter)}));
            for (std::int32_t j = 0; j < 4; ++j)
                EXPECT_EQ(editor()->waveButton(parameter, j)->getValue(), j == i ? 1.0f : 0.0f);

            // the lit button stays lit and stores nothing
            host.calls.clear();
            auto again = hl::script();
            tap(again, centreOf(boundsOf(editor()->waveButton(parameter, i))));
            play();
            EXPECT_EQ(editor()->waveButton(parameter, i)->getValue(), 1.0f);
            // rfind from position 0 only looks for lines that start with automate; begin and end
            // lines may still come.
            for (const std::string& line : heard()) EXPECT_EQ(line.rfind("automate", 0), std::string::npos);
        }
    }
}

TEST_F(PanelTest, TheSwitchButtonsFlipTheirParameter) {
    open();
    // Invert is parameter 12 and lock parameter 10; a tap turns 0 into 1 and any other value into
    // 0.
    for (const auto& [button, index] :
         {std::pair{editor()->invertButton(), 12}, std::pair{editor()->lockButtonControl(), 10}}) {
        const float before = parameter(index);
        host.calls.clear();
        auto input = hl::script();
        tap(input, centreOf(boundsOf(button)));
        play();
        EXPECT_EQ(parameter(index), before == 0.0f ? 1.0f : 0.0f) << index;
        // Exactly three calls reach the host: begin, one store and end.
        ASSERT_EQ(heard().size(), 3u);
        EXPECT_EQ(heard().front(), "begin " + std::to_string(index));
    }
}

// Types into a value box as a person does: a click opens the edit window, the text
// replaces the selected old one, Return takes it.
class TypedValues : public PanelTest {
protected:
    // The key focus shows whether the click opened the box for typing; Return must then end the
    // edit and clear the focus again.
    void typeInto(std::int32_t index, const std::string& text) {
        auto input = hl::script();
        tap(input, centreOf(boundsOf(editor()->valueBoxFor(index))));
        play();
        ASSERT_NE(frame()->getKeyFocusView(), nullptr) << "the box did not open";
        auto typing = hl::script();
        typing.type(text).key(platform::KeyCode::Return);
        play();
        EXPECT_EQ(frame()->getKeyFocusView(), nullptr) << "Return did not end editing";
    }
};

TEST_F(TypedValues, AreReadInEachBoxsScaleAndShownInCanonicalForm) {
    open();
    struct Case {
        std::int32_t index;
        const char* typed;
        float stored;
        const char* shown;
    };
    // Worked cases: bipolar box 3 reads 75 as (75 + 100) / 200 = 0.875, and box 4 reads it as 75 /
    // 100; a comma is the decimal point; 250 is clamped to 1.0, and -300 on box 7 to 0, which
    // shows -100%; a leading space and a percent sign are accepted; 0 on a bipolar box stores its
    // middle, 0.5.
    const Case cases[] = {
        {3, "75", 0.875f, "75%"},        {4, "75", 0.75f, "75"},      {0, "55,4", 0.554f, "55%"},
        {1, "250", 1.0f, "100%"},        {2, "-5", 0.0f, "0%"},       {7, "-300", 0.0f, "-100%"},
        {9, " 42%", 0.42f, "42%"},       {8, "1,5", 0.015f, "1%"},    {7, "0", 0.5f, "0%"},
        {5, "100", 1.0f, "100%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("box ") + std::to_string(c.index) + " typed " + c.typed);
        // Each case starts from 0.31, which none of them stores, so every typed value is a change
        // the host hears of.
        store(c.index, 0.31f);
        host.calls.clear();
        typeInto(c.index, c.typed);
        EXPECT_EQ(parameter(c.index), c.stored);
        char automate[32];
        std::snprintf(automate, sizeof automate, "automate %d %.9g", c.index, double(c.stored));
        EXPECT_EQ(heard(), (std::vector<std::string>{"begin " + std::to_string(c.index), automate,
                                                     "end " + std::to_string(c.index)}));
        EXPECT_EQ(textOf(editor()->valueBoxFor(c.index)), c.shown);
    }
}

TEST_F(TypedValues, TextWithoutANumberStoresNothingAndTheBoxShowsTheValueAgain) {
    open();
    store(0, 0.25f);
    host.calls.clear();
    typeInto(0, "abc");
    // Nothing is stored, no gesture opens, and the box shows the stored 25% again.
    EXPECT_EQ(parameter(0), 0.25f);
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(textOf(editor()->valueBoxFor(0)), "25%");
}

TEST_F(PanelTest, ParametersWithoutAControlAndAClosedPanelChangeNothing) {
    open();
    // Records every control's value and, for value boxes, their text; every child is a control, as
    // the first test checks.
    auto snapshot = [this] {
        std::vector<std::string> state;
        for (std::int32_t i = 0; i < frame()->getChildCount(); ++i) {
            auto* control = static_cast<CControl*>(frame()->getChildAt(i));
            state.push_back(std::to_string(control->getValue()));
            if (control->isOfKind("CTextEdit")) state.push_back(textOf(static_cast<CTextEdit*>(control)));
        }
        return state;
    };
    const auto before = snapshot();
    // 11 and 13 lie inside the parameter range but have no control; 17, -1 and 99 lie outside it.
    editor()->parameterChanged(11, 0.9f);
    editor()->parameterChanged(13, 0.9f);
    editor()->parameterChanged(17, 0.9f);
    editor()->parameterChanged(-1, 0.9f);
    editor()->parameterChanged(99, 0.9f);
    EXPECT_EQ(snapshot(), before);

    // After the close the frame pointer is null, and the calls below must find no panel to update.
    dispatch(zyl::plugOpEditorClose);
    EXPECT_EQ(editor()->getFrame(), nullptr);
    for (std::int32_t i = 0; i < 17; ++i) editor()->parameterChanged(i, 0.3f);  // nothing to move
    dispatch(zyl::plugOpEditorClose);  // closing twice is harmless
    editor()->refreshFromEffect();
}

TEST_F(PanelTest, OpeningAgainBuildsAFreshPanel) {
    open();
    // the information screen shown and a value changed in the first panel
    auto input = hl::script();
    // The title area: a tap there brings up the information screen as the frame's exclusive view.
    tap(input, centreOf({139, 141, 259, 161}));
    play();
    ASSERT_NE(frame()->getExclusiveView(), nullptr);
    dispatch(zyl::plugOpEditorClose);
    store(6, 0.9f);
    open();
    // The new panel starts without the screen and shows the value stored while no panel existed,
    // formatted as a percent.
    EXPECT_EQ(frame()->getExclusiveView(), nullptr);
    EXPECT_EQ(editor()->knobFor(6)->getValue(), 0.9f);
    EXPECT_EQ(textOf(editor()->valueBoxFor(6)), "90%");
    EXPECT_EQ(frame()->getChildCount(), 32);
}

TEST_F(PanelTest, AnEffectDeletedWithItsEditorOpenClosesIt) {
    open();
    platform::Window* window = frame()->getWindow();
    ASSERT_TRUE(platform::isWindow(window));
    delete effect;  // the host forgot to close the editor first
    // The panel's window goes with the effect instead of waiting for a close that never comes.
    EXPECT_FALSE(platform::isWindow(window));
    effect = new ModulatorEffect(host.proc());  // for the fixture's tear-down
}

TEST_F(PanelTest, AKnobDragStoresRisingValuesInsideOneGesture) {
    open();
    // In linear mode vertical distance maps to value, so a 60 px rise gives a known end value.
    dispatch(zyl::plugOpKnobMode, 0, kKnobDragModeLinear);
    store(2, 0.0f);
    host.calls.clear();
    const Rect knob = boundsOf(editor()->knobFor(2));
    auto input = hl::script();
    input.moveTo(centreOf(knob)).press(hl::Button::Left);
    for (int dy = 5; dy <= 60; dy += 5) input.after(30).moveTo(at((knob.left + knob.right) / 2, (knob.top + knob.bottom) / 2 - dy));
    input.after(30).release(hl::Button::Left);
    // Peeks that find no message now cost virtual time, so the clock moves on while the knob waits
    // for each scripted move.
    hl::setEmptyPeekCost(1);
    play();
    const std::vector<std::string> said = heard();
    ASSERT_GE(said.size(), 3u);
    EXPECT_EQ(said.front(), "begin 2");
    EXPECT_EQ(said.back(), "end 2");
    float last = -1.0f;
    // Skips the first and last lines, the gesture's begin and end; each line between must store
    // parameter 2 at no less than the line before.
    for (std::size_t i = 1; i + 1 < said.size(); ++i) {
        float value = 0;
        ASSERT_EQ(std::sscanf(said[i].c_str(), "automate 2 %f", &value), 1) << said[i];
        EXPECT_GE(value, last);
        last = value;
    }
    // A 60 px rise in linear mode ends at 60 / kLinearDragPixels, and the box shows that in its
    // percent format.
    EXPECT_FLOAT_EQ(parameter(2), 60.0f / kLinearDragPixels);
    EXPECT_EQ(textOf(editor()->valueBoxFor(2)), formatPercent(parameter(2)));
}

TEST_F(PanelTest, ArrowKeysFromTheHostStepTheKnobUnderFocus) {
    open();
    dispatch(zyl::plugOpKnobMode, 0, kKnobDragModeLinear);  // a click that does not turn it
    store(6, 0.5f);
    idle();
    // a click makes the knob the one the keys go to
    auto input = hl::script();
    tap(input, centreOf(boundsOf(editor()->knobFor(6))));
    play();
    host.calls.clear();
    auto keys = hl::script();
    // Two Up presses from 0.5 end at 0.7, a step of 0.1 each; with Shift held one Down press takes
    // off only 0.01.
    keys.key(platform::KeyCode::Up).after(30).key(platform::KeyCode::Up);
    play();
    EXPECT_FLOAT_EQ(parameter(6), 0.7f);
    EXPECT_EQ(textOf(editor()->valueBoxFor(6)), "70%");
    auto fine = hl::script();
    fine.hold(hl::Modifier::Shift).key(platform::KeyCode::Down).after(30).letGo(hl::Modifier::Shift);
    play();
    EXPECT_FLOAT_EQ(parameter(6), 0.69f);
}

TEST_F(PanelTest, TheHostsWheelRequestTurnsTheControlUnderTheMouse) {
    open();
    store(5, 0.5f);
    idle();
    hl::script().moveTo(centreOf(boundsOf(editor()->knobFor(5))));
    play();
    host.calls.clear();
    // The wheel comes as a vendor-specific request with two four-character codes; over knob 5 it
    // answers 1, and one turn up moves 0.5 to 0.6 inside a gesture.
    EXPECT_EQ(dispatch(zyl::plugOpVendorSpecific, zyl::fourCharCode("nrBX"),
                       zyl::fourCharCode("Whee"), nullptr, 1.0f),
              1);
    EXPECT_FLOAT_EQ(parameter(5), 0.6f);
    ASSERT_FALSE(heard().empty());
    EXPECT_EQ(heard().front(), "begin 5");
    // over the bare panel nothing turns
    hl::script().moveTo(at(340, 5));
    play();
    // Over the bare panel at (340, 5) no control takes the turn, and the request answers 0.
    EXPECT_EQ(dispatch(zyl::plugOpVendorSpecific, zyl::fourCharCode("nrBX"),
                       zyl::fourCharCode("Whee"), nullptr, 1.0f),
              0);
}

TEST_F(PanelTest, TheTitleOpensTheInformationScreenAndAClickClosesIt) {
    open();
    auto input = hl::script();
    tap(input, centreOf({139, 141, 259, 161}));
    play();
    CView* overlay = frame()->getExclusiveView();
    ASSERT_NE(overlay, nullptr);
    // The screen covers the panel's full width.
    EXPECT_EQ(boundsOf(overlay).getWidth(), 352);
    // the version line is drawn in the band below the product's name, in white
    const platform::Surface shown = frame()->getWindow()->clientBitmap()->surface();
    int whitePixels = 0;
    // Counts the pixels in x 100 to 251 and y 210 to 224 whose three channels are all above 200;
    // more than 60 must pass.
    for (std::int32_t y = 210; y < 225; ++y)
        for (std::int32_t x = 100; x < 252; ++x)
        {
            const platform::PlatformColor c = platform::fromXrgb(shown.row32(y)[x]);
            whitePixels += platform::redOf(c) > 200 && platform::greenOf(c) > 200 && platform::blueOf(c) > 200;
        }
    EXPECT_GT(whitePixels, 60);
    testing::saveTestImage(shown, "");

    // a click anywhere on it goes back to the panel; the knob under the click is not hit
    host.calls.clear();
    auto close = hl::script();
    // The tap lands on knob 0, yet it only closes the screen: no gesture and no store reach the
    // host.
    tap(close, centreOf(boundsOf(editor()->knobFor(0))));
    play();
    EXPECT_EQ(frame()->getExclusiveView(), nullptr);
    EXPECT_TRUE(heard().empty());
}

// The panel as it first shows, written out to be looked at, and checked where its
// pixels are exact: the background where no control is, the navy value boxes, and each
// knob's film-strip frame over the panel.
TEST_F(PanelTest, ThePaintedPanelShowsTheArtworkUnderItsControls) {
    open();
    const platform::Surface shown = frame()->getWindow()->clientBitmap()->surface();
    testing::saveTestImage(shown, "");

    // The panel's artwork, loaded on its own, gives the expected pixels wherever no control covers
    // it.
    CImage background(panel::kPanelBackgroundId);
    ASSERT_TRUE(background.hasPixels());
    const platform::Surface& panelPixels = background.getPlatformBitmap()->surface();
    auto pixel = [](const platform::Surface& s, std::int32_t x, std::int32_t y) {
        return platform::fromXrgb(s.row32(y)[x]);
    };
    // corners and the gap between the groups: bare panel
    for (const auto& [x, y] : {std::pair{1, 1}, std::pair{350, 260}, std::pair{135, 100}})
        EXPECT_EQ(pixel(shown, x, y), pixel(panelPixels, x, y)) << x << "," << y;
    // a value box: navy around its text
    const Rect box = boundsOf(editor()->valueBoxFor(0));
    // Just inside the box's corner the colour is exactly (0, 15, 67).
    EXPECT_EQ(pixel(shown, box.left + 1, box.top + 1), platform::makePlatformColor(0, 15, 67));
    // a knob: the strip's frame for its value, keyed over the panel
    CAnimKnob* knob = editor()->knobFor(4);
    const Rect r = boundsOf(knob);
    CImage strip(panel::kUnipolarKnobId);
    const platform::Surface& stripPixels = strip.getPlatformBitmap()->surface();
    int differences = 0;
    for (std::int32_t y = 0; y < r.getHeight(); ++y)
        for (std::int32_t x = 0; x < r.getWidth(); ++x) {
            // The knob shows one frame of its strip, starting at the row its value selects; white
            // in the strip is the key colour, and there the panel shows through.
            platform::PlatformColor expected = pixel(stripPixels, x, knob->filmStripOffset() + y);
            if (expected == platform::kPlatformWhite)
                expected = pixel(panelPixels, r.left + x, r.top + y);
            differences += pixel(shown, r.left + x, r.top + y) != expected;
        }
    EXPECT_EQ(differences, 0);
}

// The host's threads store while the panel is in use: every store reaches the panel, no
// control is touched outside the thread that shows it (the sanitizer build with threads
// checks this), and once the stores end the panel shows the effect's last values.
TEST_F(PanelTest, StoresFromAnotherThreadShowAtTheNextIdle) {
    open();
    // The other thread stores until the panel has been repainted many times over, so
    // that the two surely overlap however the machine schedules them.
    constexpr int kOverlappingPasses = 50;
    std::atomic<bool> done{false};
    std::atomic<int> passes{0};
    std::thread automation([&] {
        std::uint32_t seed = 12345;
        // Stores at least 20000 times and goes on until the main thread has idled 50 times; each
        // seed step picks the parameter, and its top 24 bits give a value in [0, 1).
        for (int i = 0; i < 20000 || passes.load() < kOverlappingPasses; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const auto index = static_cast<std::int32_t>(seed % 17);
            store(index, static_cast<float>(seed >> 8) / 16777216.0f);
        }
        done = true;
    });
    // The main thread idles without a pause until the other thread is done; one more idle after
    // the join shows the stores that came after the last pass.
    do {
        idle();  // repaints what changed, and shows what the other thread stored
        ++passes;
    } while (!done);
    automation.join();
    idle();
    ModulatorEditor& e = *editor();
    for (const std::int32_t i : {0, 1, 2, 3, 4, 5, 6, 7}) {
        EXPECT_EQ(e.knobFor(i)->getValue(), parameter(i)) << i;
        // Each box is checked in its own format: a whole number for 4, a bipolar percent for 3 and
        // 7, and a plain percent for the rest.
        EXPECT_EQ(textOf(e.valueBoxFor(i)),
                  i == 4 ? formatWhole(parameter(i))
                         : (i == 3 || i == 7) ? formatBipolarPercent(parameter(i))
                                              : formatPercent(parameter(i)))
            << i;
    }
    EXPECT_EQ(e.outputSliderControl()->getValue(), parameter(9));
    EXPECT_EQ(e.invertButton()->getValue(), parameter(12));
    // For parameter 16 only the button its last value selects is checked, and it must be lit.
    EXPECT_EQ(e.waveButton(16, litWaveButton(parameter(16)))->getValue(), 1.0f);
}

}  // namespace
}  // namespace orbitone
