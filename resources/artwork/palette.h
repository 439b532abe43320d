// Reducing a picture to a palette of at most 256 colours for an 8-bit bitmap.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas.h"

namespace orbitone::artwork {

struct IndexedImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> indices;   // rows top to bottom
    std::vector<std::uint32_t> palette;  // 0xRRGGBB
};

inline constexpr std::size_t kMaxPaletteColors = 256;

// The picture with a palette: every colour of `exact` that the picture uses has an entry
// of its own, so those pixels keep their colour to the bit (at most kMaxPaletteColors - 1
// of them); the other entries are chosen by median cut over the remaining colours, and
// every other pixel takes its nearest entry. A picture with few enough colours keeps
// them all. The result depends only on the pixels: no randomness, no unordered
// iteration.
[[nodiscard]] IndexedImage quantize(const RgbImage& image, const std::vector<std::uint32_t>& exact);

}  // namespace orbitone::artwork
