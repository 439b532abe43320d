// The panel composed from the compiled-in bitmaps as the editor will paint it, written
// as PNGs to the test image directory for a person to look at: a working state, every
// control at its other extreme, and the information screen.
#include <gtest/gtest.h>

#include "bitmap_resources.h"
#include "module.h"
#include "panel_layout.h"
#include "panel_preview.h"

namespace {

using namespace orbitone;
using namespace orbitone::panel;
using orbitone::testing::PanelState;

PanelState workingState() {
    PanelState s;
    s.unipolarKnobs = {0.35, 0.5, 0.62, 0.45, 0.8, 0.5};
    s.bipolarKnobs = {0.75, 0.2};
    s.oscillatorWave = 1;
    s.lfoWave = 3;
    s.invertStereo = true;
    s.range = 1.0 / 3.0;
    s.output = 0.7;
    s.mix = 1.0;
    s.boxTexts = {"35%", "50%", "50", "62%", "45%", "-60%", "80%", "50%", "100%", "70%"};
    return s;
}

PanelState extremeState() {
    PanelState s;
    s.unipolarKnobs = {0.0, 1.0, 0.0, 1.0, 0.0, 1.0};
    s.bipolarKnobs = {0.0, 1.0};
    s.oscillatorWave = 0;
    s.lfoWave = 2;
    s.lock = true;
    s.range = 1.0;
    s.output = 0.0;
    s.mix = 0.5;
    s.boxTexts = {"0%", "-100%", "100", "0%", "100%", "100%", "0%", "100%", "50%", "0%"};
    return s;
}

// Where a knob frame meets the panel, the composed panel continues the background: the
// frame's outermost pixels equal the background's there.
void expectKnobEdgesMeetThePanel(const orbitone::testing::Canvas& composed, const platform::Bitmap& bare) {
    auto check = [&](const PixelRect& k) {
        for (std::int32_t i = 0; i < kKnobSize; ++i) {
            for (const auto& [x, y] : {std::pair{k.left + i, k.top}, std::pair{k.left + i, k.bottom - 1},
                                      std::pair{k.left, k.top + i}, std::pair{k.right - 1, k.top + i}})
                ASSERT_EQ(composed.at(x, y), platform::fromXrgb(bare.surface().row32(y)[x])) << "knob at " << k.left << ", " << k.top
                                                           << ": pixel " << x << ", " << y;
        }
    };
    for (const PixelRect& k : kUnipolarKnobs) check(k);
    for (const PixelRect& k : kBipolarKnobs) check(k);
}

TEST(ArtworkPreview, PanelsComposedFromTheBitmaps) {
    const auto working = orbitone::testing::composePanel(workingState());
    const auto extreme = orbitone::testing::composePanel(extremeState());
    PanelState shown = workingState();
    shown.informationShown = true;
    const auto information = orbitone::testing::composePanel(shown);
    ASSERT_TRUE(working && extreme && information) << "a bitmap resource is missing";

    for (const auto& [canvas, name] : {std::pair{working.get(), ".working"},
                                       std::pair{extreme.get(), ".extremes"},
                                       std::pair{information.get(), ".information"}}) {
        const std::string path = orbitone::testing::saveTestImage(canvas->surface(), name);
        EXPECT_FALSE(path.empty());
        std::printf("preview: %s\n", path.c_str());
    }

    const auto bare = platform::loadBitmapResource(platform::moduleHandle(), kPanelBackgroundId);
    ASSERT_TRUE(bare);
    expectKnobEdgesMeetThePanel(*working, *bare);
    expectKnobEdgesMeetThePanel(*extreme, *bare);
}

}  // namespace
