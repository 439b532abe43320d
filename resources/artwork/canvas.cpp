/*
 * Draws into an image of floating-point RGB pixels, kept at the device size of a logical size and
 * scale. Drawing calls take logical coordinates and cover every device pixel under them. Text
 * comes from the platform: a temporary TextMask renders white glyphs on black into a memory
 * bitmap, and its coverage is blended into the canvas. toImage and fromImage convert to and from
 * packed 0xRRGGBB images.
 */
#include "canvas.h"

#include <memory>

#include "raster.h"

namespace orbitone::artwork {
namespace {

// The style's size, scaled to device pixels, is passed negated as the font height.
std::unique_ptr<platform::Font> makeFont(const TextStyle& style, DeviceScale scale = {}) {
    platform::FontDesc desc;
    desc.height = -scale.toDevice32(style.size);
    desc.weight = style.bold ? platform::kWeightBold : platform::kWeightNormal;
    desc.faceName = style.face;
    return platform::Font::create(desc);
}

// The text's coverage in a box of the given size: glyphs drawn in white on black with
// the platform's antialiased text, so each pixel's red channel is its coverage.
class TextMask {
public:
    // If the bitmap, the memory context or the font cannot be made, setup stops and ready() is
    // false; no other member may be used then.
    TextMask(std::int32_t width, std::int32_t height, const TextStyle& style, DeviceScale scale = {})
        : bitmap_(platform::Bitmap::create(width, height, platform::PixelFormat::Xrgb32)),
          dc_(platform::createMemoryDC(nullptr)),
          font_(makeFont(style, scale)) {
        if (!bitmap_ || !dc_ || !font_) return;
        dc_->select(bitmap_.get());
        dc_->select(font_.get());
        dc_->setTextColor(platform::kPlatformWhite);
        dc_->setBackgroundMode(platform::BackgroundMode::Transparent);
    }
    // After the context goes, the remaining members are destroyed in reverse order of declaration:
    // the font first, then the bitmap.
    ~TextMask() {
        dc_.reset();  // deselects before the bitmap and the font go
    }

    bool ready() const { return bitmap_ && dc_ && font_; }
    std::int32_t advance(std::string_view text) const { return dc_->textExtent(text).width; }
    void draw(std::string_view text, PixelRect box) {
        dc_->drawText(text, box, platform::TextAlign::Left);
    }
    // In Xrgb32, bits 16 to 23 hold red, which is the coverage because the glyphs are drawn in
    // white.
    double coverage(std::int32_t x, std::int32_t y) const {
        return double((bitmap_->surface().row32(y)[x] >> 16) & 0xFF) / 255.0;
    }

private:
    std::unique_ptr<platform::Bitmap> bitmap_;
    std::unique_ptr<platform::DeviceContext> dc_;
    std::unique_ptr<platform::Font> font_;
};

// `tracking` is the style's, in the mask's pixels.
std::int32_t trackedWidth(TextMask& mask, std::string_view text, double tracking) {
    if (tracking == 0.0) return mask.advance(text);
    double width = 0.0;
    for (std::size_t i = 0; i < text.size(); ++i)
        width += mask.advance(text.substr(i, 1)) + (i + 1 < text.size() ? tracking : 0.0);
    return std::int32_t(std::floor(width + 0.5));
}

}  // namespace

// Checked at 1x.
bool hasFace(const TextStyle& style) {
    const auto font = makeFont(style);
    return font && font->hasFace();
}

// Measured at 1x in a 1-by-1 mask, so the result is in logical pixels, and it is 0 when the font
// cannot be made.
std::int32_t textWidth(std::string_view text, const TextStyle& style) {
    TextMask mask(1, 1, style);
    return mask.ready() ? trackedWidth(mask, text, style.tracking) : 0;
}

Canvas::Canvas(std::int32_t width, std::int32_t height, Rgb fill, DeviceScale scale)
    : width_(width), height_(height), scale_(scale), deviceWidth_(scale.toDevice32(width)),
      deviceHeight_(scale.toDevice32(height)),
      pixels_(std::size_t(deviceWidth_) * std::size_t(deviceHeight_), fill) {}

PixelRect Canvas::deviceArea(PixelRect logical) const {
    return scale_.toDevice(logical).intersect({0, 0, deviceWidth_, deviceHeight_});
}

// Pixels outside the canvas and alphas of zero or less are ignored; an alpha of 1 or more replaces
// the pixel outright.
void Canvas::blendDevice(std::int32_t x, std::int32_t y, Rgb color, double alpha) {
    if (x < 0 || y < 0 || x >= deviceWidth_ || y >= deviceHeight_ || alpha <= 0.0) return;
    Rgb& p = at(x, y);
    p = alpha >= 1.0 ? color : mix(p, color, alpha);
}

// One logical pixel covers a block of device pixels, which is 2 by 2 at 2x, clipped to the canvas.
void Canvas::blend(std::int32_t x, std::int32_t y, Rgb color, double alpha) {
    const PixelRect block = deviceArea({x, y, x + 1, y + 1});
    for (std::int32_t dy = block.top; dy < block.bottom; ++dy)
        for (std::int32_t dx = block.left; dx < block.right; ++dx) blendDevice(dx, dy, color, alpha);
}

// Overwrites without blending.
void Canvas::fillPixels(PixelRect area, Rgb color) {
    const PixelRect block = deviceArea(area);
    for (std::int32_t y = block.top; y < block.bottom; ++y)
        for (std::int32_t x = block.left; x < block.right; ++x) at(x, y) = color;
}

void Canvas::drawText(std::string_view text, const TextStyle& style, PixelRect box, Align align,
                      Rgb color, double opacity, double baselineShift) {
    if (box.isEmpty() || text.empty()) return;
    // Set in the device pixels of the box, at the scaled size.
    const PixelRect deviceBox = scale_.toDevice(box);
    const auto w = std::int32_t(deviceBox.width()), h = std::int32_t(deviceBox.height());
    TextMask mask(w, h, style, scale_);
    if (!mask.ready()) return;
    // Tracking is scaled to device pixels, like the font's size.
    const double tracking = style.tracking * scale_.factor();

    // 1. Where the line starts.
    const std::int32_t width = trackedWidth(mask, text, tracking);
    std::int32_t x = 0;
    if (align == Align::Center) x = (w - width) / 2;
    if (align == Align::Right) x = w - width;
    // The shift is in logical pixels, rounded to whole device pixels.
    const auto shift = std::int32_t(std::floor(baselineShift * scale_.factor() + 0.5));
    const PixelRect line{0, shift, w, h + shift};

    // 2. The glyphs, letter by letter when the style spaces them out.
    if (tracking == 0.0) {
        mask.draw(text, {x, line.top, w, line.bottom});
    } else {
        double pen = x;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const std::string_view letter = text.substr(i, 1);
            // Each letter starts at the rounded pen position, while the pen itself keeps its
            // fraction so rounding errors do not add up.
            mask.draw(letter, {std::int32_t(std::floor(pen + 0.5)), line.top, w, line.bottom});
            pen += mask.advance(letter) + tracking;
        }
    }

    // 3. Blended into the canvas by coverage.
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t col = 0; col < w; ++col) {
            const double c = mask.coverage(col, y);
            // The coverage times the opacity is the alpha.
            if (c > 0.0) blendDevice(deviceBox.left + col, deviceBox.top + y, color, c * opacity);
        }
}

// Device pixels past the right or bottom edge repeat the last column or row.
Canvas Canvas::crop(PixelRect area) const {
    Canvas out(std::int32_t(area.width()), std::int32_t(area.height()), {}, scale_);
    const std::int32_t left = scale_.toDevice32(area.left), top = scale_.toDevice32(area.top);
    for (std::int32_t y = 0; y < out.deviceHeight_; ++y)
        for (std::int32_t x = 0; x < out.deviceWidth_; ++x)
            out.at(x, y) = at(std::min(left + x, deviceWidth_ - 1), std::min(top + y, deviceHeight_ - 1));
    return out;
}

// The source's device pixels are copied as they are, without blending or rescaling, and clipped to
// this canvas.
void Canvas::paste(const Canvas& source, PixelPoint to) {
    const std::int32_t left = scale_.toDevice32(to.x), top = scale_.toDevice32(to.y);
    for (std::int32_t y = 0; y < source.deviceHeight_; ++y)
        for (std::int32_t x = 0; x < source.deviceWidth_; ++x) {
            const std::int32_t dx = left + x, dy = top + y;
            if (dx >= 0 && dy >= 0 && dx < deviceWidth_ && dy < deviceHeight_) at(dx, dy) = source.at(x, y);
        }
}

// With avoidWhite, pure white becomes 0xFEFEFE.
RgbImage Canvas::toImage(bool avoidWhite) const {
    RgbImage image{deviceWidth_, deviceHeight_, std::vector<std::uint32_t>(pixels_.size())};
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        std::uint32_t v = std::uint32_t(toByte(pixels_[i].r)) << 16 |
                          std::uint32_t(toByte(pixels_[i].g)) << 8 | toByte(pixels_[i].b);
        if (avoidWhite && v == 0xFFFFFFu) v = 0xFEFEFEu;
        image.pixels[i] = v;
    }
    return image;
}

Canvas Canvas::fromImage(const RgbImage& image, DeviceScale scale) {
    // The logical size is rounded up to cover the image. The device size is then set from the
    // image itself, so a device size that is not a multiple of the scale keeps its exact pixels.
    Canvas out(std::int32_t(scale.toLogicalCovering(image.width)), std::int32_t(scale.toLogicalCovering(image.height)),
               {}, scale);
    out.deviceWidth_ = image.width;
    out.deviceHeight_ = image.height;
    out.pixels_.resize(image.pixels.size());
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const std::uint32_t v = image.pixels[i];
        out.pixels_[i] = {double((v >> 16) & 0xFF), double((v >> 8) & 0xFF), double(v & 0xFF)};
    }
    return out;
}

}  // namespace orbitone::artwork
