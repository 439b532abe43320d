/*
 * A two-state button that flips its value on the press and shows the upper or the lower half of
 * its background image for that value.
 */
#include "on_off_button.h"

#include <cmath>
#include <cstring>

#include "image.h"
#include "paint_context.h"

namespace orbitone {

COnOffButton::COnOffButton(const Rect& size, CValueListener* valueListener, std::int32_t controlTag,
                           CImage* background)
    : CControl(size, valueListener, controlTag, background) {}

COnOffButton::~COnOffButton() = default;

bool COnOffButton::isOfKind(const char* name) {
    return name != nullptr && (std::strcmp(name, "COnOffButton") == 0 || CControl::isOfKind(name));
}

void COnOffButton::paint(CPaintContext* context) {
    if (context != nullptr && backgroundImage != nullptr) {
        // The lower half starts at half the image's height, rounded down.
        const Point source{0, value == 0.0f ? 0 : backgroundImage->getPixelHeight() / 2};
        drawBackground(*context, *backgroundImage, bounds, source);
    }
    setNeedsRedraw(false);
}

void COnOffButton::flipValue() {
    // std::trunc keeps NaN and the infinities, which compare as not 0.
    value = std::trunc(value) != 0.0f ? 0.0f : 1.0f;
}

void COnOffButton::onMouseDown(CPaintContext* context, Point, std::int32_t buttons) {
    if (!acceptClick(context, buttons)) return;
    TrackingHold hold(this);
    flipValue();
    // Lets the editor repaint and the host run before the listener hears of the flip. Without a
    // listener the flip goes unreported and no gesture is sent.
    pumpIdle();
    if (listener != nullptr) {
        beginGesture();
        listener->controlChanged(context, this);
        endGesture();
    }
}

}  // namespace orbitone
