/*
 * Implements the position switches and the rocker switch. CPositionSwitch holds the drag loop and
 * the painting. Each subclass supplies positionAt to map the pointer to a band index. The base
 * turns that index into position / (positionCount - 1), clamps it to [0, 1] and reports it inside
 * one gesture; paint maps the value back to a frame through shownPosition. The derived
 * constructors either compute frame and position counts from the image size or take them as given.
 * CRockerSwitch splits its bounds into two halves, reports -1 or +1 while a half is held, and
 * always ends at 0 and notifies the listener.
 */
#include "switches.h"

#include <cstring>

#include "image.h"
#include "paint_context.h"
#include "truncation.h"

namespace orbitone {
namespace {

// How many frames of `step` pixels `length` holds; none for a step that is not positive.
std::int32_t framesIn(std::int32_t length, std::int32_t step) { return step > 0 ? length / step : 0; }

// A missing image counts as size 0, so the constructors that derive counts from the image get no
// frames and no positions.
std::int32_t imageHeight(const CImage* image) { return image != nullptr ? image->getPixelHeight() : 0; }
std::int32_t imageWidth(const CImage* image) { return image != nullptr ? image->getPixelWidth() : 0; }

}  // namespace

// ---------------------------------------------------------------------------------
// The position switches

CPositionSwitch::CPositionSwitch(const Rect& size, CValueListener* valueListener, std::int32_t controlTag,
                                 CImage* background, Point offset, std::int32_t frames, std::int32_t step,
                                 std::int32_t positions)
    : CControl(size, valueListener, controlTag, background), imageOffset(offset), frameCount(frames),
      frameStep(step), positionCount(positions) {
    resetValue = 0.0f;
}

CPositionSwitch::~CPositionSwitch() = default;

std::int32_t CPositionSwitch::shownPosition() const {
    if (positionCount < 2) return 0;
    // Rounds to the nearest position: with 3 positions, value 0.6 gives 1.2 + 0.5 = 1.7, so 1;
    // value 0.75 gives 2.0, so 2.
    return truncToInt32(double(positionCount - 1) * double(value) + 0.5);
}

void CPositionSwitch::paint(CPaintContext* context) {
    // The x offset is always 0, so `imageOffset` plays no part. The y offset is position times
    // frame step, saturated in 64 bits: position 2 with step 30 gives 60.
    if (context != nullptr && backgroundImage != nullptr)
        drawBackground(*context, *backgroundImage, bounds,
                       {0, saturate32(std::int64_t(shownPosition()) * frameStep)});
    setNeedsRedraw(false);
}

void CPositionSwitch::onMouseDown(CPaintContext* context, Point where, std::int32_t buttons) {
    if (!acceptClick(context, buttons)) return;
    if (handleDefaultClick(context, buttons)) return;
    TrackingHold hold(this);
    beginGesture();
    for (;;) {
        // A switch of fewer than two positions has only the one.
        value = positionCount < 2 ? 0.0f : float(positionAt(where)) / float(positionCount - 1);
        // positionAt can fall outside the positions (a pointer past either edge), so the value is
        // clamped: with 4 positions, an index of 4 gives 4/3, which becomes 1.
        if (value > 1.0f)
            value = 1.0f;
        else if (value < 0.0f)
            value = 0.0f;
        reportChangeInGesture(context);
        getMousePosition(context, where);
        pumpIdle();
        // Tracking ends when there is no context, when tracking may not continue, or when the
        // button state differs in any bit from the press.
        if (context == nullptr || !mayKeepTracking() || context->getButtonState() != buttons) break;
    }
    endGesture();
}

// The step is the switch's height, and the frames and positions are the whole steps in the image's
// height: an image 120 high on a switch 30 high gives 4 of each.
CVerticalSwitch::CVerticalSwitch(const Rect& size, CValueListener* valueListener, std::int32_t controlTag,
                                 CImage* background, Point offset)
    : CPositionSwitch(size, valueListener, controlTag, background, offset,
                      framesIn(imageHeight(background), size.getHeight()), size.getHeight(),
                      framesIn(imageHeight(background), size.getHeight())) {}

CVerticalSwitch::CVerticalSwitch(const Rect& size, CValueListener* valueListener, std::int32_t controlTag,
                                 std::int32_t frames, std::int32_t frameHeight, std::int32_t positions,
                                 CImage* background, Point offset)
    : CPositionSwitch(size, valueListener, controlTag, background, offset, frames, frameHeight, positions) {}

CVerticalSwitch::~CVerticalSwitch() = default;

bool CVerticalSwitch::isOfKind(const char* name) {
    return name != nullptr && (std::strcmp(name, "CVerticalSwitch") == 0 || CControl::isOfKind(name));
}

std::int32_t CVerticalSwitch::positionAt(Point where) {
    const double y = double(where.v) - bounds.top;
    // The bands are frameStep / positionCount pixels high: with step 30 and 3 positions, y = 25
    // gives 2.5, converted by truncToInt32 to 2.
    return truncToInt32(y * (1.0 / (double(frameStep) / double(positionCount))));
}

CHorizontalSwitch::CHorizontalSwitch(const Rect& size, CValueListener* valueListener, std::int32_t controlTag,
                                     CImage* background, Point offset)
    : CPositionSwitch(size, valueListener, controlTag, background, offset,
                      framesIn(imageWidth(background), size.getWidth()), size.getWidth(),
                      framesIn(imageWidth(background), size.getWidth())) {}

CHorizontalSwitch::CHorizontalSwitch(const Rect& size, CValueListener* valueListener, std::int32_t controlTag,
                                     std::int32_t frames, std::int32_t frameSize, std::int32_t positions,
                                     CImage* background, Point offset)
    : CPositionSwitch(size, valueListener, controlTag, background, offset, frames, frameSize, positions) {}

CHorizontalSwitch::~CHorizontalSwitch() = default;

bool CHorizontalSwitch::isOfKind(const char* name) {
    return name != nullptr && (std::strcmp(name, "CHorizontalSwitch") == 0 || CControl::isOfKind(name));
}

std::int32_t CHorizontalSwitch::positionAt(Point where) {
    const double x = double(where.h) - bounds.left;
    // The bands divide the image's width, not the switch's: an image 90 wide with 3 positions
    // gives bands of 30, so x = 65 gives about 2.17, converted to 2.
    return truncToInt32(x * positionCount / double(imageWidth(backgroundImage)));
}

// ---------------------------------------------------------------------------------
// CRockerSwitch

CRockerSwitch::CRockerSwitch(const Rect& size, CValueListener* valueListener, std::int32_t controlTag,
                             CImage* background, Point offset, std::int32_t style)
    : CRockerSwitch(size, valueListener, controlTag, size.getWidth(), background, offset, style) {}

// The other constructor passes the width here, which suits a square rocker.
CRockerSwitch::CRockerSwitch(const Rect& size, CValueListener* valueListener, std::int32_t controlTag,
                             std::int32_t height, CImage* background, Point offset, std::int32_t style)
    : CControl(size, valueListener, controlTag, background), imageOffset(offset), frameHeight(height),
      rockerStyle(style) {}

CRockerSwitch::~CRockerSwitch() = default;

bool CRockerSwitch::isOfKind(const char* name) {
    return name != nullptr && (std::strcmp(name, "CRockerSwitch") == 0 || CControl::isOfKind(name));
}

void CRockerSwitch::paint(CPaintContext* context) {
    if (context != nullptr && backgroundImage != nullptr) {
        Point source = imageOffset;
        // With frame height 20 and an image offset of 5, the value 1 reads from y 45, the value 0
        // from y 25, and -1 from y 5.
        if (value == 1.0f)
            source.v = saturate32(std::int64_t(source.v) + 2 * std::int64_t(frameHeight));
        else if (value == 0.0f)
            source.v = saturate32(std::int64_t(source.v) + frameHeight);
        drawBackground(*context, *backgroundImage, bounds, source);
    }
    setNeedsRedraw(false);
}

void CRockerSwitch::onMouseDown(CPaintContext* context, Point where, std::int32_t buttons) {
    if (!acceptClick(context, buttons)) return;
    TrackingHold hold(this);
    const float entryValue = value;
    const Rect& r = bounds;
    // The half sizes are computed in 64 bits and saturated. With left 10 and right 41 the half is
    // 15, so the first half spans 10 to 25 and the second spans 25 to 41.
    const std::int32_t halfWidth = saturate32((std::int64_t(r.right) - r.left) / 2);
    const std::int32_t halfHeight = saturate32((std::int64_t(r.bottom) - r.top) / 2);
    Rect first, second;
    if (rockerStyle & rockerHorizontal) {
        first = {r.left, r.top, saturate32(std::int64_t(r.left) + halfWidth), r.bottom};
        second = {first.right, r.top, r.right, r.bottom};
    } else {
        first = {r.left, r.top, r.right, saturate32(std::int64_t(r.top) + halfHeight)};
        second = {r.left, first.bottom, r.right, r.bottom};
    }
    beginGesture();
    for (;;) {
        // The first half is tested first, so their shared edge counts as -1. Outside both halves
        // the value returns to what it was at the press.
        value = where.liesWithin(first) ? -1.0f : where.liesWithin(second) ? 1.0f : entryValue;
        reportChangeInGesture(context);
        getMousePosition(context, where);
        pumpIdle();
        // Unlike the position switches, only the release of every button ends tracking; a change
        // of modifiers does not.
        if (context == nullptr || !mayKeepTracking() ||
            (context->getButtonState() & (buttonLeft | buttonMiddle | buttonRight)) == 0)
            break;
    }
    // The reset to 0 is told to the listener directly, before the gesture ends, so the release is
    // always reported.
    value = 0.0f;
    if (listener != nullptr) listener->controlChanged(context, this);
    endGesture();
}

bool CRockerSwitch::onWheelTurn(CPaintContext* context, Point, float distance) {
    // An inactive rocker leaves the wheel turn unhandled.
    if (!isMouseActive()) return false;
    // A positive distance presses the first half; a zero or negative one presses the second.
    value = distance > 0.0f ? -1.0f : 1.0f;
    beginGesture();
    reportChangeInGesture(context);
    value = 0.0f;
    if (listener != nullptr) listener->controlChanged(context, this);
    endGesture();
    return true;
}

}  // namespace orbitone
