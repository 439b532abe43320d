/*
 * Builds test images of the panel from the compiled-in bitmap resources. composePanel loads every
 * bitmap it needs through loadBitmaps and returns null if any is missing. Otherwise it lays the
 * background over a new canvas and draws the knobs, buttons and sliders on top through copy, then
 * the value boxes and, when asked, the information screen. Knob frames come from knobFrameFor and
 * slider handles sit along their travel by value, both keyed on pure white so the panel shows
 * round them. Text goes through the canvas's device context with a temporary font.
 */
#include "panel_preview.h"

#include <cmath>

#include "bitmap_resources.h"
#include "module.h"
#include "panel_layout.h"

namespace orbitone::testing {

using namespace platform;
using namespace panel;

namespace {

// The fill behind the text of each value box.
constexpr PlatformColor kBoxNavy = makePlatformColor(0, 15, 67);

struct Bitmaps {
    std::unique_ptr<Bitmap> background, unipolar, bipolar, verticalHandle, horizontalHandle,
        information, invertStereo, lock;
    std::array<std::unique_ptr<Bitmap>, 4> waves;

    // All twelve bitmaps, the eight named ones and the four wave buttons, must have loaded,
    // because composePanel dereferences each of them without further checks.
    bool complete() const {
        for (const auto& w : waves)
            if (!w) return false;
        return background && unipolar && bipolar && verticalHandle && horizontalHandle &&
               information && invertStereo && lock;
    }
};

Bitmaps loadBitmaps() {
    auto load = [](std::int32_t id) { return loadBitmapResource(moduleHandle(), id); };
    // The loads follow the order in which the members are declared; the wave array starts empty
    // and the loop below fills it from kWaveButtonIds.
    Bitmaps b{load(kPanelBackgroundId),  load(kUnipolarKnobId),       load(kBipolarKnobId),
              load(kVerticalHandleId),   load(kHorizontalHandleId),   load(kInformationScreenId),
              load(kInvertStereoButtonId), load(kLockButtonId),      {}};
    for (std::size_t i = 0; i < b.waves.size(); ++i) b.waves[i] = load(kWaveButtonIds[i]);
    return b;
}

// Copies `size` pixels from (sx, sy) of the source to (dx, dy); with `keyed`, pure white
// source pixels leave the destination as it is.
void copy(const Surface& dest, std::int32_t dx, std::int32_t dy, const Bitmap& source,
          std::int32_t sx, std::int32_t sy, std::int32_t width, std::int32_t height, bool keyed) {
    const Surface& s = source.surface();
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            // Nothing is clipped, so every rectangle passed in must lie inside both the source and
            // the destination surface.
            const std::uint32_t p = s.row32(sy + y)[sx + x];
            if (keyed && p == 0xFFFFFFu) continue;
            dest.row32(dy + y)[dx + x] = p;
        }
}

void drawKnob(const Surface& panel, const PixelRect& at, const Bitmap& strip, double value) {
    // The strip stacks its frames vertically, so frame k begins at row k * kKnobSize of the strip.
    copy(panel, at.left, at.top, strip, 0, knobFrameFor(value) * kKnobSize, kKnobSize, kKnobSize,
         true);
}

void drawButton(const Surface& panel, const PixelRect& at, const Bitmap& image, bool lit) {
    // A button image holds its two states one above the other, unlit at row 0 and lit at
    // kButtonStateHeight, and is copied opaque.
    copy(panel, at.left, at.top, image, 0, lit ? kButtonStateHeight : 0, std::int32_t(at.width()),
         kButtonStateHeight, false);
}

// A slider repaints the panel under itself, then its handle at its place on the travel.
void drawSlider(const Surface& panel, const PixelRect& at, const Bitmap& background,
                const Bitmap& handle, double value, bool horizontal) {
    // Restores the slider's rectangle from the background at the same coordinates, so the handle
    // lands on the bare panel.
    copy(panel, at.left, at.top, background, at.left, at.top, std::int32_t(at.width()),
         std::int32_t(at.height()), false);
    if (horizontal) {
        // The handle's left edge runs from the rectangle's left end at 0 to its right end at 1,
        // truncated; for a rectangle 100 wide and a handle 22 long, 0.5 puts it 39 pixels in.
        const auto travel = std::int32_t(at.width()) - kHandleLength;
        copy(panel, at.left + std::int32_t(travel * value), at.top, handle, 0, 0, kHandleLength,
             kHandleThickness, true);
    } else {
        const auto travel = std::int32_t(at.height()) - kHandleLength;
        // Vertical travel is inverted: a value of 1 puts the handle at the top and 0 at the
        // bottom.
        copy(panel, at.left, at.top + std::int32_t(travel * (1.0 - value)), handle, 0, 0,
             kHandleThickness, kHandleLength, true);
    }
}

void drawText(DeviceContext& dc, const std::string& text, const PixelRect& box, std::int32_t size) {
    FontDesc desc;
    desc.height = -size;
    desc.faceName = "Arial";
    auto font = Font::create(desc);
    Font* previous = dc.select(font.get());
    dc.setTextColor(kPlatformWhite);
    dc.setBackgroundMode(BackgroundMode::Transparent);
    dc.drawText(text, box, TextAlign::Center);
    // Reselecting the previous font leaves the context as it was found before the temporary font
    // is destroyed.
    dc.select(previous);
}

}  // namespace

// Negative values show frame 0. Otherwise the value is scaled to pixels over the strip's first 64
// frames, capped there, and divided by the frame size. For example, 0.5 reaches 32 frame sizes and
// so frame 32, and any value of 1 or more shows frame 64.
std::int32_t knobFrameFor(double value) {
    if (value < 0.0) return 0;
    const auto span = (kKnobFrameCount - 1) * kKnobSize;
    return std::min(std::int32_t(value * span), span) / kKnobSize;
}

std::unique_ptr<Canvas> composePanel(const PanelState& state) {
    const Bitmaps b = loadBitmaps();
    if (!b.complete()) return nullptr;
    auto canvas = std::make_unique<Canvas>(kPanelWidth, kPanelHeight);
    const Surface panel = canvas->surface();
    // The background goes down first, and everything else is drawn over it.
    copy(panel, 0, 0, *b.background, 0, 0, kPanelWidth, kPanelHeight, false);

    for (std::size_t i = 0; i < kUnipolarKnobs.size(); ++i)
        drawKnob(panel, kUnipolarKnobs[i], *b.unipolar, state.unipolarKnobs[i]);
    for (std::size_t i = 0; i < kBipolarKnobs.size(); ++i)
        drawKnob(panel, kBipolarKnobs[i], *b.bipolar, state.bipolarKnobs[i]);
    // Both wave rows share the same four images; in each row, the button whose index equals the
    // state's wave is lit.
    for (std::int32_t i = 0; i < 4; ++i) {
        drawButton(panel, waveButton(kOscillatorWaveLeft, i), *b.waves[std::size_t(i)],
                   state.oscillatorWave == i);
        drawButton(panel, waveButton(kLfoWaveLeft, i), *b.waves[std::size_t(i)], state.lfoWave == i);
    }
    drawButton(panel, kInvertStereoButton, *b.invertStereo, state.invertStereo);
    drawButton(panel, kLockButton, *b.lock, state.lock);
    // The sliders come after the knobs and buttons because each one repaints its own rectangle
    // from the background.
    drawSlider(panel, kRangeSlider, *b.background, *b.horizontalHandle, state.range, true);
    drawSlider(panel, kOutputSlider, *b.background, *b.verticalHandle, state.output, false);
    drawSlider(panel, kMixSlider, *b.background, *b.verticalHandle, state.mix, false);

    auto navy = Brush::create({BrushStyle::Solid, kBoxNavy});
    for (std::size_t i = 0; i < kValueBoxes.size(); ++i) {
        // Each box is filled solid first, then its text is centred over it in white on a
        // transparent background.
        canvas->dc->fillRect(kValueBoxes[i], *navy);
        drawText(*canvas->dc, state.boxTexts[i], kValueBoxes[i], 9);
    }

    if (state.informationShown) {
        // The information screen is copied opaque over the whole panel, hiding everything drawn so
        // far; only the version line is drawn on top of it.
        copy(panel, 0, 0, *b.information, 0, 0, kPanelWidth, kPanelHeight, false);
        drawText(*canvas->dc, "Version 1.1.0.46", kVersionBand, 11);
    }
    return canvas;
}

}  // namespace orbitone::testing
