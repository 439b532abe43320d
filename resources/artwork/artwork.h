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
    std::string fileName;           // "panel_background.bmp", "panel_background@2x.bmp"
    std::vector<std::uint8_t> bmp;  // the whole BMP file
    DeviceScale scale;
};

// Every bitmap of the panel drawn at `scale`, in id order; nullopt and a one-line `error`
// when a face the artwork needs is missing or the pictures break an invariant of the
// panel. Each scale draws the same geometry natively (nothing is resampled), at the
// device size of its logical size: the 1x set is the panel's own.
[[nodiscard]] std::optional<std::vector<ArtworkBitmap>> generateArtwork(std::string& error,
                                                                        DeviceScale scale = {});

// The name of a bitmap's file at a scale: `name` at 1x, "name@2x.bmp" and so on else.
std::string scaledFileName(std::string_view name, DeviceScale scale);

// The parts, for the generator and its tests. Each draws one bitmap (or film strip) in
// full colour; the background comes first because knob frames are drawn over the panel
// they cover.
RgbImage drawPanelBackground(DeviceScale scale = {});
RgbImage drawKnobStrip(const RgbImage& background, bool bipolar, DeviceScale scale = {});
RgbImage drawWaveButton(std::int32_t id, DeviceScale scale = {});
RgbImage drawSwitchButton(const char* caption, DeviceScale scale = {});
RgbImage drawSliderHandle(bool horizontal, DeviceScale scale = {});
RgbImage drawInformationScreen(DeviceScale scale = {});

}  // namespace orbitone::artwork
