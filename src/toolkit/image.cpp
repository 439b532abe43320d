/*
 * Loads, caches and draws the bitmaps behind CImage. Every drawing call follows the same path:
 * take the context's device context, fetch the bitmap for the context's scale from bitmapForScale
 * (made once and then kept in `scaled`), select it into a memory context through BitmapContext,
 * turn the logical rectangle into device pixels with placementOf, then blit. The process-wide
 * slots filled by lookUpOptionalBlendFunctions decide what blended and keyed drawing can do; while
 * they are null, blended drawing draws nothing. The key mask from buildKeyMask is used only by
 * keyed drawing at the scale it was built at.
 */
#include "image.h"

#include <algorithm>

#include "bitmap_resources.h"
#include "module.h"
#include "paint_context.h"
#include "window.h"
#include "windowing.h"

namespace orbitone {
namespace {

using platform::BlitOp;
using platform::DeviceContext;
using platform::PixelPoint;
using platform::PixelSize;

// A memory device context with a bitmap selected for its lifetime.
class BitmapContext {
public:
    // The select call returns the bitmap it displaces, which the destructor puts back. When
    // createMemoryDC fails, dc_ stays null, operator bool answers false and every caller returns
    // before blitting.
    BitmapContext(const DeviceContext* compatibleWith, platform::Bitmap* bitmap)
        : dc_(platform::createMemoryDC(compatibleWith)) {
        if (dc_) previous_ = dc_->select(bitmap);
    }
    // Restores only when select returned a previous bitmap.
    ~BitmapContext() {
        if (dc_ && previous_) dc_->select(previous_);
    }
    BitmapContext(const BitmapContext&) = delete;
    BitmapContext& operator=(const BitmapContext&) = delete;
    explicit operator bool() const { return bool(dc_); }
    DeviceContext& operator*() const { return *dc_; }
    DeviceContext* operator->() const { return dc_.get(); }

private:
    std::unique_ptr<DeviceContext> dc_;
    platform::Bitmap* previous_ = nullptr;
};

// Where a copy lands in device coordinates and what of the image it reads.
struct Placement {
    PixelPoint dest;
    PixelSize size;
    PixelPoint source;
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
};

// At 1x the context offset is added to destRect's corner, and the size is right minus left and
// bottom minus top. Example: destRect {10, 20, 50, 40} with offset {5, 5} gives dest (15, 25),
// size 40 by 20 and an unchanged source. At other scales both the rectangle and the source corner
// go through the scale.
Placement placementOf(const CPaintContext& context, const Rect& destRect, Point sourceOrigin) {
    // The sums are done in 64 bits and clamped, so a large coordinate plus an offset saturates
    // instead of wrapping.
    auto clamp32 = [](std::int64_t v) {
        return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    const platform::DeviceScale scale = context.getDeviceScale();
    if (!scale.isOne()) {
        // The device rectangle of destRect; the source corner on the image's own grid.
        const platform::PixelRect dest = context.deviceRectOf(destRect);
        return {{dest.left, dest.top},
                {clamp32(dest.width()), clamp32(dest.height())},
                {scale.toDevice32(sourceOrigin.h), scale.toDevice32(sourceOrigin.v)}};
    }
    return {{clamp32(std::int64_t(destRect.left) + context.offset.h),
             clamp32(std::int64_t(destRect.top) + context.offset.v)},
            {clamp32(std::int64_t(destRect.right) - destRect.left),
             clamp32(std::int64_t(destRect.bottom) - destRect.top)},
            {sourceOrigin.h, sourceOrigin.v}};
}

// The placement reduced to the part that has image pixels under it.
Placement withinImage(Placement p, std::int32_t width, std::int32_t height) {
    // Widened to 64 bits so that moving dest by a negative source cannot overflow. Example: source
    // (-3, 0), size 10 by 10, dest (100, 100) on a 5 by 8 image gives dest (103, 100), w 7 then
    // min(7, 5) = 5, h min(10, 8) = 8, and source (0, 0).
    std::int64_t sx = p.source.x, sy = p.source.y, w = p.size.width, h = p.size.height;
    std::int64_t dx = p.dest.x, dy = p.dest.y;
    if (sx < 0) {
        dx -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        dy -= sy;
        h += sy;
        sy = 0;
    }
    w = std::min<std::int64_t>(w, width - sx);
    h = std::min<std::int64_t>(h, height - sy);
    // An all-zero placement reports isEmpty, and the caller returns on it.
    if (w <= 0 || h <= 0 || dx > INT32_MAX || dy > INT32_MAX) return {};
    return {{std::int32_t(dx), std::int32_t(dy)},
            {std::int32_t(w), std::int32_t(h)},
            {std::int32_t(sx), std::int32_t(sy)}};
}

}  // namespace

// A function-local static: a single zero-initialised pair for the whole process.
OptionalBlendFunctions& optionalBlendFunctions() {
    static OptionalBlendFunctions slots;
    return slots;
}

platform::Library* lookUpOptionalBlendFunctions() {
    OptionalBlendFunctions& slots = optionalBlendFunctions();
    // Cleared first, so a failed load leaves no pointers behind from an earlier call.
    slots = {};
    platform::Library* library = platform::loadLibrary(platform::kImageLibraryName);
    if (library == nullptr) return nullptr;
    slots.blendCopy = reinterpret_cast<platform::BlendCopyFunction>(
        platform::findLibraryFunction(library, platform::kBlendCopyFunctionName));
    // The keyed copy is there from the current platform family on.
    platform::PlatformVersion version;
    // When the version query fails, keyedCopy stays null.
    if (platform::queryPlatformVersion(version) && version.family >= platform::kPlatformFamilyCurrent)
        slots.keyedCopy = reinterpret_cast<platform::KeyedCopyFunction>(
            platform::findLibraryFunction(library, platform::kKeyedCopyFunctionName));
    return library;
}

// ---------------------------------------------------------------------------------

CImage::CImage(std::int32_t resourceId)
    : resourceId(resourceId),
      bitmap(platform::loadBitmapResource(platform::moduleHandle(), resourceId)) {
    // Without a loaded bitmap, width and height stay 0 and hasPixels answers false.
    if (bitmap) {
        width = bitmap->width();
        height = bitmap->height();
    }
}

CImage::CImage(std::int32_t width, std::int32_t height) {
    // The screen context is held only long enough to make the compatible bitmap.
    DeviceContext* screen = platform::getWindowDC(nullptr);
    bitmap = platform::createCompatibleBitmap(screen, width, height);
    platform::releaseWindowDC(nullptr, screen);
    if (bitmap) {
        this->width = width;
        this->height = height;
    }
}

CImage::~CImage() = default;

// A linear search over the cached scales. A pointer that was handed out stays valid when the
// vector grows, because each Bitmap lives behind its own unique_ptr.
platform::Bitmap* CImage::bitmapForScale(platform::DeviceScale scale) {
    if (scale.isOne() || !bitmap) return bitmap.get();
    for (const ScaledBitmap& entry : scaled)
        if (entry.scale == scale) return entry.bitmap.get();
    ScaledBitmap entry{scale, nullptr, false};
    if (resourceId != 0) entry.bitmap = platform::loadBitmapResource(platform::moduleHandle(), resourceId, scale);
    entry.fromResource = entry.bitmap != nullptr;
    // The nearest logical pixel: each device pixel takes the logical pixel toLogical32 maps it to,
    // clamped to the last row and column. A source that is not Xrgb32 yields black.
    if (!entry.bitmap) {
        // No picture drawn for the scale: each device pixel shows the logical pixel
        // that holds it.
        const platform::Surface& from = bitmap->surface();
        entry.bitmap = platform::Bitmap::create(scale.toDevice32(width), scale.toDevice32(height),
                                                platform::PixelFormat::Xrgb32);
        // Nothing is cached on failure, so the next call tries again.
        if (!entry.bitmap) return nullptr;
        const platform::Surface& to = entry.bitmap->surface();
        for (std::int32_t y = 0; y < to.height; ++y) {
            const std::int32_t sy = std::min(scale.toLogical32(y), height - 1);
            for (std::int32_t x = 0; x < to.width; ++x)
                to.row32(y)[x] = from.format == platform::PixelFormat::Xrgb32
                                     ? from.row32(sy)[std::min(scale.toLogical32(x), width - 1)]
                                     : 0;
        }
    }
    scaled.push_back(std::move(entry));
    return scaled.back().bitmap.get();
}

bool CImage::hasScaledResource(platform::DeviceScale scale) {
    if (scale.isOne()) return bitmap != nullptr;
    // Called first so that the scale's entry exists before the search for it.
    if (bitmapForScale(scale) == nullptr) return false;
    for (const ScaledBitmap& entry : scaled)
        if (entry.scale == scale) return entry.fromResource;
    return false;
}

void CImage::drawImage(CPaintContext& context, const Rect& destRect, Point sourceOrigin) {
    DeviceContext* target = context.getPlatformDC();
    platform::Bitmap* pixels = bitmapForScale(context.getDeviceScale());
    if (pixels == nullptr || target == nullptr) return;
    BitmapContext image(target, pixels);
    if (!image) return;
    const Placement p = placementOf(context, destRect, sourceOrigin);
    platform::blit(*target, p.dest, p.size, *image, p.source, BlitOp::Copy);
}

void CImage::drawImageKeyed(CPaintContext& context, const Rect& destRect, Point sourceOrigin) {
    DeviceContext* target = context.getPlatformDC();
    platform::Bitmap* pixels = bitmapForScale(context.getDeviceScale());
    if (pixels == nullptr || target == nullptr) return;
    // Clipped to the image because the work and mask bitmaps below are sized p.size, and source
    // pixels outside the image must not be read.
    const Placement p = withinImage(placementOf(context, destRect, sourceOrigin), pixels->width(), pixels->height());
    if (p.isEmpty()) return;
    BitmapContext image(target, pixels);
    if (!image) return;
    const PixelPoint origin{0, 0};

    // 1. With the key mask: compose in a work bitmap, write the context once.
    if (mask && maskScale == context.getDeviceScale()) {
        BitmapContext maskDc(target, mask.get());
        auto work = platform::createCompatibleBitmap(target, p.size.width, p.size.height);
        if (!maskDc || !work) return;
        BitmapContext workDc(target, work.get());
        if (!workDc) return;
        // Where the mask is white (key colour), AND keeps target^image and the second xor gives
        // back the target; where it is black, AND gives 0 and the xor leaves the image pixel.
        // Composing off-screen means the target receives a single copy.
        platform::blit(*workDc, origin, p.size, *target, p.dest, BlitOp::Copy);
        platform::blit(*workDc, origin, p.size, *image, p.source, BlitOp::Xor);
        platform::blit(*workDc, origin, p.size, *maskDc, p.source, BlitOp::And);
        platform::blit(*workDc, origin, p.size, *image, p.source, BlitOp::Xor);
        platform::blit(*target, p.dest, p.size, *workDc, origin, BlitOp::Copy);
        return;
    }
    // 2. With the library's keyed copy.
    if (auto keyedCopy = optionalBlendFunctions().keyedCopy) {
        keyedCopy(*target, p.dest, p.size, *image, p.source, toPlatformColor(keyColor));
        return;
    }
    // 3. Masking on the context: key-coloured pixels become white in a monochrome
    //    mask; xor, and with the mask, xor again leaves them as they were.
    auto mono = platform::Bitmap::create(p.size.width, p.size.height, platform::PixelFormat::Mono1);
    if (!mono) return;
    BitmapContext monoDc(target, mono.get());
    if (!monoDc) return;
    // A blit from colour to monochrome turns pixels of the source's background colour white. A
    // blit from monochrome back to colour maps white to the target's background and black to its
    // text colour, so white and black make the mask all ones and all zeros for the AND.
    const platform::PlatformColor savedBackground =
        target->setBackgroundColor(platform::kPlatformWhite);
    const platform::PlatformColor savedText = target->setTextColor(platform::kPlatformBlack);
    image->setBackgroundColor(toPlatformColor(keyColor));
    platform::blit(*monoDc, origin, p.size, *image, p.source, BlitOp::Copy);
    platform::blit(*target, p.dest, p.size, *image, p.source, BlitOp::Xor);
    platform::blit(*target, p.dest, p.size, *monoDc, origin, BlitOp::And);
    platform::blit(*target, p.dest, p.size, *image, p.source, BlitOp::Xor);
    // Restored so later drawing on the context keeps its own colours.
    target->setBackgroundColor(savedBackground);
    target->setTextColor(savedText);
}

void CImage::drawImageBlended(CPaintContext& context, const Rect& destRect, Point sourceOrigin,
                              std::uint8_t opacity) {
    DeviceContext* target = context.getPlatformDC();
    auto blendCopy = optionalBlendFunctions().blendCopy;
    platform::Bitmap* pixels = bitmapForScale(context.getDeviceScale());
    // Without the library's blend the call is a no-op.
    if (pixels == nullptr || target == nullptr || blendCopy == nullptr) return;
    BitmapContext image(target, pixels);
    if (!image) return;
    const Placement p = placementOf(context, destRect, sourceOrigin);
    blendCopy(*target, p.dest, p.size, *image, p.source, opacity);
}

void CImage::buildKeyMask(CPaintContext& context, Point origin) {
    // Cleared first, so any failure below leaves no mask and keyed drawing falls back to the other
    // two methods.
    mask.reset();
    DeviceContext* source = context.getPlatformDC();
    if (source == nullptr) return;
    const platform::DeviceScale scale = context.getDeviceScale();
    const std::int32_t maskWidth = scale.toDevice32(width), maskHeight = scale.toDevice32(height);
    auto created = platform::Bitmap::create(maskWidth, maskHeight, platform::PixelFormat::Mono1);
    if (!created) return;
    {
        BitmapContext maskDc(source, created.get());
        if (!maskDc) return;
        // The key colour as background makes matching pixels white in the monochrome copy.
        const platform::PlatformColor saved = source->setBackgroundColor(toPlatformColor(keyColor));
        platform::blit(*maskDc, {0, 0}, {maskWidth, maskHeight}, *source, context.deviceOfUnshifted(origin),
                       BlitOp::Copy);
        source->setBackgroundColor(saved);
    }
    // Stored after the inner scope has ended, so the mask is already deselected from maskDc.
    // maskScale ties the mask to this context's scale.
    mask = std::move(created);
    maskScale = scale;
}

}  // namespace orbitone
