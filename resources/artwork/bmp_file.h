// Uncompressed BMP files: 24 bits a pixel, or 8 bits with a palette, rows bottom-up.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas.h"

namespace orbitone::artwork {

[[nodiscard]] std::vector<std::uint8_t> encodeBmp24(const RgbImage& image);

// `indices` holds one palette index a pixel, rows top to bottom; `palette` at most 256
// colours 0xRRGGBB, all of them written.
[[nodiscard]] std::vector<std::uint8_t> encodeBmp8(std::int32_t width, std::int32_t height,
                                                   const std::vector<std::uint8_t>& indices,
                                                   const std::vector<std::uint32_t>& palette);

}  // namespace orbitone::artwork
