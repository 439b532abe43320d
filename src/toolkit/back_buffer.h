// CBackBuffer: a paint context that draws into a memory bitmap; its contents reach the
// screen in one blit (copyRectTo, or a container's own copy), so a repaint never shows
// half-drawn states.
#pragma once

#include <cstdint>
#include <memory>

#include "image.h"
#include "paint_context.h"

namespace orbitone {

class CBackBuffer : public CPaintContext {
public:
    // A buffer of width x height compatible with the frame's window (or the screen),
    // every pixel in backgroundColor. A negative size leaves the buffer without pixels
    // and its clip normalised (a width of -5 clips from -5 to 0). Until a view sets
    // them, the buffer's device context keeps the platform defaults for text colour
    // (black) and background mode (opaque), although getTextColor reads white.
    //
    // The size is logical; the bitmap has the frame's device scale. `framePosition` is
    // where in the frame's window the buffer is shown (a view's toFramePoint of its
    // top-left): at a scale such as 1.5x the buffer then covers exactly the device pixels
    // the window has there, and what it draws lands where it would in the window.
    CBackBuffer(FrameDrawingServices* frame, std::int32_t width, std::int32_t height,
                Color backgroundColor, Point framePosition = {});
    // A buffer over an image (20 x 20 without one) compatible with the context. With
    // useImageDirectly the buffer draws into the image's own bitmap (and keeps the image
    // alive while it does); otherwise it owns a copy of the image (black without one).
    // It draws at the context's device scale, into the image's bitmap for that scale.
    CBackBuffer(CPaintContext* context, CImage* image, bool useImageDirectly);
    ~CBackBuffer() override;

    std::int32_t getWidth() const { return width; }
    std::int32_t getHeight() const { return height; }
    Color getBackgroundColor() const { return backgroundColor; }
    bool ownsBitmap() const { return ownBitmap != nullptr; }
    // The bitmap drawn into (the buffer's own or the image's); null when there is none.
    platform::Bitmap* getPlatformBitmap() const;

private:
    void setSizeClip();

    [[maybe_unused]] CImage* sourceImage = nullptr;  // the image it was made over, if any
    std::int32_t height = 20;
    std::int32_t width = 20;
    Color backgroundColor = colorBlack;
    std::unique_ptr<platform::DeviceContext> memoryContext;
    std::unique_ptr<platform::Bitmap> ownBitmap;
    CImage* retainedImage = nullptr;  // the image whose bitmap is drawn into directly
    platform::Bitmap* savedBitmap = nullptr;
};

}  // namespace orbitone
