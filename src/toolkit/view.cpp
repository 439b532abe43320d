/*
 * Supplies the base view's default behaviour: event handlers that ignore their input, redraw and
 * mouse flags kept as plain fields, and coordinate helpers that climb the parent chain. The upward
 * walk continues only through parents that answer kMsgCheckIfViewContainer with 1, and
 * getMousePosition and toFramePoint stop at the first parent that does not. Repaints also travel
 * upwards: to the parent when there is one, otherwise to the owning frame. refresh does nothing
 * when no redraw is pending and clears the mark afterwards.
 */
#include "view.h"

#include <cstring>

#include "frame.h"
#include "image.h"
#include "paint_context.h"
#include "windowing.h"

namespace orbitone {

CView::CView(const Rect& size) : bounds(size), mouseArea(size) {}

CView::~CView() {
    // The reference dropped here is the one setBackgroundImage took, or the one a subclass
    // constructor took when it stored the image directly.
    if (backgroundImage != nullptr) backgroundImage->release();
}

// Clearing the mark stops refresh, and a container's needsRedraw, from reporting this view as
// pending.
void CView::paint(CPaintContext*) { setNeedsRedraw(false); }

void CView::paintRect(CPaintContext* context, const Rect&) { paint(context); }

bool CView::intersectsRect(const Rect& rect) { return bounds.overlaps(rect); }

void CView::onMouseDown(CPaintContext*, Point, std::int32_t) {}

std::int32_t CView::onMessage(CView*, const char*) { return 0; }

void CView::setBackgroundImage(CImage* image) {
    // Take the new reference first, so setting the image already held keeps it alive.
    if (image != nullptr) image->retain();
    if (backgroundImage != nullptr) backgroundImage->release();
    backgroundImage = image;
}

CImage* CView::getBackgroundImage() { return backgroundImage; }

// -1 is the "not handled" answer that a container's key loop checks before it tries the next
// child.
std::int32_t CView::onKeyPress(EditorKeyRecord&) { return -1; }

std::int32_t CView::onKeyRelease(EditorKeyRecord&) { return -1; }

bool CView::onWheelTurn(CPaintContext*, Point, float) { return false; }

bool CView::onDropItems(CPaintContext*, CDropPayload*, Point) { return false; }

void CView::onDragEntering(CPaintContext*, CDropPayload*, Point) {}

void CView::onDragLeaving(CPaintContext*, CDropPayload*, Point) {}

void CView::onDragMoving(CPaintContext*, CDropPayload*, Point) {}

void CView::onFocusLost(CPaintContext*) {}

void CView::onFocusGained(CPaintContext*) {}

bool CView::needsRedraw() { return redrawNeeded; }

void CView::setNeedsRedraw(bool needed) { redrawNeeded = needed; }

void CView::setMouseActive(bool active) { mouseActive = active; }

bool CView::isMouseActive() { return mouseActive; }

void CView::setMouseArea(const Rect& area) { mouseArea = area; }

// Copies into the caller's rect and returns that same reference, so the result can be passed
// straight into liesWithin or a clip.
Rect& CView::getMouseArea(Rect& area) {
    area = mouseArea;
    return area;
}

// The buttons argument is ignored, so any button state gives the same answer.
bool CView::containsMousePoint(Point where, std::int32_t) { return where.liesWithin(mouseArea); }

void CView::setTransparent(bool isTransparent) { transparent = isTransparent; }

bool CView::isTransparent() { return transparent; }

// mouseArea keeps its old value, so a view that moves still takes clicks in its old place until
// setMouseArea is called.
void CView::setBounds(const Rect& size) {
    bounds = size;
    setNeedsRedraw(true);
}

Rect& CView::getBounds(Rect& size) {
    size = bounds;
    return size;
}

void CView::setParent(CView* newParent) { parent = newParent; }

void CView::setOwningFrame(CFrame* frame) { owningFrame = frame; }

FrameEditor* CView::getOwningEditor() {
    return owningFrame != nullptr ? owningFrame->getOwningEditor() : nullptr;
}

bool CView::onRemovedFrom(CView*) { return true; }

bool CView::onAddedTo(CView*) { return true; }

bool CView::parentIsContainer() {
    // Only an exact 1 counts. A null parent, or a parent answering any other value, ends the
    // coordinate walk at this view.
    return parent != nullptr && parent->onMessage(this, kMsgCheckIfViewContainer) == 1;
}

void CView::getMousePosition(CPaintContext* context, Point& point) {
    if (context == nullptr) return;
    if (parentIsContainer()) {
        // The parent answers in its own parent's coordinates; seen from here its origin
        // is where the window's would be.
        const Point savedOrigin = context->windowOrigin;
        const Point savedOffset = context->offset;
        Rect parentBounds;
        parent->getBounds(parentBounds);
        context->windowOrigin.h += parentBounds.left;
        context->windowOrigin.v += parentBounds.top;
        context->offset.h += parentBounds.left;
        context->offset.v += parentBounds.top;
        parent->getMousePosition(context, point);
        // Both fields are put back, so the caller sees the context unchanged. Without this, each
        // container above would leave its offset added.
        context->windowOrigin = savedOrigin;
        context->offset = savedOffset;
        return;
    }
    // At the top of the container chain, the context reports the cursor against its current
    // windowOrigin.
    context->getMouseInContext(point);
}

Point CView::framePosition() {
    Point p;
    toFramePoint(p);
    return p;
}

// Example: a view at (5,7) inside a container at (100,40). The point (0,0) becomes (5,7), then
// (105,47) after the container adds its left and top. The walk ends after the first ancestor whose
// parent is not a container has added its bounds.
void CView::toFramePoint(Point& point) {
    point.h += bounds.left;
    point.v += bounds.top;
    if (parentIsContainer()) parent->toFramePoint(point);
}

void CView::repaintRect(CPaintContext* context, const Rect& rect) {
    if (parent != nullptr)
        parent->repaintRect(context, rect);
    else if (owningFrame != nullptr)
        owningFrame->paintRect(context, rect);
}

// The name is compared by content, so any equal string matches; a null name gives false.
bool CView::isOfKind(const char* name) { return name != nullptr && std::strcmp(name, "CView") == 0; }

// With a context, the bounds (in the parent's coordinates) go up through repaintRect. Without one,
// the frame paints this view directly. The mark is cleared either way, even when neither path ran.
void CView::refresh(CPaintContext* context) {
    if (!needsRedraw()) return;
    if (context != nullptr)
        repaintRect(context, bounds);
    else if (owningFrame != nullptr)
        owningFrame->paintNow(this);
    setNeedsRedraw(false);
}

}  // namespace orbitone
