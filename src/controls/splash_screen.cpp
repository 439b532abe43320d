/*
 * Runs a splash control that toggles between hidden (value 0) and shown (value 1) on each accepted
 * click. Showing asks the frame to make this control its exclusive view. Only if the frame agrees
 * does it save the small area and swap its bounds and mouse area to the display rectangle. Hiding
 * goes through restoreSize and gives up the exclusive view only if this control still holds it.
 * `sizeSwapped` is the shared state that keeps the swap and the restore paired. hideSplash takes
 * the hide path without telling the listener.
 */
#include "splash_screen.h"

#include <cstring>

#include "frame.h"
#include "image.h"
#include "paint_context.h"

namespace orbitone {

CSplashScreen::CSplashScreen(const Rect& size, CValueListener* valueListener, std::int32_t controlTag,
                             CImage* background, const Rect& display, Point offset)
    : CControl(size, valueListener, controlTag, background), displayRect(display), imageOffset(offset) {}

CSplashScreen::~CSplashScreen() = default;

bool CSplashScreen::isOfKind(const char* name) {
    return name != nullptr && (std::strcmp(name, "CSplashScreen") == 0 || CControl::isOfKind(name));
}

bool CSplashScreen::containsMousePoint(Point where, std::int32_t buttons) {
    // The mouse area, not the bounds, is tested: while shown it is the display rectangle, so the
    // click that hides the splash may land anywhere in the large area.
    return where.liesWithin(mouseArea) && (buttons & buttonLeft) != 0;
}

void CSplashScreen::paint(CPaintContext* context) {
    // The image is drawn into the display rectangle, not into the bounds, starting at
    // `imageOffset` of the background.
    if (context != nullptr && value != 0.0f && backgroundImage != nullptr)
        drawBackground(*context, *backgroundImage, displayRect, imageOffset);
    setNeedsRedraw(false);
}

void CSplashScreen::restoreSize() {
    // Without this guard, a hide that never swapped would copy a `savedSize` that was never
    // recorded over the bounds.
    if (!sizeSwapped) return;
    bounds = savedSize;
    mouseArea = savedSize;
    sizeSwapped = false;
}

void CSplashScreen::onMouseDown(CPaintContext* context, Point, std::int32_t buttons) {
    if (!acceptClick(context, buttons)) return;
    TrackingHold hold(this);
    // Any nonzero value counts as shown, so this always flips between exactly 0 and 1.
    value = value == 0.0f ? 1.0f : 0.0f;
    CFrame* frame = liveFrame();
    if (value != 0.0f) {
        // Show: only as the frame's exclusive view.
        if (frame != nullptr && frame->setExclusiveView(this)) {
            // A show while already swapped must not record the display rectangle as the small
            // area.
            if (!sizeSwapped) savedSize = bounds;
            bounds = displayRect;
            mouseArea = displayRect;
            sizeSwapped = true;
            // The listener hears of a show only when it succeeded; a refused show keeps the value
            // at 1 and the small area.
            if (listener != nullptr) listener->controlChanged(context, this);
        }
        setNeedsRedraw(true);
        return;
    }
    // Hide.
    restoreSize();
    if (listener != nullptr) listener->controlChanged(context, this);
    if (frame != nullptr) {
        frame->setNeedsRedraw(true);
        // Another view's exclusive place is not this splash's to end.
        if (frame->getExclusiveView() == this) frame->setExclusiveView(nullptr);
    }
}

void CSplashScreen::hideSplash() {
    setNeedsRedraw(true);
    restoreSize();
    value = 0.0f;
    CFrame* frame = liveFrame();
    if (frame != nullptr && frame->getExclusiveView() == this) {
        frame->setExclusiveView(nullptr);
        // Repaints the whole frame at once, since the area the display rectangle covered must be
        // drawn again.
        frame->paintNow(nullptr);
    }
}

}  // namespace orbitone
