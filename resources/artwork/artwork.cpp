/*
 * Builds the panel's artwork bitmaps for one device scale. generateArtwork first checks that every
 * text face is installed, draws the background, and checks that the background is pixel-identical
 * under every knob. Only then does it encode each element. If either check fails, it returns
 * nothing and puts a one-line reason in `error`. Every element is a 24-bit BMP except the unipolar
 * knob strip, which is 8-bit with a palette seeded from the background. Each file name gets the
 * scale's suffix from scaledFileName.
 */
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
    // These are the three styles the artwork draws text in. The first one whose face is missing
    // names that face in `error` and stops the check.
    static constexpr TextStyle kFaces[] = {kGroupCaption, kControlCaption, kTitle};
    for (const TextStyle& style : kFaces) {
        if (!hasFace(style)) {
            error = std::string("no font found for the face \"") + style.face + "\"";
            return false;
        }
    }
    return true;
}

// Only a's width and height are compared, so b is read over the same extent starting from its own
// corner. Both rectangles must lie inside the image.
bool samePixels(const RgbImage& image, PixelRect a, PixelRect b) {
    for (std::int32_t y = 0; y < a.height(); ++y)
        for (std::int32_t x = 0; x < a.width(); ++x)
            if (image.at(a.left + x, a.top + y) != image.at(b.left + x, b.top + y)) return false;
    return true;
}

// One strip serves every knob of its kind, so the panel must be the same under all of
// them (in the device pixels each knob covers).
bool knobGroundsAgree(const RgbImage& background, DeviceScale scale, std::string& error) {
    // The first unipolar knob is the reference for both kinds. So bipolar knobs must also match
    // the unipolar ground, not just each other. Comparing the first knob with itself always
    // passes.
    const PixelRect first = scale.toDevice(kUnipolarKnobs[0]);
    for (const PixelRect& k : kUnipolarKnobs)
        if (!samePixels(background, first, scale.toDevice(k))) {
            error = "the panel differs under the knob at " + std::to_string(k.left) + ", " +
                    std::to_string(k.top);
            return false;
        }
    for (const PixelRect& k : kBipolarKnobs)
        if (!samePixels(background, first, scale.toDevice(k))) {
            error = "the panel differs under the knob at " + std::to_string(k.left) + ", " +
                    std::to_string(k.top);
            return false;
        }
    return true;
}

// The unipolar strip in 8 bits: the panel's own colours under the knob keep their exact
// values, so the frames meet the 24-bit background without a seam.
std::vector<std::uint8_t> encodeUnipolarStrip(const RgbImage& strip, const RgbImage& background,
                                              DeviceScale scale) {
    std::vector<std::uint32_t> panelColors;
    // Every device pixel under the first knob is pushed, repeated colours included.
    // knobGroundsAgree has already shown that all knobs share this ground.
    const PixelRect under = scale.toDevice(kUnipolarKnobs[0]);
    for (std::int32_t y = under.top; y < under.bottom; ++y)
        for (std::int32_t x = under.left; x < under.right; ++x)
            panelColors.push_back(background.at(x, y));
    const IndexedImage indexed = quantize(strip, panelColors);
    return encodeBmp8(indexed.width, indexed.height, indexed.indices, indexed.palette);
}

}  // namespace

// At scale one the name is returned unchanged. Otherwise the suffix goes before the last dot:
// "a.b.bmp" becomes "a.b@<scale name>x.bmp". A name with no dot keeps its whole text as the stem,
// and the suffix is appended at the end.
std::string scaledFileName(std::string_view name, DeviceScale scale) {
    if (scale.isOne()) return std::string(name);
    const std::size_t dot = name.rfind('.');
    const std::string_view stem = name.substr(0, dot), extension = dot == name.npos ? "" : name.substr(dot);
    return std::string(stem) + "@" + platform::deviceScaleName(scale) + "x" + std::string(extension);
}

std::optional<std::vector<ArtworkBitmap>> generateArtwork(std::string& error, DeviceScale scale) {
    // Fonts are checked before any drawing, so a missing face fails before any pixels are made.
    if (!facesPresent(error)) return std::nullopt;
    const RgbImage background = drawPanelBackground(scale);
    // This must pass before the unipolar strip is encoded, because that encoding takes its palette
    // colours from under the first knob only.
    if (!knobGroundsAgree(background, scale, error)) return std::nullopt;

    std::vector<ArtworkBitmap> out;
    // Each entry records its resource id, the scaled file name, the encoded bytes and the scale it
    // was drawn at.
    auto add = [&](std::int32_t id, std::string_view name, std::vector<std::uint8_t> bmp) {
        out.push_back({id, scaledFileName(name, scale), std::move(bmp), scale});
    };
    add(kPanelBackgroundId, "panel_background.bmp", encodeBmp24(background));
    add(kVerticalHandleId, "vertical_slider_handle.bmp", encodeBmp24(drawSliderHandle(false, scale)));
    add(kHorizontalHandleId, "horizontal_slider_handle.bmp", encodeBmp24(drawSliderHandle(true, scale)));
    add(kInformationScreenId, "information_screen.bmp", encodeBmp24(drawInformationScreen(scale)));
    add(kInvertStereoButtonId, "invert_stereo_button.bmp",
        encodeBmp24(drawSwitchButton("InvertStereo", scale)));
    add(kLockButtonId, "lock_button.bmp", encodeBmp24(drawSwitchButton("LockL<R", scale)));
    add(kSquareWaveButtonId, "square_wave_button.bmp", encodeBmp24(drawWaveButton(kSquareWaveButtonId, scale)));
    add(kSineWaveButtonId, "sine_wave_button.bmp", encodeBmp24(drawWaveButton(kSineWaveButtonId, scale)));
    add(kRampWaveButtonId, "ramp_wave_button.bmp", encodeBmp24(drawWaveButton(kRampWaveButtonId, scale)));
    add(kTriangleWaveButtonId, "triangle_wave_button.bmp",
        encodeBmp24(drawWaveButton(kTriangleWaveButtonId, scale)));
    // The strip is drawn over the background and then reduced to 8 bits. The background's own
    // colours stay exact in that reduction.
    add(kUnipolarKnobId, "unipolar_knob.bmp",
        encodeUnipolarStrip(drawKnobStrip(background, false, scale), background, scale));
    // The bipolar strip is drawn the same way but kept at 24 bits, so it needs no palette.
    add(kBipolarKnobId, "bipolar_knob.bmp", encodeBmp24(drawKnobStrip(background, true, scale)));
    return out;
}

}  // namespace orbitone::artwork
