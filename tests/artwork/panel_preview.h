// The panel composed from the bitmap resources the way the editor paints it: the
// background, then each control's bitmap at its rectangle (knob frames and slider
// handles keyed on pure white, buttons opaque), the value boxes in navy with white
// text, and the information screen with its version line when it is shown.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "pixel_test.h"

namespace orbitone::testing {

struct PanelState {
    std::array<double, 6> unipolarKnobs{};  // in the order of kUnipolarKnobs
    std::array<double, 2> bipolarKnobs{};   // in the order of kBipolarKnobs
    std::int32_t oscillatorWave = 0;        // the lit button of each row
    std::int32_t lfoWave = 0;
    bool invertStereo = false;
    bool lock = false;
    double range = 0.0;  // 0, 1/3, 2/3 or 1
    double output = 0.0;
    double mix = 0.0;
    std::array<std::string, 10> boxTexts;  // in the order of kValueBoxes
    bool informationShown = false;
};

// The frame a 65-frame strip shows for a value, as the film-strip knob picks it.
std::int32_t knobFrameFor(double value);

// Null when a bitmap resource is missing.
std::unique_ptr<Canvas> composePanel(const PanelState& state);

}  // namespace orbitone::testing
