#include "artwork.h"

#include "bmp_file.h"
#include "palette.h"
#include "panel_layout.h"
#include "panel_style.h"

namespace orbitone::artwork {

using namespace panel;
namespace {

// Every face the artwork sets text in; a missing one would leave its text out.
bool facesPresent(std::string& error) {
    static constexpr TextStyle kFaces[] = {kGroupCaption, kControlCaption, kTitle};
    for (const TextStyle& style : kFaces) {
        if (!hasFace(style)) {
            error = std::string("no font found for the face \"") + style.face + "\"";
            return false;
        }
    }
    return true;
}

bool samePixels(const RgbImage& image, PixelRect a, PixelRect b) {
    for (std::int32_t y = 0; y < a.height(); ++y)
        for (std::int32_t x = 0; x < a.width(); ++x)
            if (image.at(a.left + x, a.top + y) != image.at(b.left + x, b.top + y)) return false;
    return true;
}

// One strip serves every knob of its kind, so the panel must be the same under all of
// them.
bool knobGroundsAgree(const RgbImage& background, std::string& error) {
    const PixelRect first = kUnipolarKnobs[0];
    for (const PixelRect& k : kUnipolarKnobs)
        if (!samePixels(background, first, k)) {
            error = "the panel differs under the knob at " + std::to_string(k.left) + ", " +
                    std::to_string(k.top);
            return false;
        }
    for (const PixelRect& k : kBipolarKnobs)
        if (!samePixels(background, first, k)) {
            error = "the panel differs under the knob at " + std::to_string(k.left) + ", " +
                    std::to_string(k.top);
            return false;
        }
    return true;
}

// The unipolar strip in 8 bits: the panel's own colours under the knob keep their exact
// values, so the frames meet the 24-bit background without a seam.
std::vector<std::uint8_t> encodeUnipolarStrip(const RgbImage& strip, const RgbImage& background) {
    std::vector<std::uint32_t> panelColors;
    const PixelRect under = kUnipolarKnobs[0];
    for (std::int32_t y = under.top; y < under.bottom; ++y)
        for (std::int32_t x = under.left; x < under.right; ++x)
            panelColors.push_back(background.at(x, y));
    const IndexedImage indexed = quantize(strip, panelColors);
    return encodeBmp8(indexed.width, indexed.height, indexed.indices, indexed.palette);
}

}  // namespace

std::optional<std::vector<ArtworkBitmap>> generateArtwork(std::string& error) {
    if (!facesPresent(error)) return std::nullopt;
    const RgbImage background = drawPanelBackground();
    if (!knobGroundsAgree(background, error)) return std::nullopt;

    std::vector<ArtworkBitmap> out;
    out.push_back({kPanelBackgroundId, "panel_background.bmp", encodeBmp24(background)});
    out.push_back({kVerticalHandleId, "vertical_slider_handle.bmp",
                   encodeBmp24(drawSliderHandle(false))});
    out.push_back({kHorizontalHandleId, "horizontal_slider_handle.bmp",
                   encodeBmp24(drawSliderHandle(true))});
    out.push_back({kInformationScreenId, "information_screen.bmp",
                   encodeBmp24(drawInformationScreen())});
    out.push_back({kInvertStereoButtonId, "invert_stereo_button.bmp",
                   encodeBmp24(drawSwitchButton("InvertStereo"))});
    out.push_back({kLockButtonId, "lock_button.bmp", encodeBmp24(drawSwitchButton("LockL<R"))});
    out.push_back({kSquareWaveButtonId, "square_wave_button.bmp",
                   encodeBmp24(drawWaveButton(kSquareWaveButtonId))});
    out.push_back({kSineWaveButtonId, "sine_wave_button.bmp",
                   encodeBmp24(drawWaveButton(kSineWaveButtonId))});
    out.push_back({kRampWaveButtonId, "ramp_wave_button.bmp",
                   encodeBmp24(drawWaveButton(kRampWaveButtonId))});
    out.push_back({kTriangleWaveButtonId, "triangle_wave_button.bmp",
                   encodeBmp24(drawWaveButton(kTriangleWaveButtonId))});
    out.push_back({kUnipolarKnobId, "unipolar_knob.bmp",
                   encodeUnipolarStrip(drawKnobStrip(background, false), background)});
    out.push_back({kBipolarKnobId, "bipolar_knob.bmp",
                   encodeBmp24(drawKnobStrip(background, true))});
    return out;
}

}  // namespace orbitone::artwork
