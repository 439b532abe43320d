/*
 * Maps a knob's value to a handle angle and back, draws the handle, and runs the mouse drag.
 * recomputeAngleCoefficients keeps value = valueAtZeroAngle + valuePerRadian x angle.
 * pointForValue inverts that map to place the handle, and valueForPoint applies it to the
 * pointer's angle, splitting the gap between the sweep's ends at its middle. onMouseDown loops
 * until the left button goes up, moving the value by the linear or the circular rule and reporting
 * each visible change inside one gesture.
 */
#include "knob.h"

#include <cmath>
#include <cstring>

#include "editor_base.h"
#include "frame.h"
#include "image.h"
#include "paint_context.h"
#include "truncation.h"

namespace orbitone {
namespace {

// Half the image's width plus 2.5, truncated: a 9-pixel-wide handle gets an inset of 7.
std::int32_t insetForHandle(const CImage& image) {
    return truncToInt32(double(image.getPixelWidth()) * 0.5 + 2.5);
}

// Into [0, 2 pi). For angles within one turn of the range this is one addition or
// subtraction of 2 pi.
double wrapAngle(double angle) {
    const double turn = double(kTwoPi);
    angle = std::fmod(angle, turn);
    if (angle < 0) angle += turn;
    return angle;
}

}  // namespace

CKnob::CKnob(const Rect& size, CValueListener* valueListener, std::int32_t controlTag, CImage* background,
             CImage* handle, Point offset)
    : CControl(size, valueListener, controlTag, background), imageOffset(offset) {
    if (handle != nullptr) {
        handle->retain();
        handleImage = handle;
        inset = insetForHandle(*handle);
    }
    // Half the width also serves as the vertical centre in pointForValue.
    radius = float(double(std::int64_t(size.right) - size.left) * 0.5);
    setSweepStart(kDefaultSweepStart);
    setSweepAngle(kDefaultSweepAngle);
}

CKnob::~CKnob() {
    if (handleImage != nullptr) handleImage->release();
}

bool CKnob::isOfKind(const char* name) {
    return name != nullptr && (std::strcmp(name, "CKnob") == 0 || CControl::isOfKind(name));
}

// ---------------------------------------------------------------------------------
// Angles

void CKnob::recomputeAngleCoefficients() {
    // With the default sweep and a 0-to-1 range, valuePerRadian = 1 / -4.712 = -0.212 and
    // valueAtZeroAngle = 0.212 x 3.927 = 0.833. So sweepStart maps to 0 and sweepStart +
    // sweepAngle maps to 1.
    valuePerRadian = (maxValue - minValue) / sweepAngle;
    valueAtZeroAngle = minValue - valuePerRadian * sweepStart;
    halfDeadAngle = (kTwoPi - std::fabs(sweepAngle)) * 0.5f;
}

void CKnob::setSweepStart(float angle) {
    sweepStart = angle;
    recomputeAngleCoefficients();
    setNeedsRedraw(true);
}

float CKnob::getSweepStart() { return sweepStart; }

void CKnob::setSweepAngle(float angle) {
    sweepAngle = angle;
    recomputeAngleCoefficients();
    setNeedsRedraw(true);
}

float CKnob::getSweepAngle() { return sweepAngle; }

void CKnob::pointForValue(Point& point) {
    // With those defaults, 0.5 gives (0.5 - 0.833) / -0.212 = pi / 2, the top of the knob.
    double angle = (double(value) - valueAtZeroAngle) / valuePerRadian;
    // A NaN or infinite value, or a range or sweep of zero, gives no angle.
    if (!std::isfinite(angle)) angle = sweepStart;
    // The vertical term is subtracted because rows grow downward; adding 0.5 before truncating
    // rounds to the nearest pixel.
    const double r = double(radius) - inset;
    point.h = truncToInt32(radius + std::cos(angle) * r + 0.5);
    point.v = truncToInt32(radius - std::sin(angle) * r + 0.5);
}

float CKnob::valueForPoint(Point& point) {
    const double a = wrapAngle(std::atan2(double(radius) - point.v, double(point.h) - radius));
    double result;
    if (sweepAngle < 0) {
        // Clockwise: d is measured counter-clockwise from the maximum's position.
        const double d = wrapAngle(a - sweepStart - sweepAngle);
        // A point more than half the gap past the minimum is nearer the maximum. With the
        // defaults, a pointer at the top gives d = 3 pi / 4 and a value of 1 - 0.212 x 2.356 =
        // 0.5. A pointer just right of the bottom gives d just over 7 pi / 4 and the maximum.
        if (d > double(halfDeadAngle) - sweepAngle)
            return maxValue;
        if (d > -double(sweepAngle)) return minValue;
        result = double(maxValue) + double(valuePerRadian) * d;
    } else {
        const double d = wrapAngle(a - sweepStart);
        if (d > double(sweepAngle) + halfDeadAngle) return minValue;
        if (d > double(sweepAngle)) return maxValue;
        result = double(minValue) + double(valuePerRadian) * d;
    }
    // A sweep of zero has no value per radian.
    return std::isnan(result) ? minValue : float(result);
}

// ---------------------------------------------------------------------------------
// Settings

void CKnob::setInset(std::int32_t pixels) { inset = pixels; }

void CKnob::setHandleShadowColor(Color color) {
    handleShadowColor = color;
    setNeedsRedraw(true);
}

void CKnob::setHandleColor(Color color) {
    handleColor = color;
    setNeedsRedraw(true);
}

void CKnob::setHandleImage(CImage* image) {
    // The new reference first: the image held may be the one given.
    if (image != nullptr) image->retain();
    if (handleImage != nullptr) handleImage->release();
    handleImage = image;
    if (image != nullptr) inset = insetForHandle(*image);
}

void CKnob::setFineFactor(float factor) { fineFactor = factor; }

float CKnob::getFineFactor() { return fineFactor; }

// ---------------------------------------------------------------------------------
// Drawing

void CKnob::paint(CPaintContext* context) {
    if (context != nullptr) {
        if (backgroundImage != nullptr) drawBackground(*context, *backgroundImage, bounds, imageOffset);
        paintHandle(context);
    }
    // The value is recorded as drawn even without a context, so the knob stops counting as dirty.
    setNeedsRedraw(false);
}

void CKnob::paintHandle(CPaintContext* context) {
    if (context == nullptr) return;
    Point p;
    pointForValue(p);
    if (handleImage != nullptr) {
        const std::int32_t w = handleImage->getPixelWidth();
        const std::int32_t h = handleImage->getPixelHeight();
        const std::int32_t left = bounds.left + p.h - w / 2;
        const std::int32_t top = bounds.top + p.v - h / 2;
        handleImage->drawImageKeyed(*context, {left, top, left + w, top + h}, {0, 0});
        return;
    }
    // The centre is the integer half of the size; both lines run from the handle's point toward
    // it.
    const Point centre{truncToInt32(double((std::int64_t(bounds.right) - bounds.left) / 2)),
                       truncToInt32(double((std::int64_t(bounds.bottom) - bounds.top) / 2))};
    // The shadow one pixel left of the handle line, the line one pixel above.
    context->setStrokeColor(handleShadowColor);
    context->movePenTo({bounds.left + p.h - 1, bounds.top + p.v});
    context->drawLineTo({bounds.left + centre.h - 1, bounds.top + centre.v});
    context->setStrokeColor(handleColor);
    context->movePenTo({bounds.left + p.h, bounds.top + p.v - 1});
    context->drawLineTo({bounds.left + centre.h, bounds.top + centre.v - 1});
}

// ---------------------------------------------------------------------------------
// Mouse, wheel, keys

float CKnob::linearStep(float range, std::int32_t buttons) const {
    // With the default fine factor of 1.5, shift spreads the range over 300 pixels. A 0-to-1 range
    // then moves 1/300 per pixel instead of 1/200.
    float pixels = (buttons & modShift) ? fineFactor * kLinearDragPixels : kLinearDragPixels;
    // A fine factor of zero, below zero or not a number would stop or reverse the drag.
    if (!(pixels > 0.0f) || !std::isfinite(pixels)) pixels = kLinearDragPixels;
    return range / pixels;
}

void CKnob::onMouseDown(CPaintContext* context, Point where, std::int32_t buttons) {
    // 1., 2.
    if (!acceptClick(context, buttons)) return;
    // A reset click ends here, before any gesture starts.
    if (handleDefaultClick(context, buttons)) return;
    TrackingHold hold(this);
    // 3., 4.
    const float range = maxValue - minValue;
    const float halfRange = range * 0.5f;
    float entryValue = value;
    CFrame* frame = liveFrame();
    const std::int32_t mode = frame != nullptr ? frame->getKnobDragMode() : 0;
    // The drag is linear when exactly one of these holds: the frame's mode is linear, or Alt is
    // held.
    const bool linear = (mode == kKnobDragModeLinear) != ((buttons & modAlt) != 0);
    float step = linearStep(range, buttons);
    const Point anchor = where;
    float previous = 0.0f;
    if (!linear) {
        Point local{where.h - bounds.left, where.v - bounds.top};
        previous = valueForPoint(local);
    }
    // 5.
    Point lastPoint{-1, -1};
    std::int32_t lastButtons = buttons;
    beginGesture();
    // Taking the key focus lets the arrow keys reach onKeyPress after the drag.
    if (frame != nullptr) frame->setKeyFocusView(this);
    // 6.
    do {
        buttons = context != nullptr ? context->getButtonState() : 0;
        if (where != lastPoint) {
            lastPoint = where;
            if (linear) {
                // Right and up both raise the value: 10 pixels right and 5 up give a delta of 15,
                // which is +0.075 at 1/200 per pixel.
                const float delta = float(std::int64_t(where.h) - anchor.h - (std::int64_t(where.v) - anchor.v));
                if (buttons != lastButtons) {
                    // Shift pressed or let go: the value stays where it is and the rest of
                    // the drag moves at the new speed.
                    lastButtons = buttons;
                    const float newStep = linearStep(range, buttons);
                    // Moving the base keeps the value where it is. At delta 100 and step 0.005 the
                    // value is entry + 0.5. With a new step of 1/300 the base gains 0.1667, and
                    // 0.1667 + 100/300 is still 0.5.
                    entryValue += (step - newStep) * delta;
                    step = newStep;
                }
                value = entryValue + delta * step;
                clampValue();
            } else {
                Point local{where.h - bounds.left, where.v - bounds.top};
                const float v = valueForPoint(local);
                // Suppose previous is 0.95 and the pointer jumps across the gap to 0.02. The two
                // differ by more than half the range, so the value stays at the maximum. previous
                // is not updated until the pointer returns within half a range of it.
                value = v;
                // A jump across the gap leaves the knob at the end it was near.
                if (previous - v > halfRange)
                    value = maxValue;
                else if (v - previous > halfRange)
                    value = minValue;
                else
                    previous = v;
            }
            reportChangeInGesture(context);
        }
        // Without a context the buttons read as 0, so the loop ends after this pass.
        if (context != nullptr) getMousePosition(context, where);
        pumpIdle();
    } while ((buttons & buttonLeft) != 0 && mayKeepTracking());
    // 7.
    endGesture();
}

bool CKnob::onWheelTurn(CPaintContext* context, Point, float distance) { return turnByWheel(context, distance); }

std::int32_t CKnob::onKeyPress(EditorKeyRecord& key) { return stepByKey(key); }

}  // namespace orbitone
