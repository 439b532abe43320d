/*
 * Implements two image-frame buttons that share one tracking pattern. acceptClick filters the
 * press, and a TrackingHold together with beginGesture and endGesture brackets the whole
 * interaction. Inside, a loop sets the value by whether the pointer lies within the bounds,
 * reports it, reads the pointer again and lets the host idle. It stops when the buttons change or
 * the window is gone. paint picks the frame by whether the clamped value is zero.
 */
#include "buttons.h"

#include <cstring>

#include "image.h"
#include "paint_context.h"

namespace orbitone {
namespace {

// The pressed state of a button whose value was `entry` at the press.
float flipped(float entry) { return entry == 0.0f ? 1.0f : 0.0f; }

}  // namespace

// ---------------------------------------------------------------------------------
// CKickButton

CKickButton::CKickButton(const Rect& size, CValueListener* valueListener, std::int32_t controlTag,
                         CImage* background, Point offset)
    : CKickButton(size, valueListener, controlTag, size.getHeight(), background, offset) {}

// The other constructor delegates here, passing the button's own height as the frame height.
CKickButton::CKickButton(const Rect& size, CValueListener* valueListener, std::int32_t controlTag,
                         std::int32_t height, CImage* background, Point offset)
    : CControl(size, valueListener, controlTag, background), imageOffset(offset), frameHeight(height) {}

CKickButton::~CKickButton() = default;

bool CKickButton::isOfKind(const char* name) {
    return name != nullptr && (std::strcmp(name, "CKickButton") == 0 || CControl::isOfKind(name));
}

void CKickButton::paint(CPaintContext* context) {
    clampValue();
    if (context != nullptr && backgroundImage != nullptr) {
        Point source = imageOffset;
        // For example, with imageOffset (0, 20) and frameHeight 16, a value of 0 draws from (0,
        // 20) and any other value from (0, 36).
        if (value != 0.0f) source.v += frameHeight;
        drawBackground(*context, *backgroundImage, bounds, source);
    }
    setNeedsRedraw(false);
}

void CKickButton::onMouseDown(CPaintContext* context, Point where, std::int32_t buttons) {
    if (!acceptClick(context, buttons)) return;
    TrackingHold hold(this);
    // The value at the press is the reference: over the button the value is its flip, off it the
    // value returns to this, so sliding off mid-press undoes the press.
    const float entryValue = value;
    beginGesture();
    std::int32_t now = context != nullptr ? context->getButtonState() : 0;
    // Only the left button with nothing else held starts tracking; left with a modifier, or a
    // state already released, takes the one-shot branch.
    if (now == buttonLeft) {
        do {
            value = where.liesWithin(bounds) ? flipped(entryValue) : entryValue;
            // The gesture is already open, so this only tells the listener, and only when
            // needsRedraw sees a change.
            reportChangeInGesture(context);
            getMousePosition(context, where);
            pumpIdle();
            // Leaving here when the frame is no longer live or its window has closed stops the
            // loop from polling a window that is gone.
            if (!mayKeepTracking()) break;
            now = context->getButtonState();
        } while (now == buttonLeft);
    } else {
        // A modifier still held (or the button already up): one kick without tracking.
        value = flipped(value);
        if (listener != nullptr) listener->controlChanged(context, this);
    }
    // The release: always told, pressed or not.
    value = 0.0f;
    if (listener != nullptr) listener->controlChanged(context, this);
    endGesture();
}

// ---------------------------------------------------------------------------------
// CMovieButton

CMovieButton::CMovieButton(const Rect& size, CValueListener* valueListener, std::int32_t controlTag,
                           CImage* background, Point offset)
    : CMovieButton(size, valueListener, controlTag, size.getHeight(), background, offset) {}

CMovieButton::CMovieButton(const Rect& size, CValueListener* valueListener, std::int32_t controlTag,
                           std::int32_t height, CImage* background, Point offset)
    : CControl(size, valueListener, controlTag, background), imageOffset(offset), frameHeight(height) {}

CMovieButton::~CMovieButton() = default;

bool CMovieButton::isOfKind(const char* name) {
    return name != nullptr && (std::strcmp(name, "CMovieButton") == 0 || CControl::isOfKind(name));
}

void CMovieButton::paint(CPaintContext* context) {
    clampValue();
    if (context != nullptr && backgroundImage != nullptr)
        drawBackground(*context, *backgroundImage, bounds, {0, value == 0.0f ? 0 : frameHeight});
    setNeedsRedraw(false);
}

void CMovieButton::onMouseDown(CPaintContext* context, Point where, std::int32_t buttons) {
    if (!acceptClick(context, buttons)) return;
    TrackingHold hold(this);
    const float entryValue = value;
    beginGesture();
    std::int32_t now = context != nullptr ? context->getButtonState() : 0;
    // Any of the three buttons still down starts tracking. The loop then runs only while the state
    // equals `buttons` as acceptClick left it, so pressing or releasing a modifier or another
    // button ends it too.
    if ((now & (buttonLeft | buttonMiddle | buttonRight)) != 0) {
        do {
            value = where.liesWithin(bounds) ? flipped(entryValue) : entryValue;
            reportChangeInGesture(context);
            getMousePosition(context, where);
            pumpIdle();
            if (!mayKeepTracking()) break;
            now = context->getButtonState();
        } while (now == buttons);
    } else {
        // Released before the press was handled: a whole click.
        value = flipped(value);
        if (listener != nullptr) listener->controlChanged(context, this);
    }
    // There is no reset after the loop: the value keeps what the last pass set, so letting go over
    // the button leaves it flipped.
    endGesture();
}

}  // namespace orbitone
