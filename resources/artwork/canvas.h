// The artwork's drawing surface: colours kept as doubles while drawing, shapes given by
// signed distances and antialiased by their coverage of each pixel, text through the
// platform's fonts, and the conversion to 8-bit pixels at the end.
//
// A canvas has a logical size, the panel pixels every drawing call speaks in, and a
// device scale: its pixels are the device pixels of that scale (device_scale.h), and
// each call draws natively at it. Shapes are sampled at every device pixel's centre,
// text is set at the scaled size, and a logical pixel (blend, fillPixels) is the block
// of device pixels that maps to it. At 1x logical and device pixels are the same.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device_scale.h"
#include "surface.h"

namespace orbitone::artwork {

using platform::PixelPoint;
using platform::PixelRect;
using platform::DeviceScale;

// A colour with channels 0 .. 255, kept unrounded until the picture is finished.
struct Rgb {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

constexpr Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
constexpr Rgb scaled(Rgb c, double f) { return {c.r * f, c.g * f, c.b * f}; }
constexpr Rgb grey(double level) { return {level, level, level}; }

// 8-bit pixels, 0xRRGGBB, rows top to bottom.
struct RgbImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(std::int32_t x, std::int32_t y) const {
        return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
    friend bool operator==(const RgbImage&, const RgbImage&) = default;
};

// Text as the artwork sets it: a face the system's fonts provide (looked up by name),
// a character height in pixels, bold or not, and extra pixels between letters.
struct TextStyle {
    const char* face = "Liberation Sans";
    std::int32_t size = 10;
    bool bold = false;
    double tracking = 0.0;
};

enum class Align : std::uint8_t { Left, Center, Right };

// Whether a face is found for the style; without one its text would silently be missing.
[[nodiscard]] bool hasFace(const TextStyle& style);

class Canvas {
public:
    Canvas(std::int32_t width, std::int32_t height, Rgb fill = {}, DeviceScale scale = {});

    // The logical size.
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    PixelRect bounds() const { return {0, 0, width_, height_}; }
    DeviceScale scale() const { return scale_; }
    // The pixels: device pixels.
    std::int32_t deviceWidth() const { return deviceWidth_; }
    std::int32_t deviceHeight() const { return deviceHeight_; }
    Rgb& at(std::int32_t x, std::int32_t y) { return pixels_[index(x, y)]; }
    const Rgb& at(std::int32_t x, std::int32_t y) const { return pixels_[index(x, y)]; }
    // The logical coordinate of a device pixel's centre.
    double centreOf(std::int32_t device) const { return (device + 0.5) / scale_.factor(); }
    // The device pixels of a logical rectangle, within the canvas.
    PixelRect deviceArea(PixelRect logical) const;

    // Mixes `color` into the logical pixel with opacity `alpha` (0 .. 1); outside does
    // nothing.
    void blend(std::int32_t x, std::int32_t y, Rgb color, double alpha);
    // Sets every pixel of the logical rectangle.
    void fillPixels(PixelRect area, Rgb color);

    // Fills the shape whose signed distance (pixels, negative inside) `distance` gives
    // at a pixel's centre: each pixel inside `area` takes `paint`(x, y) at its centre by
    // its coverage, clamp(0.5 - distance), times `opacity`.
    template <typename Distance, typename Paint>
    void fill(PixelRect area, const Distance& distance, const Paint& paint, double opacity = 1.0) {
        // Distances are logical; a device pixel's coverage counts them in its own size.
        const double perLogical = scale_.factor();
        area = deviceArea(area);
        for (std::int32_t y = area.top; y < area.bottom; ++y) {
            const double cy = centreOf(y);
            for (std::int32_t x = area.left; x < area.right; ++x) {
                const double cx = centreOf(x);
                const double coverage = std::clamp(0.5 - distance(cx, cy) * perLogical, 0.0, 1.0);
                if (coverage > 0.0) blendDevice(x, y, paint(cx, cy), coverage * opacity);
            }
        }
    }
    template <typename Distance>
    void fillColor(PixelRect area, const Distance& distance, Rgb color, double opacity = 1.0) {
        fill(area, distance, [color](double, double) { return color; }, opacity);
    }
    // Mixes a colour into every pixel of the area by the weight `weight`(x, y) gives at
    // the pixel's centre (0 .. 1), for soft shadows and glows.
    template <typename Weight>
    void tint(PixelRect area, const Weight& weight, Rgb color) {
        area = deviceArea(area);
        for (std::int32_t y = area.top; y < area.bottom; ++y)
            for (std::int32_t x = area.left; x < area.right; ++x) {
                const double w = std::clamp(weight(centreOf(x), centreOf(y)), 0.0, 1.0);
                if (w > 0.0) blendDevice(x, y, color, w);
            }
    }

    // One line of text in the box: aligned horizontally, centred vertically on the
    // font's line height moved by `baselineShift` pixels, blended by glyph coverage.
    void drawText(std::string_view text, const TextStyle& style, PixelRect box, Align align,
                  Rgb color, double opacity = 1.0, double baselineShift = 0.0);

    // The pixels of the logical `area` (inside the canvas) as a new canvas of the same
    // scale; and the reverse, at a logical point.
    Canvas crop(PixelRect area) const;
    void paste(const Canvas& source, PixelPoint at);

    // Rounded to 8 bits a channel. With `avoidWhite`, pure white becomes (254, 254, 254):
    // images drawn keyed treat pure white as transparent.
    RgbImage toImage(bool avoidWhite = false) const;
    // An image of device pixels at `scale` (its logical size the one that maps to them).
    static Canvas fromImage(const RgbImage& image, DeviceScale scale = {});

private:
    void blendDevice(std::int32_t x, std::int32_t y, Rgb color, double alpha);
    std::size_t index(std::int32_t x, std::int32_t y) const {
        return std::size_t(y) * std::size_t(deviceWidth_) + std::size_t(x);
    }
    std::int32_t width_;
    std::int32_t height_;
    DeviceScale scale_;
    std::int32_t deviceWidth_;
    std::int32_t deviceHeight_;
    std::vector<Rgb> pixels_;
};

// The width in pixels the text takes in the style.
[[nodiscard]] std::int32_t textWidth(std::string_view text, const TextStyle& style);

// 8-bit channel of a colour value: rounded, clamped to 0 .. 255.
inline std::uint8_t toByte(double v) {
    return std::uint8_t(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
}

}  // namespace orbitone::artwork
