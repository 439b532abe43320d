/*
 * Turns images into the bytes of uncompressed Windows BMP files. Both encoders first build the
 * 14-byte file header, the 40-byte info header and any palette in one buffer sized for the whole
 * file. They then append the pixel rows from the bottom of the image to the top, padding each row
 * to a multiple of four bytes.
 */
#include "bmp_file.h"

namespace orbitone::artwork {
namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
// Stored once for each axis in the info header.
constexpr std::int32_t kPixelsPerMetre = 2835;  // 72 dots an inch

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Bytes per row, rounded up to a multiple of four: 22 pixels at 24 bits give 66 bytes, padded to
// 68; at 8 bits they give 22, padded to 24.
std::uint32_t strideOf(std::int32_t width, std::uint32_t bitsPerPixel) {
    return (std::uint32_t(width) * bitsPerPixel / 8 + 3) / 4 * 4;
}

// File header, info header and palette; the pixels follow.
std::vector<std::uint8_t> headers(std::int32_t width, std::int32_t height,
                                  std::uint16_t bitsPerPixel,
                                  const std::vector<std::uint32_t>& palette) {
    // Each palette entry takes four bytes.
    const auto paletteBytes = std::uint32_t(palette.size() * 4);
    const std::uint32_t pixelOffset = kFileHeaderSize + kInfoHeaderSize + paletteBytes;
    const std::uint32_t imageBytes = strideOf(width, bitsPerPixel) * std::uint32_t(height);
    std::vector<std::uint8_t> out;
    out.reserve(pixelOffset + imageBytes);
    out.push_back('B');
    out.push_back('M');
    // The total file size, which the reserve above already matches, so the vector does not grow
    // while pixels are appended.
    put32(out, pixelOffset + imageBytes);
    put32(out, 0);  // reserved
    put32(out, pixelOffset);
    put32(out, kInfoHeaderSize);
    put32(out, std::uint32_t(width));
    put32(out, std::uint32_t(height));  // positive: bottom-up rows
    put16(out, 1);                       // planes
    put16(out, bitsPerPixel);
    put32(out, 0);  // no compression
    put32(out, imageBytes);
    put32(out, std::uint32_t(kPixelsPerMetre));
    put32(out, std::uint32_t(kPixelsPerMetre));
    put32(out, std::uint32_t(palette.size()));  // colours used
    put32(out, 0);                              // all of them important
    // Each 0xRRGGBB colour is written as blue, green, red, then a zero byte.
    for (std::uint32_t c : palette) {
        out.push_back(std::uint8_t(c));
        out.push_back(std::uint8_t(c >> 8));
        out.push_back(std::uint8_t(c >> 16));
        out.push_back(0);
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> encodeBmp24(const RgbImage& image) {
    std::vector<std::uint8_t> out = headers(image.width, image.height, 24, {});
    const std::uint32_t padding = strideOf(image.width, 24) - std::uint32_t(image.width) * 3;
    // The last image row is written first, and each pixel's bytes go out in blue, green, red
    // order.
    for (std::int32_t y = image.height - 1; y >= 0; --y) {
        for (std::int32_t x = 0; x < image.width; ++x) {
            const std::uint32_t c = image.at(x, y);
            out.push_back(std::uint8_t(c));
            out.push_back(std::uint8_t(c >> 8));
            out.push_back(std::uint8_t(c >> 16));
        }
        out.insert(out.end(), padding, 0);
    }
    return out;
}

std::vector<std::uint8_t> encodeBmp8(std::int32_t width, std::int32_t height,
                                     const std::vector<std::uint8_t>& indices,
                                     const std::vector<std::uint32_t>& palette) {
    std::vector<std::uint8_t> out = headers(width, height, 8, palette);
    const std::uint32_t padding = strideOf(width, 8) - std::uint32_t(width);
    for (std::int32_t y = height - 1; y >= 0; --y) {
        // Row y starts y * width entries into `indices`, so `indices` must hold at least width *
        // height entries.
        const auto row = indices.begin() + std::ptrdiff_t(y) * width;
        out.insert(out.end(), row, row + width);
        out.insert(out.end(), padding, 0);
    }
    return out;
}

}  // namespace orbitone::artwork
