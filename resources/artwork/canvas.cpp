#include "canvas.h"

#include <memory>

#include "raster.h"

namespace orbitone::artwork {
namespace {

std::unique_ptr<platform::Font> makeFont(const TextStyle& style) {
    platform::FontDesc desc;
    desc.height = -style.size;
    desc.weight = style.bold ? platform::kWeightBold : platform::kWeightNormal;
    desc.faceName = style.face;
    return platform::Font::create(desc);
}

// The text's coverage in a box of the given size: glyphs drawn in white on black with
// the platform's antialiased text, so each pixel's red channel is its coverage.
class TextMask {
public:
    TextMask(std::int32_t width, std::int32_t height, const TextStyle& style)
        : bitmap_(platform::Bitmap::create(width, height, platform::PixelFormat::Xrgb32)),
          dc_(platform::createMemoryDC(nullptr)),
          font_(makeFont(style)) {
        if (!bitmap_ || !dc_ || !font_) return;
        dc_->select(bitmap_.get());
        dc_->select(font_.get());
        dc_->setTextColor(platform::kPlatformWhite);
        dc_->setBackgroundMode(platform::BackgroundMode::Transparent);
    }
    ~TextMask() {
        dc_.reset();  // deselects before the bitmap and the font go
    }

    bool ready() const { return bitmap_ && dc_ && font_; }
    std::int32_t advance(std::string_view text) const { return dc_->textExtent(text).width; }
    void draw(std::string_view text, PixelRect box) {
        dc_->drawText(text, box, platform::TextAlign::Left);
    }
    double coverage(std::int32_t x, std::int32_t y) const {
        return double((bitmap_->surface().row32(y)[x] >> 16) & 0xFF) / 255.0;
    }

private:
    std::unique_ptr<platform::Bitmap> bitmap_;
    std::unique_ptr<platform::DeviceContext> dc_;
    std::unique_ptr<platform::Font> font_;
};

std::int32_t trackedWidth(TextMask& mask, std::string_view text, const TextStyle& style) {
    if (style.tracking == 0.0) return mask.advance(text);
    double width = 0.0;
    for (std::size_t i = 0; i < text.size(); ++i)
        width += mask.advance(text.substr(i, 1)) + (i + 1 < text.size() ? style.tracking : 0.0);
    return std::int32_t(std::floor(width + 0.5));
}

}  // namespace

bool hasFace(const TextStyle& style) {
    const auto font = makeFont(style);
    return font && font->hasFace();
}

std::int32_t textWidth(std::string_view text, const TextStyle& style) {
    TextMask mask(1, 1, style);
    return mask.ready() ? trackedWidth(mask, text, style) : 0;
}

Canvas::Canvas(std::int32_t width, std::int32_t height, Rgb fill)
    : width_(width), height_(height), pixels_(std::size_t(width) * std::size_t(height), fill) {}

void Canvas::blend(std::int32_t x, std::int32_t y, Rgb color, double alpha) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || alpha <= 0.0) return;
    Rgb& p = at(x, y);
    p = alpha >= 1.0 ? color : mix(p, color, alpha);
}

void Canvas::drawText(std::string_view text, const TextStyle& style, PixelRect box, Align align,
                      Rgb color, double opacity, double baselineShift) {
    if (box.isEmpty() || text.empty()) return;
    const auto w = std::int32_t(box.width()), h = std::int32_t(box.height());
    TextMask mask(w, h, style);
    if (!mask.ready()) return;

    // 1. Where the line starts.
    const std::int32_t width = trackedWidth(mask, text, style);
    std::int32_t x = 0;
    if (align == Align::Center) x = (w - width) / 2;
    if (align == Align::Right) x = w - width;
    const auto shift = std::int32_t(std::floor(baselineShift + 0.5));
    const PixelRect line{0, shift, w, h + shift};

    // 2. The glyphs, letter by letter when the style spaces them out.
    if (style.tracking == 0.0) {
        mask.draw(text, {x, line.top, w, line.bottom});
    } else {
        double pen = x;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const std::string_view letter = text.substr(i, 1);
            mask.draw(letter, {std::int32_t(std::floor(pen + 0.5)), line.top, w, line.bottom});
            pen += mask.advance(letter) + style.tracking;
        }
    }

    // 3. Blended into the canvas by coverage.
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t col = 0; col < w; ++col) {
            const double c = mask.coverage(col, y);
            if (c > 0.0) blend(box.left + col, box.top + y, color, c * opacity);
        }
}

Canvas Canvas::crop(PixelRect area) const {
    Canvas out(std::int32_t(area.width()), std::int32_t(area.height()));
    for (std::int32_t y = 0; y < out.height_; ++y)
        for (std::int32_t x = 0; x < out.width_; ++x) out.at(x, y) = at(area.left + x, area.top + y);
    return out;
}

void Canvas::paste(const Canvas& source, PixelPoint to) {
    for (std::int32_t y = 0; y < source.height_; ++y)
        for (std::int32_t x = 0; x < source.width_; ++x) {
            const std::int32_t dx = to.x + x, dy = to.y + y;
            if (dx >= 0 && dy >= 0 && dx < width_ && dy < height_) at(dx, dy) = source.at(x, y);
        }
}

RgbImage Canvas::toImage(bool avoidWhite) const {
    RgbImage image{width_, height_, std::vector<std::uint32_t>(pixels_.size())};
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        std::uint32_t v = std::uint32_t(toByte(pixels_[i].r)) << 16 |
                          std::uint32_t(toByte(pixels_[i].g)) << 8 | toByte(pixels_[i].b);
        if (avoidWhite && v == 0xFFFFFFu) v = 0xFEFEFEu;
        image.pixels[i] = v;
    }
    return image;
}

Canvas Canvas::fromImage(const RgbImage& image) {
    Canvas out(image.width, image.height);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const std::uint32_t v = image.pixels[i];
        out.pixels_[i] = {double((v >> 16) & 0xFF), double((v >> 8) & 0xFF), double(v & 0xFF)};
    }
    return out;
}

}  // namespace orbitone::artwork
