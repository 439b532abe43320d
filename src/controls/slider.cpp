/*
 * Implements a slider whose handle image is placed along a travel in proportion to the value. The
 * constructors size the handle and the control in takeHandle, then work out the travel and,
 * through setHandleOffset, the handle's limits. handleRect turns the value into the handle's
 * rectangle for paint and onMouseDown, and valueForPointer turns a pointer position back into a
 * value. A back buffer is made in onAddedTo and dropped once no container holds the slider; paint
 * composes the background and the handle there and then copies the result out. The drag in
 * onMouseDown polls the button state until the left button goes up, between beginGesture and
 * endGesture.
 */
#include "slider.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "back_buffer.h"
#include "frame.h"
#include "image.h"
#include "paint_context.h"
#include "truncation.h"

namespace orbitone {

// ---------------------------------------------------------------------------------
// Life

CSlider::CSlider(const Rect& size, CValueListener* valueListener, std::int32_t controlTag,
                 std::int32_t minimumPosition, std::int32_t maximumPosition, CImage* handle, CImage* background,
                 Point offset, std::int32_t style)
    : CControl(size, valueListener, controlTag, background), imageOffset(offset), sliderStyle(style) {
    // takeHandle must run first: it sets handleWidth and handleHeight, which the travel and
    // setHandleOffset use.
    takeHandle(handle);
    // minimumPosition is made relative to the control's leading edge, with the difference taken in
    // 64 bits before saturate32; for example, size.left 100 and minimumPosition 110 give minPos
    // 10.
    minPos = saturate32(std::int64_t(minimumPosition) - (isHorizontal() ? size.left : size.top));
    // The travel is the distance between the two leading-edge positions: 110 and 190 give 80.
    handleTravel = saturate32(std::int64_t(maximumPosition) - minimumPosition);
    // A zero offset puts handleMinPos at minPos and handleMaxPos at minPos + travel + handle size.
    setHandleOffset({0, 0});
}

CSlider::CSlider(const Rect& size, CValueListener* valueListener, std::int32_t controlTag, Point offsetOfHandle,
                 std::int32_t travelLength, CImage* handle, CImage* background, Point offset, std::int32_t style)
    : CControl(size, valueListener, controlTag, background), imageOffset(offset), sliderStyle(style) {
    takeHandle(handle);
    minPos = 0;
    // travelLength includes the handle, so its length along the axis is taken off: length 100 with
    // a handle 20 wide gives a travel of 80.
    handleTravel = saturate32(std::int64_t(travelLength) - (isHorizontal() ? handleWidth : handleHeight));
    setHandleOffset(offsetOfHandle);
}

// A null handle keeps the 1 x 1 default size.
void CSlider::takeHandle(CImage* handle) {
    if (handle != nullptr) {
        // This reference is the one the destructor and setHandleImage release.
        handle->retain();
        handleImage = handle;
        handleWidth = handle->getPixelWidth();
        handleHeight = handle->getPixelHeight();
    }
    controlWidth = saturate32(std::int64_t(bounds.right) - bounds.left);
    controlHeight = saturate32(std::int64_t(bounds.bottom) - bounds.top);
    fineDivisor = kDefaultFineDivisor;
}

CSlider::~CSlider() {
    // The back buffer's reference goes first, then the handle's.
    dropBackBuffer();
    if (handleImage != nullptr) handleImage->release();
}

bool CSlider::isOfKind(const char* name) {
    return name != nullptr && (std::strcmp(name, "CSlider") == 0 || CControl::isOfKind(name));
}

void CSlider::dropBackBuffer() {
    if (backBuffer == nullptr) return;
    backBuffer->release();
    backBuffer = nullptr;
}

bool CSlider::onAddedTo(CView* parentView) {
    dropBackBuffer();
    // The old buffer is released before a new one of the control's size is made, so adding the
    // slider again does not leave an extra reference.
    backBuffer = new CBackBuffer(owningFrame, controlWidth, controlHeight, colorBlack, framePosition());
    return CControl::onAddedTo(parentView);
}

bool CSlider::onRemovedFrom(CView* parentView) {
    // The base runs first so that containersHolding already counts this removal.
    const bool answer = CControl::onRemovedFrom(parentView);
    // Still held by another container (as a frame's exclusive view is): still drawn.
    if (containersHolding() == 0) dropBackBuffer();
    return answer;
}

// ---------------------------------------------------------------------------------
// Settings

void CSlider::setHandleTransparent(bool flag) { drawHandleTransparent = flag; }

void CSlider::setClickJumps(bool flag) { clickJumps = flag; }

bool CSlider::getClickJumps() { return clickJumps; }

void CSlider::setHandleOffset(Point offset) {
    handleOffset = offset;
    // The travel's start on the slider's axis is the offset plus minPos; with minPos 0, offset.h
    // 5, a travel of 80 and a handle 20 wide, handleMinPos is 5 and handleMaxPos is 105.
    const std::int64_t start = std::int64_t(isHorizontal() ? handleOffset.h : handleOffset.v) + minPos;
    handleMinPos = saturate32(start);
    handleMaxPos = saturate32(start + handleTravel + (isHorizontal() ? handleWidth : handleHeight));
}

void CSlider::setHandleImage(CImage* image) {
    // The new reference first: the image held may be the one given.
    if (image != nullptr) image->retain();
    // A null image releases the held one and leaves the handle's size unchanged.
    if (handleImage != nullptr) handleImage->release();
    handleImage = image;
    if (image != nullptr) {
        handleWidth = image->getPixelWidth();
        handleHeight = image->getPixelHeight();
    }
}

CImage* CSlider::getHandleImage() { return handleImage; }

// Any value is stored; onMouseDown uses 1 in place of a divisor that is not a positive finite
// number.
void CSlider::setFineDivisor(float divisor) { fineDivisor = divisor; }

float CSlider::getFineDivisor() { return fineDivisor; }

// ---------------------------------------------------------------------------------
// Drawing

double CSlider::travelFraction() const {
    // With sliderMinLeft or sliderMinTop a value of 0 is at the start; otherwise the fraction is
    // inverted, so 0.25 is placed at 0.75 of the travel.
    return (sliderStyle & (sliderMinLeft | sliderMinTop)) ? double(value) : 1.0 - double(value);
}

Rect CSlider::handleRect(bool limited) const {
    // A NaN value has no place on the travel: the handle stays at its start.
    const std::int64_t along = truncToInt32(double(handleTravel) * travelFraction());
    Rect h;
    if (isHorizontal()) {
        std::int64_t left = along + handleOffset.h;
        // With limits the rectangle is clipped, not moved: with offset.h 5, the handle spans 25 to
        // 45, and an edge past handleMinPos or handleMaxPos is cut to that limit, which can make
        // the handle narrower.
        if (limited) left = std::max<std::int64_t>(left, handleMinPos);
        std::int64_t right = left + handleWidth;
        if (limited) right = std::min<std::int64_t>(right, handleMaxPos);
        h = {saturate32(left), handleOffset.v, saturate32(right), saturate32(std::int64_t(handleOffset.v) + handleHeight)};
    } else {
        std::int64_t top = along + handleOffset.v;
        if (limited) top = std::max<std::int64_t>(top, handleMinPos);
        std::int64_t bottom = top + handleHeight;
        if (limited) bottom = std::min<std::int64_t>(bottom, handleMaxPos);
        h = {handleOffset.h, saturate32(top), saturate32(std::int64_t(handleOffset.h) + handleWidth), saturate32(bottom)};
    }
    return h;
}

void CSlider::paint(CPaintContext* context) {
    // Without a context nothing is drawn, but the redraw mark is still cleared.
    if (context == nullptr) {
        setNeedsRedraw(false);
        return;
    }
    // 1., 2. Into the back buffer over the parent's pixels, when transparent.
    CPaintContext& target = backBuffer != nullptr ? *backBuffer : *context;
    // For a transparent slider the parent's pixels under the bounds are copied into the buffer
    // first, so the background and handle are composed over them.
    if (backBuffer != nullptr && isTransparent()) backBuffer->copyRectFrom(*context, bounds, 0, 0);
    // 3., 4.
    Rect r{0, 0, controlWidth, controlHeight};
    // Drawing straight into the context needs frame coordinates, so the local rectangles are
    // shifted by the bounds' top-left.
    if (backBuffer == nullptr) r.offsetBy(bounds.left, bounds.top);
    if (backgroundImage != nullptr) drawBackground(target, *backgroundImage, r, imageOffset);
    // 5.-7.
    Rect h = handleRect(true);
    if (backBuffer == nullptr) h.offsetBy(bounds.left, bounds.top);
    if (handleImage != nullptr) {
        if (drawHandleTransparent)
            handleImage->drawImageKeyed(target, h, {0, 0});
        else
            handleImage->drawImage(target, h, {0, 0});
    }
    // 8., 9.
    if (backBuffer != nullptr) backBuffer->copyRectTo(*context, bounds, {0, 0});
    setNeedsRedraw(false);
}

// ---------------------------------------------------------------------------------
// Mouse, wheel, keys

float CSlider::valueForPointer(Point where, std::int32_t grab) const {
    // The pointer's distance from the grab point becomes a fraction of the travel: grab 105,
    // pointer 145 and a travel of 80 give 0.5; results outside 0 to 1 are left to clampValue.
    const double p = double(isHorizontal() ? where.h : where.v) - grab;
    double v;
    if (handleTravel != 0)
        v = p / handleTravel;
    else  // no travel: the pointer is either past the start or not
        v = p > 0 ? 1.0 : 0.0;
    // The inverted styles mirror the fraction, so 0.25 becomes 0.75.
    if (sliderStyle & (sliderMinRight | sliderMinBottom)) v = 1.0 - v;
    return float(v);
}

void CSlider::onMouseDown(CPaintContext* context, Point where, std::int32_t buttons) {
    // 1.
    if (!isMouseActive()) return;
    // kPollButtonState asks for the live button state; with no context the buttons count as none
    // and the click ends at the left-button check.
    if (buttons == kPollButtonState) buttons = context != nullptr ? context->getButtonState() : 0;
    // A click with a modifier is offered to the listener first; a nonzero answer consumes it.
    if (listener != nullptr && (buttons & kModifierMask) != 0 &&
        listener->modifierClicked(context, this, buttons) != 0)
        return;
    // When handleDefaultClick returns true, the click is handled and no drag starts.
    if (handleDefaultClick(context, buttons)) return;
    if ((buttons & buttonLeft) == 0) return;
    // 2., 3.
    const bool horizontal = isHorizontal();
    // The travel's start in the coordinates of size; minPos is not added here.
    const std::int64_t origin =
        horizontal ? std::int64_t(handleOffset.h) + bounds.left : std::int64_t(handleOffset.v) + bounds.top;
    std::int64_t grab;
    if (clickJumps) {
        // With click jumps the handle's middle follows the pointer: bounds.left 100, offset.h 5
        // and a handle 20 wide give grab 114, so a pointer at 154 yields 40/80 = 0.5.
        grab = origin + (horizontal ? handleWidth / 2 : handleHeight / 2) - 1;
    } else {
        // The handle where it is drawn, without the limits, in the coordinates of size.
        const Rect local = handleRect(false);
        const std::int64_t left = std::int64_t(local.left) + bounds.left, right = std::int64_t(local.right) + bounds.left;
        const std::int64_t top = std::int64_t(local.top) + bounds.top, bottom = std::int64_t(local.bottom) + bounds.top;
        // The edges count as inside; a press off the handle starts no drag.
        if (where.h < left || where.h > right || where.v < top || where.v > bottom) return;
        // The pointer keeps its place on the handle, so the handle does not jump when the drag
        // starts.
        grab = origin + (horizontal ? where.h - left : where.v - top);
    }
    const std::int32_t grabPoint = saturate32(grab);
    // The hold lives until this method returns.
    TrackingHold hold(this);
    // 4.
    float anchorValue = value;
    std::int32_t anchorButtons = buttons;
    // A fine divisor that is not a positive number would stop or reverse the drag.
    const float divisor = fineDivisor > 0.0f && std::isfinite(fineDivisor) ? fineDivisor : 1.0f;
    beginGesture();
    // The slider takes the key focus only when liveFrame returns a frame.
    if (CFrame* frame = liveFrame()) frame->setKeyFocusView(this);
    // 5.
    buttons = context != nullptr ? context->getButtonState() : 0;
    while ((buttons & buttonLeft) != 0) {
        const bool shift = (buttons & modShift) != 0;
        // Without shift the anchor follows the value at every step, so fine mode starts from where
        // the handle is; a change of buttons while shift is held re-anchors. For example, anchor
        // 0.5, pointer value 0.7 and divisor 10 give 0.52.
        if (buttons != anchorButtons && shift) {
            anchorValue = value;
            anchorButtons = buttons;
        } else if (!shift) {
            anchorValue = value;
        }
        value = valueForPointer(where, grabPoint);
        if (shift) value = anchorValue + (value - anchorValue) / divisor;
        // The value is clamped before it is reported, so the listener only sees values in range.
        clampValue();
        reportChangeInGesture(context);
        if (context != nullptr) getMousePosition(context, where);
        pumpIdle();
        // When mayKeepTracking returns false, the loop stops even with the button still down.
        if (!mayKeepTracking()) break;
        buttons = context->getButtonState();
    }
    // 6.
    endGesture();
}

bool CSlider::onWheelTurn(CPaintContext* context, Point, float distance) { return turnByWheel(context, distance); }

std::int32_t CSlider::onKeyPress(EditorKeyRecord& key) { return stepByKey(key); }

// ---------------------------------------------------------------------------------
// The two orientations

CSliderVertical::CSliderVertical(const Rect& size, CValueListener* valueListener, std::int32_t controlTag,
                                 std::int32_t minimumPosition, std::int32_t maximumPosition, CImage* handle,
                                 CImage* background, Point offset, std::int32_t style)
    : CSlider(size, valueListener, controlTag, minimumPosition, maximumPosition, handle, background, offset,
              style | sliderVertical) {}

// Each orientation's constructors add their own orientation bit to the caller's style and pass
// everything else on unchanged.
CSliderVertical::CSliderVertical(const Rect& size, CValueListener* valueListener, std::int32_t controlTag,
                                 Point offsetOfHandle, std::int32_t travelLength, CImage* handle, CImage* background,
                                 Point offset, std::int32_t style)
    : CSlider(size, valueListener, controlTag, offsetOfHandle, travelLength, handle, background, offset,
              style | sliderVertical) {}

CSliderVertical::~CSliderVertical() = default;

CSliderHorizontal::CSliderHorizontal(const Rect& size, CValueListener* valueListener, std::int32_t controlTag,
                                     std::int32_t minimumPosition, std::int32_t maximumPosition, CImage* handle,
                                     CImage* background, Point offset, std::int32_t style)
    : CSlider(size, valueListener, controlTag, minimumPosition, maximumPosition, handle, background, offset,
              style | sliderHorizontal) {}

CSliderHorizontal::CSliderHorizontal(const Rect& size, CValueListener* valueListener, std::int32_t controlTag,
                                     Point offsetOfHandle, std::int32_t travelLength, CImage* handle,
                                     CImage* background, Point offset, std::int32_t style)
    : CSlider(size, valueListener, controlTag, offsetOfHandle, travelLength, handle, background, offset,
              style | sliderHorizontal) {}

CSliderHorizontal::~CSliderHorizontal() = default;

}  // namespace orbitone
