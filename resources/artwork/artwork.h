// The panel's twelve bitmaps, drawn from nothing but code and the system's fonts.
//
// generateArtwork is deterministic: the same program on the same fonts gives the same
// bytes, every run. The build runs it through the orbitone_artwork program and compiles
// the files into the plug-in as bitmap resources.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "canvas.h"

namespace orbitone::artwork {

struct ArtworkBitmap {
    std::int32_t id = 0;
    const char* fileName = "";
    std::vector<std::uint8_t> bmp;  // the whole BMP file
};

// Every bitmap of the panel in id order; nullopt and a one-line `error` when a face the
// artwork needs is missing or the pictures break an invariant of the panel.
[[nodiscard]] std::optional<std::vector<ArtworkBitmap>> generateArtwork(std::string& error);

// The parts, for the generator and its tests. Each draws one bitmap (or film strip) in
// full colour; the background comes first because knob frames are drawn over the panel
// they cover.
RgbImage drawPanelBackground();
RgbImage drawKnobStrip(const RgbImage& background, bool bipolar);
RgbImage drawWaveButton(std::int32_t id);
RgbImage drawSwitchButton(const char* caption);
RgbImage drawSliderHandle(bool horizontal);
RgbImage drawInformationScreen();

}  // namespace orbitone::artwork
