/*
 * Implements the three panel controls declared in panel_views.h. The knob holds a back buffer only
 * while it sits in a container; each paint copies the slice of panel background under it into that
 * buffer, draws the current strip frame over it and copies the buffer to the screen once. The
 * group button flips its value, lets the frame run an idle pass, then wraps the listener's call in
 * an edit begin/end pair sent under its gesture index. The overlay copies its caption into a fixed
 * buffer and draws image and caption only while its value is non-zero.
 */
#include "panel_views.h"

#include <cstring>

#include "back_buffer.h"
#include "font_table.h"
#include "frame.h"
#include "image.h"
#include "paint_context.h"

namespace orbitone {

// ---------------------------------------------------------------------------------
// CBufferedAnimKnob

CBufferedAnimKnob::CBufferedAnimKnob(const Rect& size, CValueListener* valueListener,
                                     std::int32_t controlTag, std::int32_t frames,
                                     std::int32_t height, CImage* filmStrip, Point imageOffset,
                                     CImage* panel)
    : CAnimKnob(size, valueListener, controlTag, frames, height, filmStrip, imageOffset),
      panelImage(panel) {
    // The retain here is balanced by the release in the destructor, so the panel image outlives
    // every knob that draws from it.
    if (panelImage != nullptr) panelImage->retain();
    setTransparent(true);
}

CBufferedAnimKnob::~CBufferedAnimKnob() {
    if (panelImage != nullptr) panelImage->release();
    // A knob still in a container when it goes (which the container never lets happen)
    // would otherwise leave its buffer behind.
    deleteBuffer();
}

void CBufferedAnimKnob::deleteBuffer() {
    if (offscreen == nullptr) return;
    offscreen->release();
    offscreen = nullptr;
}

bool CBufferedAnimKnob::onAddedTo(CView* parentView) {
    CAnimKnob::onAddedTo(parentView);
    // Any earlier buffer is dropped first, so adding a knob a second time does not leak the
    // previous one.
    deleteBuffer();
    // The buffer matches the knob's size and is placed at its position in the frame.
    offscreen = new CBackBuffer(getOwningFrame(), bounds.getWidth(), bounds.getHeight(),
                                colorBlack, framePosition());
    return true;
}

bool CBufferedAnimKnob::onRemovedFrom(CView* parentView) {
    CAnimKnob::onRemovedFrom(parentView);
    deleteBuffer();
    return true;
}

void CBufferedAnimKnob::paint(CPaintContext* context) {
    // Returning here skips setNeedsRedraw(false), so a knob without a buffer stays dirty and is
    // tried again.
    if (offscreen == nullptr || context == nullptr) return;
    const Rect whole{0, 0, bounds.getWidth(), bounds.getHeight()};
    // The source offset is the knob's own top-left, so a knob at (19, 49) copies the panel pixels
    // starting at (19, 49).
    if (panelImage != nullptr)
        panelImage->drawImage(*offscreen, whole, {bounds.left, bounds.top});
    if (backgroundImage != nullptr) {
        const Point frame{0, filmStripOffset()};
        // The constructor sets the knob transparent, so the strip is drawn keyed and the panel
        // shows through the key colour.
        if (isTransparent())
            backgroundImage->drawImageKeyed(*offscreen, whole, frame);
        else
            backgroundImage->drawImage(*offscreen, whole, frame);
    }
    offscreen->copyRectTo(*context, bounds, {0, 0});
    setNeedsRedraw(false);
}

// ---------------------------------------------------------------------------------
// CGroupOnOffButton

CGroupOnOffButton::CGroupOnOffButton(const Rect& size, CValueListener* valueListener,
                                     std::int32_t controlTag, CImage* background,
                                     std::int32_t index)
    : COnOffButton(size, valueListener, controlTag, background), gestureIndex(index) {}

CGroupOnOffButton::~CGroupOnOffButton() = default;

// It answers true for whatever the base accepts except its own class name; a null name goes to the
// base unchanged.
bool CGroupOnOffButton::isOfKind(const char* name) {
    // The button answers as an on/off button; it has no name of its own.
    return COnOffButton::isOfKind(name) && (name == nullptr ||
                                            std::strcmp(name, "CGroupOnOffButton") != 0);
}

void CGroupOnOffButton::onMouseDown(CPaintContext* context, Point, std::int32_t buttons) {
    // A refused click changes nothing and reports nothing.
    if (!acceptClick(context, buttons)) return;
    TrackingHold hold(this);
    // The value flips before pumpIdle, so the idle pass already shows the new state.
    flipValue();
    pumpIdle();
    if (listener == nullptr) return;
    CFrame* frame = liveFrame();
    if (frame != nullptr) frame->notifyEditBegin(gestureIndex);
    listener->controlChanged(context, this);
    // The frame is fetched again after the listener returns, and edit end goes only to the frame
    // that got edit begin, while it is still the live one.
    if (frame != nullptr && liveFrame() == frame) frame->notifyEditEnd(gestureIndex);
}

// ---------------------------------------------------------------------------------
// CTextSplashScreen

CTextSplashScreen::CTextSplashScreen(const Rect& size, CValueListener* valueListener,
                                     std::int32_t controlTag, CImage* background,
                                     const Rect& display, Point imageOffset, Point offset,
                                     const char* text)
    : CSplashScreen(size, valueListener, controlTag, background, display, imageOffset),
      captionOffset(offset) {
    // A null text leaves the caption empty.
    caption[0] = '\0';
    if (text != nullptr) {
        std::strncpy(caption, text, kSplashCaptionCapacity - 1);
        // strncpy does not terminate a text it cuts short, so a 300-character text keeps its first
        // 255 characters and gets its terminator here.
        caption[kSplashCaptionCapacity - 1] = '\0';
    }
}

CTextSplashScreen::~CTextSplashScreen() = default;

void CTextSplashScreen::paint(CPaintContext* context) {
    // A value of 0 means hidden: neither image nor caption is drawn, but the redraw flag is still
    // cleared.
    if (context != nullptr && getValue() != 0.0f) {
        CSplashScreen::paint(context);
        Rect box;
        box.left = displayRect.left + captionOffset.h;
        box.top = displayRect.top + captionOffset.v;
        // The caption band is as wide as the control and 15 pixels high, starting at the caption
        // offset from the display rectangle's corner.
        box.right = box.left + bounds.getWidth();
        box.bottom = box.top + kSplashCaptionHeight;
        context->selectFont(kSplashCaptionFontId, 0, 0);
        context->setTextColor(captionColor);
        context->drawText(caption, box, false, alignCenter);
    }
    setNeedsRedraw(false);
}

}  // namespace orbitone
