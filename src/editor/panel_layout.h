// Where the editor panel puts its controls, and the bitmaps it draws them with: the one
// place of the panel's geometry, read by the editor that builds the panel and by the
// artwork generator that draws the bitmaps to fit it. Rectangles are in panel pixels,
// right and bottom exclusive. Header only, with nothing of the toolkit in it.
#pragma once

#include <array>
#include <cstdint>

#include "surface.h"

namespace orbitone::panel {

using platform::PixelRect;

// Bitmap resource ids of the panel.
enum BitmapId : std::int32_t {
    kPanelBackgroundId = 1001,
    kVerticalHandleId = 1003,
    kHorizontalHandleId = 1004,
    kInformationScreenId = 1010,
    kInvertStereoButtonId = 1011,
    kLockButtonId = 1012,
    kSquareWaveButtonId = 1016,
    kSineWaveButtonId = 1017,
    kRampWaveButtonId = 1018,
    kTriangleWaveButtonId = 1019,
    kUnipolarKnobId = 1020,
    kBipolarKnobId = 1021,
};

inline constexpr std::int32_t kPanelWidth = 352;
inline constexpr std::int32_t kPanelHeight = 262;

inline constexpr std::int32_t kKnobSize = 42;
inline constexpr std::int32_t kKnobFrameCount = 65;
inline constexpr std::int32_t kKnobStripHeight = kKnobSize * kKnobFrameCount;  // 2730

inline constexpr std::int32_t kWaveButtonWidth = 22;
inline constexpr std::int32_t kSwitchButtonWidth = 65;
inline constexpr std::int32_t kButtonStateHeight = 16;  // off above, on below

inline constexpr std::int32_t kHandleLength = 22;  // along the travel
inline constexpr std::int32_t kHandleThickness = 12;

// The knobs, by the strip they show.
inline constexpr std::array<PixelRect, 6> kUnipolarKnobs = {{
    {19, 49, 61, 91},     // oscillator LFO amount
    {19, 192, 61, 234},   // oscillator frequency
    {79, 192, 121, 234},  // oscillator roll-off
    {149, 49, 191, 91},   // LFO speed
    {149, 192, 191, 234}, // attack
    {209, 192, 251, 234}, // decay
}};
inline constexpr std::array<PixelRect, 2> kBipolarKnobs = {{
    {79, 49, 121, 91},    // oscillator envelope amount
    {209, 49, 251, 91},   // LFO envelope amount
}};

// The value boxes: one above each knob and each vertical slider.
inline constexpr std::array<PixelRect, 10> kValueBoxes = {{
    {22, 35, 60, 46},     // oscillator LFO amount
    {82, 35, 120, 46},    // oscillator envelope amount
    {22, 178, 60, 189},   // oscillator frequency
    {82, 178, 120, 189},  // oscillator roll-off
    {151, 35, 189, 46},   // LFO speed
    {211, 35, 249, 46},   // LFO envelope amount
    {151, 178, 189, 189}, // attack
    {211, 178, 249, 189}, // decay
    {310, 50, 339, 61},   // mix
    {270, 50, 299, 61},   // output
}};

// The two rows of waveform buttons: button i of a row starts kWaveButtonStep * i
// pixels right of the row's first.
inline constexpr std::int32_t kWaveButtonStep = 27;
inline constexpr std::int32_t kWaveButtonTop = 108;
inline constexpr std::int32_t kOscillatorWaveLeft = 19;
inline constexpr std::int32_t kLfoWaveLeft = 149;
constexpr PixelRect waveButton(std::int32_t rowLeft, std::int32_t i) {
    return {rowLeft + kWaveButtonStep * i, kWaveButtonTop,
            rowLeft + kWaveButtonStep * i + kWaveButtonWidth, kWaveButtonTop + kButtonStateHeight};
}
// The waveform each button of a row selects, left to right.
inline constexpr std::array<std::int32_t, 4> kWaveButtonIds = {
    kSquareWaveButtonId, kSineWaveButtonId, kRampWaveButtonId, kTriangleWaveButtonId};

inline constexpr PixelRect kInvertStereoButton = {267, 24, 332, 40};
inline constexpr PixelRect kLockButton = {267, 231, 332, 247};

// Sliders: the control's rectangle; the handle's leading edge travels from the
// rectangle's start to its end minus the handle's length.
inline constexpr PixelRect kRangeSlider = {19, 145, 119, 157};
inline constexpr PixelRect kOutputSlider = {279, 66, 291, 208};
inline constexpr PixelRect kMixSlider = {319, 66, 331, 208};
inline constexpr std::int32_t kRangePositions = 4;

// The area of the product title that opens the information screen, and where that
// screen writes its version line (centred, white).
inline constexpr PixelRect kTitleArea = {139, 141, 259, 161};
inline constexpr PixelRect kVersionBand = {0, 210, 352, 225};

}  // namespace orbitone::panel
