/*
 * Paints the knob as one frame of a vertical film strip. The constructors fix how many frames the
 * strip holds and how tall each is. filmStripOffset turns the value into the top of the chosen
 * frame, and paint draws the background from that point at the strip's left edge.
 */
#include "anim_knob.h"

#include <cmath>
#include <cstring>

#include "image.h"
#include "paint_context.h"
#include "truncation.h"

namespace orbitone {

CAnimKnob::CAnimKnob(const Rect& size, CValueListener* valueListener, std::int32_t controlTag, std::int32_t frames,
                     std::int32_t height, CImage* background, Point offset)
    : CKnob(size, valueListener, controlTag, background, nullptr, offset), frameCount(frames), frameHeight(height) {
    inset = 0;
}

// The height is subtracted in 64 bits so that bottom minus top cannot overflow before it is
// narrowed; frameCount stays 0 when there is no strip.
CAnimKnob::CAnimKnob(const Rect& size, CValueListener* valueListener, std::int32_t controlTag, CImage* background,
                     Point offset)
    : CKnob(size, valueListener, controlTag, background, nullptr, offset), frameHeight(truncToInt32(double(std::int64_t(size.bottom) - size.top))) {
    inset = 0;
    // A control without height has no frames to count.
    if (background != nullptr && frameHeight > 0) frameCount = background->getPixelHeight() / frameHeight;
}

CAnimKnob::~CAnimKnob() = default;

bool CAnimKnob::isOfKind(const char* name) {
    return name != nullptr && (std::strcmp(name, "CAnimKnob") == 0 || CKnob::isOfKind(name));
}

std::int32_t CAnimKnob::filmStripOffset() const {
    // With fewer than two frames, every value shows the top of the strip.
    if (frameCount < 2 || frameHeight <= 0) return 0;
    const std::int64_t span = std::int64_t(frameCount - 1) * frameHeight;
    if (!(value >= 0.0f)) return 0;  // negative or NaN
    if (value >= 1.0f) return truncToInt32(double(span));
    // For example, five frames of 30 pixels give a span of 120. A value of 0.6 gives y = 72, and
    // the integer division snaps that down to 60, the top of frame 2.
    const std::int64_t y = std::int64_t(double(value) * double(span));
    return truncToInt32(double(y / frameHeight * frameHeight));
}

void CAnimKnob::paint(CPaintContext* context) {
    if (context != nullptr && backgroundImage != nullptr)
        drawBackground(*context, *backgroundImage, bounds, {0, filmStripOffset()});
    setNeedsRedraw(false);
}

}  // namespace orbitone
