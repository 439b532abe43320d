/*
 * Draws frames from a vertical strip image. CMovieBitmap picks a frame by scaling its value to the
 * frame count. CAutoAnimation treats its value as a pixel offset into the strip. nextFrame and
 * previousFrame move that offset by one frame height, wrapping around at the ends, and a click
 * resets it to 0 while starting or stopping the animation. Both draw through drawBackground and
 * record the value as drawn on every paint.
 */
#include "movie_bitmap.h"

#include <algorithm>
#include <cstring>

#include "image.h"
#include "paint_context.h"
#include "truncation.h"

namespace orbitone {
namespace {

std::int32_t framesOf(const CImage* image, std::int32_t frameHeight) {
    // Integer division: a 300-pixel image with 50-pixel frames holds 6 frames. No image, or a
    // frame height not above 0, gives none.
    return image != nullptr && frameHeight > 0 ? image->getPixelHeight() / frameHeight : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------
// CMovieBitmap

CMovieBitmap::CMovieBitmap(const Rect& size, CValueListener* valueListener, std::int32_t controlTag,
                           CImage* background, Point offset)
    : CMovieBitmap(size, valueListener, controlTag, framesOf(background, size.getHeight()), size.getHeight(),
                   background, offset) {}

CMovieBitmap::CMovieBitmap(const Rect& size, CValueListener* valueListener, std::int32_t controlTag,
                           std::int32_t frames, std::int32_t height, CImage* background, Point offset)
    : CControl(size, valueListener, controlTag, background), imageOffset(offset), frameCount(frames),
      frameHeight(height) {}

CMovieBitmap::~CMovieBitmap() = default;

bool CMovieBitmap::isOfKind(const char* name) {
    return name != nullptr && (std::strcmp(name, "CMovieBitmap") == 0 || CControl::isOfKind(name));
}

void CMovieBitmap::paint(CPaintContext* context) {
    // This changes the value itself, so the value recorded as drawn is 1 as well.
    if (value > 1.0f) value = 1.0f;
    if (context != nullptr && backgroundImage != nullptr) {
        Point source = imageOffset;
        if (value > 0.0f) {
            // Rounds to the nearest frame: 6 frames at 0.5 give trunc(2.5 + 0.5) = 3, taken 150
            // pixels below imageOffset for 50-pixel frames. A NaN fails the test above and shows
            // the first frame.
            const std::int32_t frame = truncToInt32(double(frameCount - 1) * double(value) + 0.5);
            source.v = saturate32(std::int64_t(source.v) + std::int64_t(frame) * frameHeight);
        }
        drawBackground(*context, *backgroundImage, bounds, source);
    }
    setNeedsRedraw(false);
}

// ---------------------------------------------------------------------------------
// CAutoAnimation

CAutoAnimation::CAutoAnimation(const Rect& size, CValueListener* valueListener, std::int32_t controlTag,
                               CImage* background, Point offset)
    : CAutoAnimation(size, valueListener, controlTag, framesOf(background, size.getHeight()), size.getHeight(),
                     background, offset) {}

CAutoAnimation::CAutoAnimation(const Rect& size, CValueListener* valueListener, std::int32_t controlTag,
                               std::int32_t frames, std::int32_t height, CImage* background, Point offset)
    : CControl(size, valueListener, controlTag, background), imageOffset(offset), frameCount(frames),
      frameHeight(height), stripHeight(saturate32(std::int64_t(frames) * height)) {}

CAutoAnimation::~CAutoAnimation() = default;

bool CAutoAnimation::isOfKind(const char* name) {
    return name != nullptr && (std::strcmp(name, "CAutoAnimation") == 0 || CControl::isOfKind(name));
}

void CAutoAnimation::paint(CPaintContext* context) {
    if (animationRunning && context != nullptr && backgroundImage != nullptr)
        drawBackground(*context, *backgroundImage, bounds,
                       {imageOffset.h, saturate32(std::int64_t(imageOffset.v) + truncToInt32(value))});
    // A stopped animation has nothing to show, and nothing waits to be shown.
    setNeedsRedraw(false);
}

void CAutoAnimation::onMouseDown(CPaintContext* context, Point, std::int32_t buttons) {
    if (!acceptClick(context, buttons)) return;
    TrackingHold hold(this);
    value = 0.0f;
    if (!animationRunning) {
        startAnimation();
        // Marks the control dirty even when the value was already 0, so the first frame is drawn.
        setNeedsRedraw(true);
        if (listener != nullptr) listener->controlChanged(context, this);
    } else {
        // The first frame is painted while the animation is still running, since a stopped
        // animation draws nothing.
        paint(context);
        stopAnimation();
    }
}

// Computed in 64 bits so the subtraction cannot overflow; 6 frames of 50 pixels give 250.
std::int64_t CAutoAnimation::lastFrameTop() const { return std::int64_t(stripHeight) - frameHeight; }

void CAutoAnimation::startAnimation() { animationRunning = true; }

void CAutoAnimation::stopAnimation() { animationRunning = false; }

// From 250 with 50-pixel frames, the next value of 300 passes 250 and wraps to 0; a NaN value
// wraps to 0 too.
void CAutoAnimation::nextFrame() {
    value += float(frameHeight);
    // Past the last frame's top: back to the first.
    if (!(value <= float(lastFrameTop()))) value = 0.0f;
}

// From 0 the value goes to -50 and wraps to 250. An empty strip, whose last frame top is negative,
// wraps to 0.
void CAutoAnimation::previousFrame() {
    value -= float(frameHeight);
    // Before the first frame: the last frame's top.
    if (!(value >= 0.0f)) value = float(std::max<std::int64_t>(lastFrameTop(), 0));
}

}  // namespace orbitone
