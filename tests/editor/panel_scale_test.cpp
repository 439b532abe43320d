// The panel at device scales other than 1x, on the headless screen: the host's rectangle,
// the window and the frame's back buffer are scale times the panel; presses and drags
// reach the controls in the panel's own pixels; a control's repaint stays in its device
// rectangle; and the picture is drawn at the scale, not the 1x picture enlarged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "back_buffer.h"
#include "knob.h"
#include "panel_fixture.h"
#include "panel_layout.h"
#include "pixel_test.h"

namespace {

using namespace orbitone;
using namespace orbitone::testing;
namespace pf = orbitone::platform;
namespace hl = orbitone::platform::headless;

constexpr pf::DeviceScale k15x = pf::DeviceScale::fromHalves(3);
constexpr pf::DeviceScale k2x = pf::DeviceScale::fromHalves(4);
constexpr pf::DeviceScale k3x = pf::DeviceScale::fromHalves(6);

constexpr std::int32_t kAttack = 0;
constexpr std::int32_t kInvertStereo = 12;

// The panel in a host window large enough for it at 3x.
class ScaledPanel : public PanelTest {
protected:
    void SetUp() override {
        ::unsetenv(kUiScaleVariable);
        PanelTest::SetUp();
        pf::destroyWindow(hostWindow);
        hostWindow = hl::createHostWindow({"ScaledPanelHost", "Host", pf::kStyleVisible,
                                           {kOrigin.x, kOrigin.y, kOrigin.x + 1100, kOrigin.y + 820},
                                           nullptr, &hostProcedure});
        ASSERT_NE(hostWindow, nullptr);
        pf::setFocus(hostWindow);
    }
    void openAt(pf::DeviceScale scale) {
        editor()->setHostDeviceScale(scale);
        open();
    }
    // The device pixel of panel pixel (x, y) at the scale, on the screen.
    static pf::PixelPoint device(pf::DeviceScale scale, std::int32_t x, std::int32_t y) {
        return at(scale.toDevice32(x), scale.toDevice32(y));
    }
    std::vector<std::uint32_t> windowPixels() const {
        const pf::Surface s = frame()->getWindow()->clientBitmap()->surface();
        std::vector<std::uint32_t> out;
        for (std::int32_t y = 0; y < s.height; ++y) out.insert(out.end(), s.row32(y), s.row32(y) + s.width);
        return out;
    }
};

TEST_F(ScaledPanel, TheHostsRectangleTheWindowAndTheBackBufferAreScaleTimesThePanel) {
    struct Case {
        pf::DeviceScale scale;
        std::int32_t width, height;
    };
    for (const Case& c : {Case{k15x, 528, 393}, Case{k2x, 704, 524}, Case{k3x, 1056, 786}}) {
        SCOPED_TRACE(c.width);
        editor()->setHostDeviceScale(c.scale);
        zyl::EditorBounds* bounds = nullptr;
        ASSERT_EQ(dispatch(zyl::plugOpEditorRect, 0, 0, &bounds), 1);
        ASSERT_NE(bounds, nullptr);
        EXPECT_EQ(bounds->right - bounds->left, c.width);
        EXPECT_EQ(bounds->bottom - bounds->top, c.height);
        open();
        pf::PixelRect place;
        ASSERT_TRUE(pf::getWindowRect(frame()->getWindow(), place));
        EXPECT_EQ(place.width(), c.width);
        EXPECT_EQ(place.height(), c.height);
        ASSERT_NE(frame()->getBackBuffer(), nullptr);
        EXPECT_EQ(frame()->getBackBuffer()->getPlatformBitmap()->width(), c.width);
        EXPECT_EQ(frame()->getBackBuffer()->getPlatformBitmap()->height(), c.height);
        Rect logical;
        EXPECT_EQ(frame()->getBounds(logical), (Rect{0, 0, 352, 262}));
        dispatch(zyl::plugOpEditorClose);
    }
}

TEST_F(ScaledPanel, TheEnvironmentVariableSetsTheScaleBeforeTheHostsAndBadValuesAreIgnored) {
    editor()->setHostDeviceScale(k15x);
    struct Case {
        const char* value;
        std::int32_t width;
    };
    for (const Case& c : {Case{"2", 704}, Case{"3", 1056}, Case{"1", 352}, Case{"huge", 528}, Case{"", 528}}) {
        SCOPED_TRACE(c.value);
        ::setenv(kUiScaleVariable, c.value, 1);
        zyl::EditorBounds* bounds = nullptr;
        ASSERT_EQ(dispatch(zyl::plugOpEditorRect, 0, 0, &bounds), 1);
        EXPECT_EQ(bounds->right - bounds->left, c.width);
    }
    ::unsetenv(kUiScaleVariable);
}

// A press at device pixel (2x, 2y) reaches the control at panel pixel (x, y).
TEST_F(ScaledPanel, APressAtTwiceAPanelPointReachesTheControlThere) {
    openAt(k2x);
    const pf::PixelRect button = panel::kInvertStereoButton;
    hl::InputScript input = hl::script();
    tap(input, device(k2x, button.left - 1, button.top)).after(600);  // just left of it
    play();
    EXPECT_EQ(parameter(kInvertStereo), 0.0f);
    input = hl::script();
    tap(input, device(k2x, button.left, button.top));
    play();
    EXPECT_EQ(parameter(kInvertStereo), 1.0f);
}

// In the host's linear mode a drag of 200 device pixels at 2x moves a knob as one of
// 100 pixels does at 1x: half the range.
TEST_F(ScaledPanel, AKnobDragOfTwoHundredDevicePixelsMovesLikeOneHundredPanelPixels) {
    dispatch(zyl::plugOpKnobMode, 0, kKnobDragModeLinear);
    std::vector<float> results;
    for (const pf::DeviceScale scale : {pf::DeviceScale{}, k2x}) {
        SCOPED_TRACE(scale.factor());
        store(kAttack, 0.2f);
        openAt(scale);
        const pf::PixelRect knob = panel::kUnipolarKnobs[4];  // attack
        const std::int32_t x = (knob.left + knob.right) / 2, y = (knob.top + knob.bottom) / 2;
        hl::InputScript input = hl::script();
        input.moveTo(device(scale, x, y)).press(hl::Button::Left);
        for (int i = 1; i <= 10; ++i) input.after(20).moveTo(device(scale, x, y - 10 * i));
        input.after(20).release(hl::Button::Left);
        play();
        results.push_back(parameter(kAttack));
        dispatch(zyl::plugOpEditorClose);
    }
    EXPECT_NEAR(results[0], 0.7f, 1e-5);
    EXPECT_EQ(results[1], results[0]);
}

// A value box at 2x: the edit window lies over the box's device pixels, with the box's
// font at twice its size, and the typed number is stored.
TEST_F(ScaledPanel, AValueBoxOpensItsEditWindowOverItsDevicePixels) {
    constexpr std::int32_t kFrequency = 4;
    openAt(k2x);
    const pf::PixelRect box = panel::kValueBoxes[2];  // the frequency's
    hl::InputScript input = hl::script();
    tap(input, device(k2x, (box.left + box.right) / 2, (box.top + box.bottom) / 2));
    play();
    ASSERT_NE(frame()->getKeyFocusView(), nullptr) << "the box did not open";
    pf::Window* edit = pf::getFocus();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(pf::getClassName(edit), pf::kEditClassName);
    pf::PixelRect place;
    ASSERT_TRUE(pf::getWindowRect(edit, place));
    const pf::PixelRect expected = k2x.toDevice(box);
    EXPECT_EQ(place.left, kOrigin.x + expected.left);
    EXPECT_EQ(place.top, kOrigin.y + expected.top);
    EXPECT_EQ(place.width(), expected.width() + 1);
    EXPECT_EQ(place.height(), expected.height() + 1);
    hl::script().type("75").key(pf::KeyCode::Return);
    play();
    EXPECT_EQ(frame()->getKeyFocusView(), nullptr);
    EXPECT_FLOAT_EQ(parameter(kFrequency), 0.75f);
}

// A stored value repaints the knob and its value box: only their device pixels change.
TEST_F(ScaledPanel, RepaintingOneControlTouchesOnlyItsDeviceRectangle) {
    openAt(k2x);
    const std::vector<std::uint32_t> before = windowPixels();
    store(kAttack, 0.9f);
    idle();
    const std::vector<std::uint32_t> after = windowPixels();
    const pf::PixelRect knob = k2x.toDevice(panel::kUnipolarKnobs[4]);
    const pf::PixelRect box = k2x.toDevice(panel::kValueBoxes[6]);
    const std::int32_t width = 704;
    std::int32_t inKnob = 0, inBox = 0, outside = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (after[i] == before[i]) continue;
        const pf::PixelPoint p{std::int32_t(i % width), std::int32_t(i / width)};
        if (knob.contains(p)) ++inKnob;
        else if (box.contains(p)) ++inBox;
        else ++outside;
    }
    EXPECT_GT(inKnob, 0);
    EXPECT_GT(inBox, 0);
    EXPECT_EQ(outside, 0);
}

// The share of the panel's logical pixels that are not one colour in all their device
// pixels: none in a picture enlarged pixel for pixel.
double finerThanBlocks(const std::vector<std::uint32_t>& pixels, std::int32_t width, std::int32_t height,
                       const pf::PixelRect& logical) {
    std::int32_t blocks = 0, finer = 0;
    for (std::int32_t y = logical.top; y < logical.bottom; ++y)
        for (std::int32_t x = logical.left; x < logical.right; ++x) {
            ++blocks;
            const std::uint32_t first = pixels[std::size_t(2 * y) * width + 2 * x];
            for (std::int32_t dy = 0; dy < 2; ++dy)
                for (std::int32_t dx = 0; dx < 2; ++dx)
                    if (pixels[std::size_t(2 * y + dy) * width + 2 * x + dx] != first) {
                        ++finer;
                        dy = dx = 2;
                    }
        }
    (void)height;
    return double(finer) / blocks;
}

TEST_F(ScaledPanel, ThePictureAtTwiceTheScaleIsDrawnAtItNotEnlarged) {
    openAt({});
    const std::vector<std::uint32_t> small = windowPixels();
    dispatch(zyl::plugOpEditorClose);
    openAt(k2x);
    const std::vector<std::uint32_t> large = windowPixels();
    saveTestImage(frame()->getWindow()->clientBitmap()->surface(), "");

    // Against the 1x picture enlarged: most pixels differ.
    std::int32_t differing = 0;
    for (std::int32_t y = 0; y < 524; ++y)
        for (std::int32_t x = 0; x < 704; ++x)
            if (large[std::size_t(y) * 704 + x] != small[std::size_t(y / 2) * 352 + x / 2]) ++differing;
    EXPECT_GT(differing, 704 * 524 / 2);
    // The whole panel, the text of a value box and a knob's ring have detail finer than
    // a panel pixel.
    EXPECT_GT(finerThanBlocks(large, 704, 524, {0, 0, 352, 262}), 0.5);
    EXPECT_GT(finerThanBlocks(large, 704, 524, panel::kValueBoxes[6]), 0.1);
    EXPECT_GT(finerThanBlocks(large, 704, 524, panel::kUnipolarKnobs[4]), 0.5);
}

}  // namespace
