/*
 * Draws a level meter that moves its shown level toward the control's value, jumping up at once
 * and falling by the decay step per paint. paint splits the drawing area at a boundary set by the
 * shown level rounded to whole LED steps, draws the unlit image on one side and the lit image on
 * the other, and copies from the back buffer when one is used. The back buffer is made on each add
 * to a container, dropped when no container holds the meter any more, and made lazily in paint if
 * missing. litRect and unlitRect are in buffer coordinates with a buffer and in frame coordinates
 * without one, so resetRects must follow every buffer change.
 */
#include "vu_meter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "back_buffer.h"
#include "frame.h"
#include "image.h"
#include "paint_context.h"
#include "truncation.h"

namespace orbitone {
namespace {

// Puts the corners in order: {10, 20, 5, 8} becomes {5, 8, 10, 20}.
Rect ordered(const Rect& r) {
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

void retained(CImage* image) {
    if (image != nullptr) image->retain();
}

}  // namespace

CVuMeter::CVuMeter(const Rect& size, CImage* on, CImage* off, std::int32_t leds, std::int32_t style)
    : CControl(size, nullptr, 0, nullptr), onImage(on), offImage(off), ledCount(leds), meterStyle(style) {
    retained(onImage);
    retained(offImage);
    // Frame coordinates until a container gives the meter a buffer.
    litRect = unlitRect = ordered(size);
}

CVuMeter::~CVuMeter() {
    dropBackBuffer();
    if (onImage != nullptr) onImage->release();
    if (offImage != nullptr) offImage->release();
}

bool CVuMeter::isOfKind(const char* name) {
    return name != nullptr && (std::strcmp(name, "CVuMeter") == 0 || CControl::isOfKind(name));
}

// Goes straight to CView, bypassing CControl::setNeedsRedraw.
void CVuMeter::setNeedsRedraw(bool needed) { CView::setNeedsRedraw(needed); }

void CVuMeter::setDecayStep(float step) { decayStep = step; }

void CVuMeter::dropBackBuffer() {
    if (backBuffer == nullptr) return;
    backBuffer->release();
    backBuffer = nullptr;
}

void CVuMeter::resetRects() {
    // With a buffer, the rectangles start at the buffer's origin; without one, at the control's
    // place in the frame.
    if (backBuffer != nullptr)
        litRect = unlitRect = {0, 0, bounds.getWidth(), bounds.getHeight()};
    else
        litRect = unlitRect = ordered(bounds);
}

bool CVuMeter::onAddedTo(CView* parentView) {
    dropBackBuffer();
    // Any old buffer is dropped first, so the new one has the current size and position.
    if (useBackBuffer) backBuffer = new CBackBuffer(owningFrame, bounds.getWidth(), bounds.getHeight(), colorBlack, framePosition());
    resetRects();
    return CControl::onAddedTo(parentView);
}

bool CVuMeter::onRemovedFrom(CView* parentView) {
    // The base runs first so that containersHolding already excludes this parent.
    const bool answer = CControl::onRemovedFrom(parentView);
    // Still held by another container (as a frame's exclusive view is): still drawn.
    if (containersHolding() == 0) dropBackBuffer();
    return answer;
}

// Example: last drawn 0.8, decay 0.1, value 0.5 gives 0.7; value 0.9 gives 0.9. A NaN last value
// makes shown NaN, which fails the comparison and takes the level.
float CVuMeter::nextShownLevel() {
    clampValue();
    // A value that is not a number shows as the range's bottom.
    const float level = std::isnan(value) ? minValue : value;
    float shown = lastDrawnValue - decayStep;
    if (!(shown >= level)) shown = level;  // a rise, or no number to fall from
    if (shown > maxValue) shown = maxValue;
    return shown;
}

void CVuMeter::paint(CPaintContext* context) {
    // Nothing can be drawn, so the value counts as drawn at once and no decay is left pending.
    if (onImage == nullptr || context == nullptr) {
        lastDrawnValue = value;
        setNeedsRedraw(false);
        return;
    }
    const float shown = nextShownLevel();
    // A value that is no number counts as drawn once the level has come down to the bottom.
    lastDrawnValue = std::isnan(value) && shown == minValue ? value : shown;
    // Into the buffer (made now if there is none), else straight into the context.
    if (useBackBuffer && backBuffer == nullptr) {
        backBuffer = new CBackBuffer(owningFrame, bounds.getWidth(), bounds.getHeight(), colorBlack, framePosition());
        resetRects();
    }
    CPaintContext& target = backBuffer != nullptr ? *backBuffer : *context;
    const Rect whole = backBuffer != nullptr ? Rect{0, 0, bounds.getWidth(), bounds.getHeight()} : ordered(bounds);
    const double leds = ledCount > 0 ? double(ledCount) : 1.0;
    if (meterStyle & meterHorizontal) {
        // Lit LEDs, rounded to nearest: shown 0.46 with 10 LEDs gives 4.6 + 0.5, truncated to 5;
        // with a 200-pixel wide lit image the split is 5/10 * 200 = 100, then clamped into the
        // area's width.
        const std::int32_t k = truncToInt32(double(shown) * leds + 0.5);
        const std::int32_t split = std::clamp(truncToInt32(k / leds * onImage->getPixelWidth()), 0,
                                              std::max(whole.getWidth(), 0));
        // Only these two edges move; the other edges keep what resetRects gave them.
        litRect.right = unlitRect.left = whole.left + split;
        // The unlit image is read from the split onward so its pixels line up with their place in
        // the meter.
        if (offImage != nullptr) drawBackground(target, *offImage, unlitRect, {split, 0});
        drawBackground(target, *onImage, litRect, {0, 0});
    } else {
        // Here k counts the dark LEDs from the top: max 1, shown 0.25, 10 LEDs gives 7.5 + 0.5,
        // truncated to 8; a 100-pixel tall lit image then splits at 80.
        const std::int32_t k = truncToInt32((double(maxValue) - shown) * leds + 0.5);
        const std::int32_t split = std::clamp(truncToInt32(k / leds * onImage->getPixelHeight()), 0,
                                              std::max(whole.getHeight(), 0));
        unlitRect.bottom = litRect.top = whole.top + split;
        if (offImage != nullptr) drawBackground(target, *offImage, unlitRect, {0, 0});
        // The lit image is read from the split down, matching litRect's offset.
        drawBackground(target, *onImage, litRect, {0, split});
    }
    // The whole buffer goes to the control's place in the frame.
    if (backBuffer != nullptr) backBuffer->copyRectTo(*context, bounds, {0, 0});
    setNeedsRedraw(false);
}

}  // namespace orbitone
