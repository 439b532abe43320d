/*
 * Implements a view that holds an ordered list of child views, paints them over its own background
 * and routes input events to them. Children are retained by addChild and let go through letGo,
 * which also clears the drag target and tells the frame. The list order is the paint order, so hit
 * tests, mouse clicks and key dispatch walk the list from its end to reach the topmost child
 * first. Painting can go through an optional back buffer that is made on demand. beginPaint and
 * finishPaint bracket every paint: they shift the context into the container's coordinates (or
 * pick the buffer) and afterwards restore clip, origin and offset. Event handlers subtract the
 * container's top-left from points before passing them on, and ShiftedContext moves the context to
 * match.
 */
#include "view_container.h"

#include <algorithm>
#include <cstring>

#include "back_buffer.h"
#include "frame.h"
#include "image.h"
#include "paint_context.h"

namespace orbitone {

// Moves the context's windowOrigin and offset by a point for as long as the object lives, and puts
// both back when it is destroyed. An early return from an event handler therefore cannot leave the
// context shifted. With a null context it does nothing.
class CViewContainer::ShiftedContext {
public:
    ShiftedContext(CPaintContext* context, Point by) : context_(context) {
        if (context_ == nullptr) return;
        savedOrigin_ = context_->windowOrigin;
        savedOffset_ = context_->offset;
        context_->windowOrigin.h += by.h;
        context_->windowOrigin.v += by.v;
        context_->offset.h += by.h;
        context_->offset.v += by.v;
    }
    ~ShiftedContext() {
        if (context_ == nullptr) return;
        context_->windowOrigin = savedOrigin_;
        context_->offset = savedOffset_;
    }
    // Copying is deleted, so only one object restores the saved values.
    ShiftedContext(const ShiftedContext&) = delete;
    ShiftedContext& operator=(const ShiftedContext&) = delete;

private:
    CPaintContext* context_;
    Point savedOrigin_;
    Point savedOffset_;
};

namespace {

// Both helpers take the rect by value, so callers can clip or move a const rect without changing
// it.
Rect clipped(Rect r, const Rect& to) { return r.clipTo(to); }

Rect moved(Rect r, std::int32_t dx, std::int32_t dy) { return r.offsetBy(dx, dy); }

}  // namespace

// The image reference taken here is the one CView's destructor later releases. The frame is stored
// before any child is added, so addChild can pass it on.
CViewContainer::CViewContainer(const Rect& size, CFrame* frame, CImage* image) : CView(size) {
    owningFrame = frame;
    if (image != nullptr) {
        image->retain();
        backgroundImage = image;
    }
}

CViewContainer::~CViewContainer() {
    // true releases both the container's reference and the one handed over at creation; the back
    // buffer goes after the children.
    removeAllChildren(true);
    dropBackBuffer();
}

// ---------------------------------------------------------------------------------
// Children

void CViewContainer::addChildAt(CView* view, const Rect& area, bool active) {
    // Activity and mouse area are set before addChild, so they are already in place when onAddedTo
    // runs.
    if (view == nullptr) return;
    view->setMouseActive(active);
    view->setMouseArea(area);
    addChild(view);
}

void CViewContainer::addChild(CView* view) {
    if (view == nullptr) return;
    // Duplicates are not checked: adding the same view twice lists it twice and retains it twice.
    children.push_back(view);
    view->retain();
    // Frame and parent are set before onAddedTo, so a back-buffered child container can build its
    // buffer from the right frame and framePosition.
    view->setOwningFrame(owningFrame);
    view->setParent(this);
    view->onAddedTo(this);
    // The mark makes the container's needsRedraw report the new child at the next refresh.
    view->setNeedsRedraw(true);
}

// The caller has already checked the index. The hasChild tests keep a view that is listed more
// than once registered with the drag state and the frame until its last entry is gone.
void CViewContainer::letGo(std::size_t index, bool releaseIt) {
    CView* view = children[index];
    children.erase(children.begin() + std::ptrdiff_t(index));
    // A drag cannot stay over a view that is gone, nor can the key focus stay in it.
    if (view == dragOverChild && !hasChild(view)) dragOverChild = nullptr;
    if (owningFrame != nullptr && !hasChild(view)) owningFrame->viewLeaving(view);
    view->onRemovedFrom(this);
    // releaseIt drops the reference handed over by the creator. The final release drops the one
    // addChild took and may destroy the view, so nothing touches the view afterwards.
    if (releaseIt) view->release();
    view->release();
}

void CViewContainer::removeChild(CView* view, bool releaseIt) {
    const auto entry = std::find(children.begin(), children.end(), view);
    // A null view, or one not in the list, leaves everything untouched.
    if (view == nullptr || entry == children.end()) return;
    letGo(std::size_t(entry - children.begin()), releaseIt);
}

void CViewContainer::removeAllChildren(bool releaseThem) {
    // One at a time from the front: a child let go of may still change the list.
    while (!children.empty()) letGo(0, releaseThem);
}

bool CViewContainer::hasChild(CView* view) {
    return view != nullptr && std::find(children.begin(), children.end(), view) != children.end();
}

std::int32_t CViewContainer::getChildCount() { return std::int32_t(children.size()); }

CView* CViewContainer::getChildAt(std::int32_t index) {
    // Out-of-range indexes, including negative ones, give null.
    if (index < 0 || std::size_t(index) >= children.size()) return nullptr;
    return children[std::size_t(index)];
}

CView* CViewContainer::childAtPoint(Point where) {
    if (owningFrame == nullptr) return nullptr;
    // where is in the parent's coordinates and children's mouse areas are in this container's.
    // Example: a container at (100,40) maps (130,55) to (30,15).
    const Point local{where.h - bounds.left, where.v - bounds.top};
    // The walk starts at the last child, the one painted on top, so overlapping children resolve
    // to the visible one. Mouse activity is not checked here.
    for (std::size_t i = children.size(); i-- > 0;) {
        Rect area;
        if (local.liesWithin(children[i]->getMouseArea(area))) return children[i];
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------
// Settings

void CViewContainer::setBackgroundFill(Color color) { backgroundFill = color; }

Color CViewContainer::getBackgroundFill() { return backgroundFill; }

void CViewContainer::setBackgroundImageOffset(Point offset) { backgroundImageOffset = offset; }

Point CViewContainer::getBackgroundImageOffset() { return backgroundImageOffset; }

void CViewContainer::setRefreshMode(std::int32_t mode) { refreshMode = mode; }

std::int32_t CViewContainer::getRefreshMode() { return refreshMode; }

// Turning buffering off frees the buffer at once. Turning it on waits for the next paint or
// onAddedTo.
void CViewContainer::setBackBuffered(bool buffered) {
    backBuffered = buffered;
    if (!buffered) dropBackBuffer();
}

void CViewContainer::makeBackBuffer() {
    // The buffer is sized to the container and placed at its frame position. The reference held
    // here is the one dropBackBuffer releases.
    backBuffer = new CBackBuffer(owningFrame, bounds.getWidth(), bounds.getHeight(), colorBlack, framePosition());
}

void CViewContainer::dropBackBuffer() {
    if (backBuffer == nullptr) return;
    backBuffer->release();
    backBuffer = nullptr;
}

// A live buffer is rebuilt at the new size. If there is none yet, beginPaint makes one at the next
// paint.
void CViewContainer::setBounds(const Rect& size) {
    bounds = size;
    setNeedsRedraw(true);
    if (backBuffer != nullptr && backBuffered) {
        dropBackBuffer();
        makeBackBuffer();
    }
}

// Dropping the buffer here means its frame position is computed again when the container is added
// somewhere else.
bool CViewContainer::onRemovedFrom(CView*) {
    dropBackBuffer();
    return true;
}

bool CViewContainer::onAddedTo(CView*) {
    if (backBuffered && backBuffer == nullptr) makeBackBuffer();
    return true;
}

// The message is compared by address: a different pointer to the same text gives 0.
std::int32_t CViewContainer::onMessage(CView*, const char* message) {
    return message == kMsgCheckIfViewContainer ? 1 : 0;
}

bool CViewContainer::isOfKind(const char* name) {
    return name != nullptr && (std::strcmp(name, "CViewContainer") == 0 || CView::isOfKind(name));
}

// A container counts as dirty when it or any child is, recursively through nested containers, so a
// refresh at the top finds changes deep below.
bool CViewContainer::needsRedraw() {
    if (redrawNeeded) return true;
    return std::any_of(children.begin(), children.end(), [](CView* v) { return v->needsRedraw(); });
}

// ---------------------------------------------------------------------------------
// Painting

CViewContainer::PaintTarget CViewContainer::beginPaint(CPaintContext& context) {
    // The returned target holds where to draw and what finishPaint needs to undo.
    PaintTarget target;
    // 1. The back buffer is made on demand.
    if (backBuffered && backBuffer == nullptr) makeBackBuffer();
    // 2. Draw into the back buffer, or into the context moved to our own coordinates.
    if (backBuffered) {
        target.context = backBuffer;
    } else {
        target.context = &context;
        target.savedOrigin = context.windowOrigin;
        target.savedOffset = context.offset;
        context.windowOrigin.h += bounds.left;
        context.windowOrigin.v += bounds.top;
        context.offset.h += bounds.left;
        context.offset.v += bounds.top;
    }
    // 3. The given context's clip in our coordinates. Unbuffered, the shift above did
    //    that; buffered, the context still has our parent's coordinates. (The frame is
    //    its own parent's coordinates: its top-left is the window's.)
    Rect clip;
    context.getClip(clip);
    target.savedClip = clip;
    // Example: for a buffered container at (20,30), a context clip of left 0, top 0, right 100,
    // bottom 100 becomes left -20, top -30, right 80, bottom 70 in the buffer's coordinates.
    if (backBuffered && static_cast<CView*>(owningFrame) != this)
        clip.offsetBy(-bounds.left, -bounds.top);
    target.clipLocal = clip;
    return target;
}

void CViewContainer::finishPaint(CPaintContext& context, PaintTarget& target) {
    // savedClip was read from the given context but is set on the drawing target; without a
    // buffer, those are the same object.
    target.context->setClip(target.savedClip);
    if (!backBuffered) {
        context.windowOrigin = target.savedOrigin;
        context.offset = target.savedOffset;
    }
}

void CViewContainer::paint(CPaintContext* context) {
    if (context == nullptr) return;
    PaintTarget target = beginPaint(*context);
    CPaintContext& into = *target.context;
    // 4. Our own area, within the clip.
    const Rect local{0, 0, bounds.getWidth(), bounds.getHeight()};
    into.setClip(clipped(local, target.clipLocal));
    // 5. The background: the image (keyed when transparent), else the fill colour.
    if (backgroundImage != nullptr) {
        // A transparent container draws its image keyed, and without an image it draws no
        // background at all.
        if (transparent)
            backgroundImage->drawImageKeyed(into, local, backgroundImageOffset);
        else
            backgroundImage->drawImage(into, local, backgroundImageOffset);
    } else if (!transparent) {
        into.setBrushColor(backgroundFill);
        into.fillRectInterior(local);
    }
    // 6. The children, first to last, each clipped to its bounds.
    for (std::size_t i = 0; i < children.size(); ++i) {
        CView* child = children[i];
        Rect childBounds;
        // Each child's clip is its bounds cut down to the incoming clip, so the child can paint
        // outside neither.
        into.setClip(clipped(child->getBounds(childBounds), target.clipLocal));
        child->paint(&into);
    }
    // 7., 8. Restore the clip; show the buffer in one copy.
    finishPaint(*context, target);
    // The copy runs after finishPaint, so it uses the given context with the origin and clip the
    // parent left. Its destination is the local rect moved back into the parent's coordinates.
    if (backBuffered)
        backBuffer->copyRectTo(*context, moved(local, bounds.left, bounds.top), {0, 0});
    // 9.
    setNeedsRedraw(false);
}

void CViewContainer::paintRect(CPaintContext* context, const Rect& rect) {
    if (context == nullptr) return;
    PaintTarget target = beginPaint(*context);
    CPaintContext& into = *target.context;
    // 2. What is asked for, in our parent's and in our own coordinates.
    const Rect update = clipped(rect, bounds);
    const Rect localUpdate = moved(update, -bounds.left, -bounds.top);
    // 4., 5. The background under it.
    const Rect drawClip = clipped(localUpdate, target.clipLocal);
    into.setClip(drawClip);
    // paintBackground narrows the clip further, to localUpdate, while it draws an image.
    paintBackground(&into, localUpdate);
    // 6. The children it touches, first to last.
    for (std::size_t i = 0; i < children.size(); ++i) {
        CView* child = children[i];
        // Children whose bounds (in this container's coordinates) miss localUpdate are skipped
        // entirely.
        if (!child->intersectsRect(localUpdate)) continue;
        Rect childBounds;
        into.setClip(clipped(child->getBounds(childBounds), drawClip));
        // Each child gets the rect in its parent's coordinates, which is what a nested container's
        // paintRect expects.
        child->paintRect(&into, localUpdate);
    }
    // 7., 8. Restore the clip; show what was asked for in one copy.
    finishPaint(*context, target);
    // The buffer's source is the update's local top-left; its destination is the update in the
    // parent's coordinates.
    if (backBuffered) backBuffer->copyRectTo(*context, update, {localUpdate.left, localUpdate.top});
    // 9.
    setNeedsRedraw(false);
}

// The whole image is drawn at backgroundImageOffset under a clip narrowed to rect, and then the
// caller's clip is restored. The fill path changes no clip because it fills only rect.
void CViewContainer::paintBackground(CPaintContext* context, const Rect& rect) {
    if (context == nullptr) return;
    if (backgroundImage != nullptr) {
        Rect clipLocal;
        context->getClip(clipLocal);
        context->setClip(clipped(rect, clipLocal));
        const Rect whole{0, 0, backgroundImage->getPixelWidth(), backgroundImage->getPixelHeight()};
        if (transparent)
            backgroundImage->drawImageKeyed(*context, whole, backgroundImageOffset);
        else
            backgroundImage->drawImage(*context, whole, backgroundImageOffset);
        context->setClip(clipLocal);
    } else if (!transparent) {
        context->setBrushColor(backgroundFill);
        context->fillRectInterior(rect);
    }
}

// rect arrives in this container's coordinates and is moved into the parent's. An opaque container
// repaints the area itself; a transparent one passes it up, so that whatever shows through is
// drawn first.
void CViewContainer::repaintRect(CPaintContext* context, const Rect& rect) {
    const Rect r = moved(rect, bounds.left, bounds.top);
    if (!transparent)
        paintRect(context, r);
    else if (parent != nullptr)
        parent->repaintRect(context, r);
    else if (owningFrame != nullptr)
        owningFrame->paintRect(context, r);
}

// Only the two known modes do anything. Any other refreshMode returns without clearing marks.
void CViewContainer::refresh(CPaintContext* context) {
    const Rect local{0, 0, bounds.getWidth(), bounds.getHeight()};
    switch (refreshMode) {
        case kRefreshWhole:
            // needsRedraw here includes children, so a single dirty child repaints the whole
            // container.
            if (!needsRedraw()) return;
            repaintRect(context, local);
            setNeedsRedraw(false);
            return;
        case kRefreshDirtyChildren:
            // When the container's own mark is set, everything is repainted as in whole mode.
            // Otherwise only dirty children are touched.
            if (redrawNeeded) {
                repaintRect(context, local);
                setNeedsRedraw(false);
                return;
            }
            for (std::size_t i = 0; i < children.size(); ++i) {
                CView* child = children[i];
                // Children whose bounds miss the container's own area are skipped, even when they
                // are dirty.
                if (!child->needsRedraw() || !child->intersectsRect(local)) continue;
                // Nested containers refresh under their own mode. Plain views repaint their
                // bounds, clipped to the container, through their parent chain.
                if (child->onMessage(this, kMsgCheckIfViewContainer) != 0) {
                    child->refresh(context);
                } else {
                    Rect childBounds;
                    child->repaintRect(context, clipped(child->getBounds(childBounds), local));
                }
            }
            setNeedsRedraw(false);
            return;
        default:
            return;
    }
}

// ---------------------------------------------------------------------------------
// Events

void CViewContainer::onMouseDown(CPaintContext* context, Point where, std::int32_t buttons) {
    const Point local{where.h - bounds.left, where.v - bounds.top};
    // kPollButtonState is replaced once by the context's current state, so every child sees the
    // same value. Without a context it is passed on unchanged.
    if (buttons == kPollButtonState && context != nullptr) buttons = context->getButtonState();
    // Topmost first. The context is passed on as it is: views ask getMousePosition.
    for (std::size_t i = children.size(); i-- > 0;) {
        CView* child = children[i];
        // Only active children can take the click, and only the topmost one under the point does.
        // A click that falls on no child is dropped.
        if (child->isMouseActive() && child->containsMousePoint(local, buttons)) {
            child->onMouseDown(context, local, buttons);
            return;
        }
    }
}

std::int32_t CViewContainer::onKeyPress(EditorKeyRecord& key) {
    // The topmost child is asked first, and the first answer other than -1 is returned.
    for (std::size_t i = children.size(); i-- > 0;) {
        if (i >= children.size()) continue;  // a handler took children away
        const std::int32_t answer = children[i]->onKeyPress(key);
        if (answer != -1) return answer;
    }
    return -1;
}

std::int32_t CViewContainer::onKeyRelease(EditorKeyRecord& key) {
    for (std::size_t i = children.size(); i-- > 0;) {
        // The size is checked again because a handler may have removed children, as in onKeyPress.
        if (i >= children.size()) continue;
        const std::int32_t answer = children[i]->onKeyRelease(key);
        if (answer != -1) return answer;
    }
    return -1;
}

bool CViewContainer::onWheelTurn(CPaintContext* context, Point where, float distance) {
    // childAtPoint returns null when there is no frame, which makes the wheel turn unhandled.
    // Mouse activity is not consulted here.
    CView* child = childAtPoint(where);
    if (child == nullptr) return false;
    // The context stays shifted only for the child's call; ShiftedContext restores it on return.
    ShiftedContext shifted(context, {bounds.left, bounds.top});
    return child->onWheelTurn(context, {where.h - bounds.left, where.v - bounds.top}, distance);
}

void CViewContainer::onDragEntering(CPaintContext* context, CDropPayload* payload, Point where) {
    if (owningFrame == nullptr) return;
    CView* under = childAtPoint(where);
    ShiftedContext shifted(context, {bounds.left, bounds.top});
    const Point local{where.h - bounds.left, where.v - bounds.top};
    // A drag that enters while a child is still marked first tells that child it has left.
    if (dragOverChild != nullptr) dragOverChild->onDragLeaving(context, payload, local);
    dragOverChild = under;
    if (dragOverChild != nullptr) dragOverChild->onDragEntering(context, payload, local);
}

void CViewContainer::onDragMoving(CPaintContext* context, CDropPayload* payload, Point where) {
    if (owningFrame == nullptr) return;
    CView* under = childAtPoint(where);
    ShiftedContext shifted(context, {bounds.left, bounds.top});
    const Point local{where.h - bounds.left, where.v - bounds.top};
    // Crossing from one child to another sends leaving and then entering, with no moving event for
    // that step.
    if (under != dragOverChild) {
        if (dragOverChild != nullptr) dragOverChild->onDragLeaving(context, payload, local);
        if (under != nullptr) under->onDragEntering(context, payload, local);
        dragOverChild = under;
    } else if (dragOverChild != nullptr) {
        dragOverChild->onDragMoving(context, payload, local);
    }
}

void CViewContainer::onDragLeaving(CPaintContext* context, CDropPayload* payload, Point where) {
    if (owningFrame == nullptr) return;
    ShiftedContext shifted(context, {bounds.left, bounds.top});
    const Point local{where.h - bounds.left, where.v - bounds.top};
    if (dragOverChild != nullptr) dragOverChild->onDragLeaving(context, payload, local);
    // The target is cleared even when no child was marked, so the next drag starts with no target.
    dragOverChild = nullptr;
}

bool CViewContainer::onDropItems(CPaintContext* context, CDropPayload* payload, Point where) {
    if (owningFrame == nullptr) return false;
    CView* under = childAtPoint(where);
    ShiftedContext shifted(context, {bounds.left, bounds.top});
    const Point local{where.h - bounds.left, where.v - bounds.top};
    if (under != dragOverChild) {
        if (dragOverChild != nullptr) dragOverChild->onDragLeaving(context, payload, local);
        dragOverChild = under;
    }
    // With no child under the drop, the result is false and no further event is sent.
    if (dragOverChild == nullptr) return false;
    const bool taken = dragOverChild->onDropItems(context, payload, local);
    // The drag is over for the child; a later drag entering must not tell it again.
    CView* leaving = dragOverChild;
    dragOverChild = nullptr;
    leaving->onDragLeaving(context, payload, local);
    return taken;
}

void CViewContainer::onFocusLost(CPaintContext* context) {
    // Focus changes go to every child, first to last, not only to the one under the cursor.
    for (std::size_t i = 0; i < children.size(); ++i) children[i]->onFocusLost(context);
}

void CViewContainer::onFocusGained(CPaintContext* context) {
    for (std::size_t i = 0; i < children.size(); ++i) children[i]->onFocusGained(context);
}

}  // namespace orbitone
