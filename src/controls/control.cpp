/*
 * Implements what the controls share: the value with its range, reset value and wheel step, and
 * redraw tracking against the last drawn value. It also sends gesture notices to the owning frame,
 * filters clicks, times double clicks and steps the value by wheel and arrow keys. Background
 * images are drawn keyed or plain. The frame is reached only through liveFrame, which hands it out
 * while containerCount shows the control sits in at least one container. Once the control is
 * removed everywhere, gestures, idling and tracking stop.
 */
#include "control.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "editor_base.h"
#include "frame.h"
#include "image.h"
#include "paint_context.h"
#include "windowing.h"

namespace orbitone {
namespace {

// Values count as the same when they compare equal, and two NaNs count as the same too:
// a NaN value that was drawn needs no second drawing.
bool sameValue(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Clamps the platform's double-click time into [kMinimumDoubleClickDelay, INT32_MAX], so it fits
// the signed field and is never shorter than the minimum.
std::int32_t doubleClickDelayOfPlatform() {
    const std::uint32_t platformDelay = platform::doubleClickTime();
    if (platformDelay < std::uint32_t(kMinimumDoubleClickDelay)) return kMinimumDoubleClickDelay;
    if (platformDelay > std::uint32_t(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(platformDelay);
}

}  // namespace

std::int32_t CValueListener::modifierClicked(CPaintContext*, CControl*, std::int32_t) { return 0; }

CControl::CControl(const Rect& size, CValueListener* valueListener, std::int32_t controlTag,
                   CImage* background)
    : CView(size), listener(valueListener), tag(controlTag),
      doubleClickDelay(doubleClickDelayOfPlatform()) {
    // Opaque by default, so drawBackground uses the plain drawImage unless the control is later
    // made transparent.
    setTransparent(false);
    setMouseActive(true);
    setBackgroundImage(background);
}

CControl::~CControl() = default;

// ---------------------------------------------------------------------------------
// Redraw tracking

bool CControl::needsRedraw() { return !sameValue(value, lastDrawnValue) || CView::needsRedraw(); }

// Forcing a redraw stores a lastDrawnValue that differs from the value (-1, or 0 when the value is
// -1), so needsRedraw reports a change; a NaN value stores -1, which sameValue also treats as
// different. Clearing stores the value itself.
void CControl::setNeedsRedraw(bool needed) {
    CView::setNeedsRedraw(needed);
    if (needed)
        lastDrawnValue = value == -1.0f ? 0.0f : -1.0f;
    else
        lastDrawnValue = value;
}

bool CControl::isOfKind(const char* name) {
    return name != nullptr && (std::strcmp(name, "CControl") == 0 || CView::isOfKind(name));
}

bool CControl::onRemovedFrom(CView* parentView) {
    // The count stops at zero, so an unmatched removal cannot wrap it.
    if (containerCount > 0) --containerCount;
    return CView::onRemovedFrom(parentView);
}

bool CControl::onAddedTo(CView* parentView) {
    // Counting containers keeps a control that was added to several live until it has been removed
    // from all of them.
    ++containerCount;
    return CView::onAddedTo(parentView);
}

// ---------------------------------------------------------------------------------
// Value and settings

void CControl::pumpIdle() {
    if (CFrame* frame = liveFrame()) frame->idleHost();
}

void CControl::setValue(float v) { value = v; }
float CControl::getValue() { return value; }
void CControl::setMin(float v) { minValue = v; }
float CControl::getMin() { return minValue; }
void CControl::setMax(float v) { maxValue = v; }
float CControl::getMax() { return maxValue; }
void CControl::setLastDrawnValue(float v) { lastDrawnValue = v; }
float CControl::getLastDrawnValue() { return lastDrawnValue; }
void CControl::setResetValue(float v) { resetValue = v; }
float CControl::getResetValue() { return resetValue; }
void CControl::setTag(std::int32_t t) { tag = t; }

void CControl::beginGesture() {
    if (CFrame* frame = liveFrame()) frame->notifyEditBegin(tag);
}

void CControl::endGesture() {
    if (CFrame* frame = liveFrame()) frame->notifyEditEnd(tag);
}

void CControl::setImageOrigin(Point origin) { imageOrigin = origin; }

void CControl::alignBackgroundOffset() { imageOrigin = {bounds.left, bounds.top}; }

void CControl::setWheelStep(float v) { wheelStep = v; }
float CControl::getWheelStep() { return wheelStep; }

// A NaN value fails both comparisons and stays NaN.
void CControl::clampValue() {
    if (value > maxValue)
        value = maxValue;
    else if (value < minValue)
        value = minValue;
}

// Only the exact kDefaultClickButtons combination resets the value, and the listener hears of it
// only if needsRedraw sees a change.
bool CControl::handleDefaultClick(CPaintContext* context, std::int32_t buttons) {
    if (buttons != kDefaultClickButtons) return false;
    beginGesture();
    value = getResetValue();
    if (needsRedraw() && listener != nullptr) listener->controlChanged(context, this);
    endGesture();
    return true;
}

bool CControl::detectDoubleClick() {
    CFrame* frame = liveFrame();
    // Without a frame or an editor, any pending first click is dropped, so a later click starts a
    // new pair.
    if (frame == nullptr || frame->getOwningEditor() == nullptr) {
        awaitingSecondClick = false;
        return false;
    }
    // Elapsed time in unsigned arithmetic: right across the tick count's wrap-around.
    const std::uint32_t now = frame->getMilliseconds();
    const std::uint32_t elapsed = now - std::uint32_t(lastClickTicks);
    // For example, a first click at 4294967000 and a second at 200 after the wrap give an elapsed
    // time of 496; with a 500 ms delay, that counts as a double click.
    if (awaitingSecondClick && elapsed < std::uint32_t(doubleClickDelay)) {
        // A match uses up both clicks, so a third click starts a new pair.
        lastClickTicks = 0;
        awaitingSecondClick = false;
        return true;
    }
    lastClickTicks = std::int32_t(now);
    awaitingSecondClick = true;
    return false;
}

// ---------------------------------------------------------------------------------
// Shared by the controls

bool CControl::acceptClick(CPaintContext* context, std::int32_t& buttons) {
    if (!isMouseActive()) return false;
    // kPollButtonState asks for the live buttons; the polled state is written back through the
    // reference, and the callers' tracking loops compare against it.
    if (buttons == kPollButtonState) buttons = context != nullptr ? context->getButtonState() : 0;
    if ((buttons & buttonLeft) == 0) return false;
    // A press with a modifier goes to the listener first, and a nonzero answer means the listener
    // took the click.
    if (listener != nullptr && (buttons & kModifierMask) != 0 &&
        listener->modifierClicked(context, this, buttons) != 0)
        return false;
    return true;
}

void CControl::reportChange(CPaintContext* context) {
    // When nothing changed or there is no listener, no gesture is opened either.
    if (!needsRedraw() || listener == nullptr) return;
    beginGesture();
    listener->controlChanged(context, this);
    endGesture();
}

void CControl::reportChangeInGesture(CPaintContext* context) {
    if (needsRedraw() && listener != nullptr) listener->controlChanged(context, this);
}

bool CControl::turnByWheel(CPaintContext* context, float distance) {
    if (!isMouseActive()) return false;
    const std::int32_t buttons = context != nullptr ? context->getButtonState() : 0;
    float delta = distance * wheelStep;
    if (buttons & modShift) delta *= kFineStepFactor;
    value += delta;
    clampValue();
    reportChange(context);
    return true;
}

std::int32_t CControl::stepByKey(const EditorKeyRecord& key) {
    float direction = 0.0f;
    switch (key.virtualKey) {
        case kVirtualKeyLeft:
        case kVirtualKeyDown: direction = -1.0f; break;
        case kVirtualKeyUp:
        case kVirtualKeyRight: direction = 1.0f; break;
        // Keys other than the four arrows return -1 and leave the value alone; the arrows return
        // 1.
        default: return -1;
    }
    float delta = direction * wheelStep;
    if (key.modifiers & kKeyModifierShift) delta *= kFineStepFactor;
    value += delta;
    clampValue();
    // There is no paint context here, so the listener receives nullptr.
    reportChange(nullptr);
    return 1;
}

CFrame* CControl::liveFrame() const { return containerCount > 0 ? owningFrame : nullptr; }

bool CControl::mayKeepTracking() const {
    CFrame* frame = liveFrame();
    // Tracking continues only while the frame is live, its window is open and the platform still
    // reports the handle as a window.
    return frame != nullptr && frame->isWindowOpen() && platform::isWindow(frame->getWindow());
}

void CControl::drawBackground(CPaintContext& context, CImage& image, const Rect& dest, Point source) {
    // Transparent controls take the keyed draw; opaque ones take the plain drawImage.
    if (isTransparent())
        image.drawImageKeyed(context, dest, source);
    else
        image.drawImage(context, dest, source);
}

}  // namespace orbitone
