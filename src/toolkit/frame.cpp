/*
 * Binds a view tree to a platform child window and turns that window's messages into view calls.
 * windowProcedure finds the frame through the window's user data and passes paint, button, wheel,
 * owner-drawn menu and edit-colour messages to handlers, which map device pixels to logical ones
 * through deviceScale before any view sees them. Frame windows share one window class, registered
 * with the first window and unregistered with the last through a process-wide counter. Clicks,
 * keys and wheel turns go first to the exclusive view or the key-focus view, then to the children.
 * Painting waits until the window has been painted once, after which onIdle repaints dirty
 * children.
 */
#include "frame.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "back_buffer.h"
#include "drop_target.h"
#include "frame_editor.h"
#include "image.h"
#include "key_focus_services.h"
#include "module.h"
#include "paint_context.h"

namespace orbitone {
namespace {

namespace pf = platform;

// The held bits of button messages are the button-state bits.
static_assert(pf::kHeldLeft == buttonLeft && pf::kHeldMiddle == buttonMiddle && pf::kHeldRight == buttonRight &&
              pf::kHeldShift == modShift && pf::kHeldControl == modControl && pf::kHeldAlt == modAlt);

// One notch of the wheel (kWheelNotch units) turns by 1.0.
constexpr float kWheelDistancePerUnit = 0.008333334f;

// Process-wide: one class for the windows of every frame of this module.
std::int32_t frameWindows = 0;
// Shared by every frame in the process: setProcessKnobDragMode writes it and getKnobDragMode reads
// it; it stays 0 until set.
std::int32_t knobDragMode = 0;
// Every frame alive, for finding an editor's.
std::vector<CFrame*>& liveFrames() {
    // Allocated with new and never deleted, so the list is never destroyed and a frame destroyed
    // late in process teardown can still erase itself from it.
    static auto& frames = *new std::vector<CFrame*>;
    return frames;
}

// Copies the four edges in the same order; the values are not rescaled, so the units stay whatever
// the caller's rectangle used.
Rect toRect(const pf::PixelRect& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

// Built once, on the first call. Including the module handle gives each loaded module its own
// class name and so its own window procedure. The buffer holds "Plugin" plus at most 16 hex digits
// and a terminator: 6 + 16 + 1 = 23 of 32 bytes.
const std::string& frameWindowClassName() {
    static const std::string name = [] {
        char text[32];
        std::snprintf(text, sizeof text, "Plugin%" PRIxPTR,
                      reinterpret_cast<std::uintptr_t>(pf::moduleHandle()));
        return std::string(text);
    }();
    return name;
}

// Incremented only after a window is successfully made and decremented in destroyFrameWindow.
std::int32_t frameWindowCount() { return frameWindows; }

void setProcessKnobDragMode(std::int32_t mode) { knobDragMode = mode; }

// ---------------------------------------------------------------------------------
// Life

CFrame::CFrame(const Rect& size, void* parentHandle, FrameEditor* frameEditor)
    : CViewContainer(size, nullptr), editor(frameEditor) {
    // Must come before createFrameWindow, because it reads the editor's device scale, which
    // deviceSizeOf uses to size the window.
    initialise();
    // A null or unknown handle gives a null parent, so createFrameWindow returns false and the
    // frame has no window.
    parentWindow = pf::windowFromHandle(parentHandle);
    createFrameWindow(parentWindow);
}

CFrame::CFrame(const Rect& size, const char* title, FrameEditor* frameEditor, std::int32_t style)
    : CViewContainer(size, nullptr), editor(frameEditor) {
    initialise();
    // Stays false until the host's window exists, so refresh and onIdle do nothing before then.
    windowOpen = false;
    hostWindowMode = true;
    // The description the host opens its window from; the tail stays zero.
    descriptor = std::make_unique<HostWindowDescriptor>();
    HostWindowDescriptor& d = *descriptor;
    // At most 127 bytes are copied, so byte 127 keeps the zero that make_unique's
    // value-initialisation put there, and the title stays terminated.
    if (title != nullptr)
        std::memcpy(&d[kDescriptorTitle], title, std::min(std::strlen(title), kDescriptorTitleSize - 1));
    // Uses the device scale that initialise just read.
    const pf::PixelSize windowSize = deviceSizeOf(bounds.getWidth(), bounds.getHeight());
    // Four int16 values take 8 bytes and fill bytes 128 to 135 in order, landing on the X, Y,
    // Width and Height slots. Position is logical and size is device.
    const std::int16_t place[] = {std::int16_t(bounds.left), std::int16_t(bounds.top),
                                  std::int16_t(windowSize.width), std::int16_t(windowSize.height)};
    std::memcpy(&d[kDescriptorX], place, sizeof place);
    // Four bytes at 136; the bytes from 140 on stay zero.
    std::memcpy(&d[kDescriptorStyle], &style, sizeof style);
}

// A null editor gives null even when some frames have no editor.
CFrame* CFrame::frameOfEditor(const FrameEditor* frameEditor) {
    // Linear search over live frames; the first frame with that editor wins.
    if (frameEditor == nullptr) return nullptr;
    for (CFrame* frame : liveFrames())
        if (frame->editor == frameEditor) return frame;
    return nullptr;
}

void CFrame::initialise() {
    // Registered first, so frameOfEditor can find the frame from here on.
    liveFrames().push_back(this);
    // Without an editor, deviceScale keeps its default value.
    if (editor != nullptr) deviceScale = editor->getFrameDeviceScale();
    // The frame is its own owning frame.
    owningFrame = this;
    // Keyed and blended drawing find their functions in the image library, if any.
    imageLibrary = lookUpOptionalBlendFunctions();
}

CFrame::~CFrame() {
    // Done first, so frameOfEditor can no longer return a frame that is being torn down.
    std::erase(liveFrames(), this);
    // 1. The exclusive view stays its creator's.
    if (exclusiveView != nullptr) {
        // exclusiveView is cleared before removeChild, which is passed false so the view is not
        // released.
        CView* modal = exclusiveView;
        exclusiveView = nullptr;
        removeChild(modal, false);
    }
    // 2. The cursor that was in effect before the frame changed it.
    pf::setCursor(savedCursor.value_or(pf::getCursor()));
    // 3. No more drops: the platform gives the target back, which ends it.
    if (dropEnabled && window != nullptr) {
        (void)pf::revokeDropTarget(window);
        // The flag is cleared so that setDropEnabled later sees nothing to revoke.
        dropEnabled = false;
    }
    // 4.
    if (imageLibrary != nullptr) pf::freeLibrary(imageLibrary);
    // Cleared so that no later step uses the freed library.
    imageLibrary = nullptr;
    // 5. The window goes without telling this frame.
    if (window != nullptr) destroyFrameWindow();
    // 6. The host's window, in host-window mode.
    if (hostWindowMode) {
        // Asks the host to close its window; this only works in host-window mode while that window
        // is open.
        closeHostWindow();
        descriptor.reset();
    }
    // 7. Every view, while the frame is still whole for them.
    keyFocusView = nullptr;
    // The key focus was cleared just before, so views released here are never told about focus by
    // the frame.
    removeAllChildren(true);
    // The back buffer goes last, after every view that might draw into it.
    dropBackBuffer();
}

bool CFrame::createFrameWindow(pf::Window* parent) {
    // With no parent there is no window, and the class counter is not touched.
    if (parent == nullptr) return false;
    // A window its host destroyed is dead but still ours to release.
    if (window != nullptr) destroyFrameWindow();
    const std::string& className = frameWindowClassName();
    // Only the first window registers the class. If registration fails but the class is already
    // registered, work continues with that class.
    if (frameWindows == 0) {
        if (!pf::registerWindowClass({className, &CFrame::windowProcedure, pf::Cursor::Arrow, pf::kClassGlobal}) &&
            !pf::isWindowClassRegistered(className))
            return false;
        // Read once per class registration and kept while any frame window exists.
        swapButtons = pf::getSystemMetric(pf::SystemMetric::SwapButtons) > 0;
    }
    // A visible child at the parent's origin, sized in device pixels from the logical bounds.
    window = pf::createWindow({className, kFrameWindowTitle, pf::kStyleChild | pf::kStyleVisible, {0, 0},
                               deviceSizeOf(bounds.getWidth(), bounds.getHeight()), parent});
    if (window == nullptr) {
        // When no other frame window exists, the class is unregistered so it is not left behind
        // with no windows.
        if (frameWindows == 0) pf::unregisterWindowClass(className);
        return false;
    }
    // Counted only on success, matching the single decrement in destroyFrameWindow.
    ++frameWindows;
    // Lets windowProcedure map this window back to this frame.
    pf::setWindowUserData(window, this);
    // Each new window gets its own drop target.
    setDropEnabled(true);
    return true;
}

void CFrame::destroyFrameWindow() {
    // Cleared before destroying, so messages sent during destruction, Destroy included, go to the
    // default procedure and never reach this frame.
    pf::setWindowUserData(window, nullptr);
    pf::destroyWindow(window);
    window = nullptr;
    // The last frame window to go unregisters the class.
    if (--frameWindows == 0) pf::unregisterWindowClass(frameWindowClassName());
}

// ---------------------------------------------------------------------------------
// The window procedure

std::intptr_t CFrame::windowProcedure(pf::Window* w, pf::Message message, std::uintptr_t first,
                                      std::intptr_t second) {
    // Messages that arrive before setWindowUserData, or after it is cleared, get default handling.
    auto* frame = static_cast<CFrame*>(pf::windowUserData(w));
    if (frame == nullptr) return pf::defaultWindowProcedure(w, message, first, second);
    switch (message) {
        case pf::Message::Paint:
            // With no update region there is nothing to paint, so the default procedure handles
            // the message.
            if (!pf::getUpdateRect(w, nullptr)) break;
            return frame->handlePaint();
        case pf::Message::LeftButtonDown:
        case pf::Message::MiddleButtonDown:
        case pf::Message::RightButtonDown:
            // All three buttons take the same path; returning 0 here skips the default procedure.
            return frame->handleButtonDown(first, second);
        case pf::Message::MouseWheel:
            frame->handleWheel(first, second);
            break;  // the host hears of the wheel as well
        case pf::Message::DrawItem:
            // The record's address is carried in `second`; a zero pointer falls through to the
            // default procedure.
            if (second != 0 && frame->handleDrawItem(*reinterpret_cast<pf::DrawItemRecord*>(second)))
                return 1;
            break;
        case pf::Message::MeasureItem:
            if (second != 0 && frame->handleMeasureItem(*reinterpret_cast<pf::MeasureItemRecord*>(second)))
                return 1;
            break;
        case pf::Message::EditColor:
            // A nonzero brush is returned as the edit window's background brush; zero falls
            // through to the default procedure.
            if (const std::intptr_t brush = frame->handleEditColor(reinterpret_cast<pf::DeviceContext*>(first)))
                return brush;
            break;
        case pf::Message::Destroy:
            // The host destroyed the window: the frame is marked closed and forgets the parent.
            // The window pointer itself is kept and released by createFrameWindow or the
            // destructor.
            frame->setWindowOpen(false);
            frame->parentWindow = nullptr;
            break;
        default:
            break;
    }
    return pf::defaultWindowProcedure(w, message, first, second);
}

std::intptr_t CFrame::handlePaint() {
    pf::PaintRecord record;
    // If painting cannot begin, nothing is drawn and endPaint is not called.
    if (!pf::beginPaint(window, record)) return 0;
    {
        // The context lets go of the device context's objects before painting ends.
        CPaintContext context(this, record.dc, window);
        // The device rectangle is widened to whole logical pixels, so a pixel only partly inside
        // still gets painted.
        paintRect(&context, toRect(deviceScale.toLogicalCovering(record.paintRect)));
    }
    pf::endPaint(window, record);
    return 0;
}

std::intptr_t CFrame::handleButtonDown(std::uintptr_t held, std::intptr_t position) {
    // A context without a device context, given to views so they can poll the buttons and mouse
    // while tracking.
    CPaintContext context(this, nullptr, window);
    // The low word is x and the high word is y, in device pixels of the window's client area.
    const auto packed = static_cast<std::uintptr_t>(position);
    // The buttons and modifiers of the press itself: polled now, a quick click taken in
    // late (the message loop runs when the host idles) would have no button down any
    // more. The held bits are the button-state bits.
    const auto buttons = static_cast<std::int32_t>(held & (pf::kHeldLeft | pf::kHeldMiddle | pf::kHeldRight |
                                                           pf::kHeldShift | pf::kHeldControl | pf::kHeldAlt));
    // Unsigned words: a press in the client area always has non-negative coordinates.
    onMouseDown(&context, toLogicalPoint({pf::lowWord(packed), pf::highWord(packed)}), buttons);
    return 0;
}

std::intptr_t CFrame::handleWheel(std::uintptr_t first, std::intptr_t second) {
    // As with a press, this context has no device context.
    CPaintContext context(this, nullptr, window);
    const auto packed = static_cast<std::uintptr_t>(second);
    // Wheel positions are screen coordinates and so are read as signed words, because a screen
    // point can be negative. They are then mapped into the window.
    pf::PixelPoint where{pf::signedLowWord(packed), pf::signedHighWord(packed)};
    pf::mapWindowPoints(nullptr, window, {&where, 1});
    // The signed high word is the turn: for example -120 × 0.008333334 ≈ -1.0.
    const float distance = float(pf::signedHighWord(first)) * kWheelDistancePerUnit;
    onWheelTurn(&context, toLogicalPoint(where), distance);
    return 0;
}

std::intptr_t CFrame::handleDrawItem(pf::DrawItemRecord& item) {
    // Only owner-drawn menu items whose item data carries the item's text are drawn here.
    if (item.controlType != pf::OwnerDrawType::Menu || item.itemData == 0) return 0;
    // The renderer comes from the key-focus view, if it offers one; without one the item falls to
    // the default procedure.
    auto* source = dynamic_cast<MenuItemRendererSource*>(keyFocusView);
    MenuItemRenderer* renderer = source != nullptr ? source->getMenuItemRenderer() : nullptr;
    if (renderer == nullptr) return 0;
    std::int32_t state = 0;
    // Each platform state flag is mapped to the matching toolkit flag; the other flags are
    // dropped.
    if (item.itemState & pf::kItemChecked) state |= kMenuItemChecked;
    if (item.itemState & pf::kItemDisabled) state |= kMenuItemDisabled;
    if (item.itemState & pf::kItemSelected) state |= kMenuItemSelected;
    // The item's rectangle in the menu's device pixels, seen in logical ones.
    Rect rect = toRect(deviceScale.toLogicalCovering(item.itemRect));
    rect.bottom += 1;
    // Drawn on the menu's device context, not on the frame's window.
    CPaintContext context(this, item.dc, nullptr);
    renderer->drawItem(reinterpret_cast<const char*>(item.itemData), std::int32_t(item.itemId), state,
                       &context, rect);
    // 1 tells windowProcedure the item was drawn, so default drawing is skipped.
    return 1;
}

std::intptr_t CFrame::handleMeasureItem(pf::MeasureItemRecord& item) {
    if (item.controlType != pf::OwnerDrawType::Menu || item.itemData == 0) return 0;
    auto* source = dynamic_cast<MenuItemRendererSource*>(keyFocusView);
    MenuItemRenderer* renderer = source != nullptr ? source->getMenuItemRenderer() : nullptr;
    if (renderer == nullptr) return 0;
    CPaintContext context(this, nullptr, window);
    // The renderer starts from the record's current values and may change them; h is width and v
    // is height.
    Point size{item.itemWidth, item.itemHeight};
    renderer->measureItem(reinterpret_cast<const char*>(item.itemData), &context, size);
    // The result goes back in device pixels of the menu.
    item.itemWidth = deviceScale.toDevice32(size.h);
    item.itemHeight = deviceScale.toDevice32(size.v);
    return 1;
}

std::intptr_t CFrame::handleEditColor(pf::DeviceContext* dc) {
    // Only when the key-focus view supplies edit colours; otherwise 0 gives default colours.
    auto* source = dynamic_cast<EditColorSource*>(keyFocusView);
    if (source == nullptr) return 0;
    const Color box = source->getBoxColor();
    if (dc != nullptr) {
        dc->setTextColor(toPlatformColor(source->getValueTextColor()));
        dc->setBackgroundColor(toPlatformColor(box));
    }
    // Assigning the new brush destroys the one from the previous message. The slot keeps the
    // returned brush alive after this call.
    std::unique_ptr<pf::Brush>& slot = source->editBrush();
    slot = pf::Brush::create({pf::BrushStyle::Solid, toPlatformColor(box)});
    return reinterpret_cast<std::intptr_t>(slot.get());
}

// ---------------------------------------------------------------------------------
// Painting

CPaintContext* CFrame::acquirePaintContext() { return new CPaintContext(this, nullptr, window); }

void CFrame::paint(CPaintContext* context) {
    // Clearing this lets onIdle start repainting.
    firstPaintPending = false;
    CViewContainer::paint(context);
}

void CFrame::paintRect(CPaintContext* context, const Rect& rect) {
    firstPaintPending = false;
    // A context is made only when the caller gave none, and only that one is released at the end.
    CPaintContext* acquired = context == nullptr ? acquirePaintContext() : nullptr;
    if (acquired != nullptr) context = acquired;
    Rect localClip;
    context->getClip(localClip);
    Rect clip = rect;
    // Painting is limited to the rectangle inside the current clip; the original clip is restored
    // afterwards.
    context->setClip(clip.clipTo(localClip));
    CViewContainer::paintRect(context, rect);
    context->setClip(localClip);
    if (acquired != nullptr) acquired->release();
}

void CFrame::refresh(CPaintContext* context) {
    // 1.
    if (!windowOpen) return;
    // Same rule as paintRect: only a context made here is released here.
    CPaintContext* acquired = context == nullptr ? acquirePaintContext() : nullptr;
    if (acquired != nullptr) context = acquired;
    // A frame-wide redraw paints everything once and clears the frame's flag.
    if (redrawNeeded) {
        // 2. The whole frame.
        paint(context);
        setNeedsRedraw(false);
    } else {
        // 3.-6. Each child that needs it, within its bounds.
        Rect localClip;
        context->getClip(localClip);
        if (exclusiveView != nullptr && exclusiveView->needsRedraw()) exclusiveView->refresh(context);
        // Each child is clipped to its own bounds, intersected with the frame's clip, before it
        // refreshes.
        for (std::size_t i = 0; i < children.size(); ++i) {
            CView* child = children[i];
            Rect clip;
            child->getBounds(clip);
            context->setClip(clip.clipTo(localClip));
            child->refresh(context);
        }
        context->setClip(localClip);
    }
    if (acquired != nullptr) acquired->release();
}

void CFrame::onIdle() {
    // Nothing happens while closed, before the first real paint, or when nothing is dirty.
    if (!windowOpen || firstPaintPending || !needsRedraw()) return;
    CPaintContext* context = acquirePaintContext();
    refresh(context);
    context->release();
}

void CFrame::paintNow(CView* view) {
    // A view that is not a direct child is replaced by null, so the whole frame is painted.
    if (view != nullptr && !hasChild(view)) view = nullptr;
    CPaintContext* context = acquirePaintContext();
    // With no device context, for example without a window, nothing is painted.
    if (context->getPlatformDC() != nullptr) {
        if (view != nullptr)
            view->paint(context);
        else
            paint(context);
    }
    context->release();
}

void CFrame::markDirtyInRect(const Rect& rect) {
    for (CView* child : children) {
        Rect childBounds;
        // Only direct children are marked; their own children are left to them.
        if (child->getBounds(childBounds).overlaps(rect)) child->setNeedsRedraw(true);
    }
}

// ---------------------------------------------------------------------------------
// Events

void CFrame::onMouseDown(CPaintContext* context, Point where, std::int32_t buttons) {
    // 1. Any click in the frame ends the key focus.
    if (keyFocusView != nullptr) {
        // The view is told with a null new focus, and the focus stays empty afterwards.
        keyFocusView->onFocusLost(nullptr);
        keyFocusView = nullptr;
    }
    // 2.
    if (buttons == kPollButtonState && context != nullptr) buttons = context->getButtonState();
    // 3. The exclusive view takes its clicks and drops every other.
    if (exclusiveView != nullptr) {
        // A click outside the exclusive view's mouse area is consumed without going to any view.
        if (exclusiveView->containsMousePoint(where, buttons))
            exclusiveView->onMouseDown(context, where, buttons);
        return;
    }
    // 4.
    CViewContainer::onMouseDown(context, where, buttons);
}

std::int32_t CFrame::onKeyPress(EditorKeyRecord& key) {
    if (keyFocusView != nullptr) {
        // -1 means not handled, so the key passes on; any other answer ends the search.
        const std::int32_t answer = keyFocusView->onKeyPress(key);
        if (answer != -1) return answer;
    }
    if (exclusiveView != nullptr) {
        const std::int32_t answer = exclusiveView->onKeyPress(key);
        if (answer != -1) return answer;
    }
    return CViewContainer::onKeyPress(key);
}

std::int32_t CFrame::onKeyRelease(EditorKeyRecord& key) {
    if (keyFocusView != nullptr) {
        const std::int32_t answer = keyFocusView->onKeyRelease(key);
        if (answer != -1) return answer;
    }
    if (exclusiveView != nullptr) {
        const std::int32_t answer = exclusiveView->onKeyRelease(key);
        if (answer != -1) return answer;
    }
    return CViewContainer::onKeyRelease(key);
}

bool CFrame::onWheelTurn(CPaintContext* context, Point where, float distance) {
    // The exclusive view takes every turn, wherever the mouse is.
    CView* target = exclusiveView != nullptr ? exclusiveView : childAtPoint(where);
    if (target == nullptr) return false;
    // A context is made only when none was passed.
    CPaintContext* acquired = context == nullptr ? acquirePaintContext() : nullptr;
    const bool handled = target->onWheelTurn(acquired != nullptr ? acquired : context, where, distance);
    if (acquired != nullptr) acquired->release();
    return handled;
}

// ---------------------------------------------------------------------------------
// Views the frame holds on to

void CFrame::removeChild(CView* view, bool releaseIt) {
    // The base removes the view first, so the checks below see the tree after removal.
    CViewContainer::removeChild(view, releaseIt);
    // Only the address is compared: the view may be gone.
    if (view == nullptr || hasChild(view)) return;
    if (keyFocusView == view) keyFocusView = nullptr;
    if (exclusiveView == view) exclusiveView = nullptr;
}

void CFrame::viewLeaving(CView* view) {
    // Walks up from the key-focus view through its parents to the frame, so a focus nested
    // anywhere inside `view` counts.
    for (CView* v = keyFocusView; v != nullptr && v != this; v = v->getParent())
        if (v == view) {
            setKeyFocusView(nullptr);
            return;
        }
}

bool CFrame::setExclusiveView(CView* view) {
    // Setting a new view needs the slot to be empty; null is always accepted and clears it.
    if (view != nullptr && exclusiveView != nullptr) return false;
    if (exclusiveView != nullptr) {
        CView* previous = exclusiveView;
        exclusiveView = nullptr;
        removeChild(previous, false);
    }
    exclusiveView = view;
    // The exclusive view is also added as a child, so it is painted with the others.
    if (view != nullptr) addChild(view);
    return true;
}

CView* CFrame::getExclusiveView() { return exclusiveView; }

void CFrame::setKeyFocusView(CView* view) {
    CView* previous = keyFocusView;
    // Assigned before the old view is told, so during onFocusLost the frame already reports the
    // new view.
    keyFocusView = view;
    if (previous != nullptr) previous->onFocusLost(nullptr);
}

CView* CFrame::getKeyFocusView() { return keyFocusView; }

CView* CFrame::getViewUnderMouse() {
    if (exclusiveView != nullptr) return exclusiveView;
    Point where;
    // The cursor relative to the window rectangle, then shifted by the frame's bounds origin.
    getMouseInWindow(where);
    where.h -= bounds.left;
    where.v -= bounds.top;
    // From the last child to the first, so the child added last wins where areas overlap; an empty
    // list gives null.
    for (std::size_t i = children.size(); i-- > 0;) {
        Rect area;
        if (where.liesWithin(children[i]->getMouseArea(area))) return children[i];
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------
// The editor, the window and the mouse

FrameEditor* CFrame::getOwningEditor() { return editor; }

bool CFrame::isOfKind(const char* name) {
    // A null name is never a match.
    return name != nullptr && (std::strcmp(name, "CFrame") == 0 || CViewContainer::isOfKind(name));
}

// Resizing goes through resizeWindow, not the container's setBounds.
void CFrame::setBounds(const Rect& size) { resizeWindow(size.getWidth(), size.getHeight()); }

bool CFrame::isWindowOpen() { return windowOpen; }

bool CFrame::getWindowOpen() { return windowOpen; }

void CFrame::setWindowOpen(bool open) { windowOpen = open; }

void CFrame::idleHost() {
    if (editor != nullptr) editor->idleWhileTracking();
}

// An editor is only checked for presence; the tick count comes from the platform.
std::uint32_t CFrame::getMilliseconds() { return editor != nullptr ? pf::tickCount() : 0; }

std::int32_t CFrame::getKnobDragMode() { return knobDragMode; }

void CFrame::notifyEditBegin(std::int32_t index) {
    if (editor != nullptr) editor->notifyEditBegin(index);
}

void CFrame::notifyEditEnd(std::int32_t index) {
    if (editor != nullptr) editor->notifyEditEnd(index);
}

bool CFrame::getMouseInWindow(Point& point) {
    pf::PixelPoint cursor = pf::getCursorPosition();
    pf::PixelRect place;
    // Without a window, or if the rectangle cannot be read, the cursor stays in screen
    // coordinates.
    if (window != nullptr && pf::getWindowRect(window, place)) {
        cursor.x -= place.left;
        cursor.y -= place.top;
    }
    point = toLogicalPoint(cursor);
    // Always true, whatever the window state.
    return true;
}

pf::PixelRect CFrame::toDeviceRect(const Rect& r) const {
    return deviceScale.toDevice(pf::PixelRect{r.left, r.top, r.right, r.bottom});
}

Point CFrame::toLogicalPoint(pf::PixelPoint p) const {
    // At scale one the device point is taken as the logical point without conversion.
    if (deviceScale.isOne()) return {p.x, p.y};
    return {deviceScale.toLogical32(p.x), deviceScale.toLogical32(p.y)};
}

pf::PixelSize CFrame::deviceSizeOf(std::int32_t width, std::int32_t height) const {
    // At scale one, device size equals logical size.
    if (deviceScale.isOne()) return {width, height};
    return {deviceScale.toDevice32(width), deviceScale.toDevice32(height)};
}

void CFrame::setMouseCursor(std::int32_t type) {
    // Saved only on the first change, so later changes always return to the cursor in effect
    // before the frame touched it.
    if (!savedCursor) savedCursor = pf::getCursor();
    switch (type) {
        case kCursorWait: pf::setCursor(pf::Cursor::Wait); break;
        case kCursorResizeHorizontal: pf::setCursor(pf::Cursor::ResizeHorizontal); break;
        case kCursorResizeVertical: pf::setCursor(pf::Cursor::ResizeVertical); break;
        case kCursorMove: pf::setCursor(pf::Cursor::Move); break;
        case kCursorResizeDiagonalRising: pf::setCursor(pf::Cursor::ResizeDiagonalRising); break;
        case kCursorResizeDiagonalFalling: pf::setCursor(pf::Cursor::ResizeDiagonalFalling); break;
        // kCursorDefault and any unlisted value restore the saved cursor.
        default: pf::setCursor(*savedCursor); break;
    }
}

bool CFrame::setDropEnabled(bool enabled) {
    // Disabling when already disabled succeeds at once, even without a window.
    if (!dropEnabled && !enabled) return true;
    // Any other change needs a window.
    if (window == nullptr) return false;
    if (!enabled) {
        (void)pf::revokeDropTarget(window);
        dropEnabled = false;
        return true;
    }
    // A new target each time; the registration holds it from here on. A target the
    // window has already stays, and the new one, not taken, ends with our reference.
    auto* target = new CDropTarget(this);
    // The extra reference keeps the target alive through registration; if registration took its
    // own reference, the target outlives the release below.
    target->addReference();
    const pf::DropRegistration status = pf::registerDropTarget(window, target);
    target->releaseReference();
    // An already-registered window still counts as enabled.
    if (status != pf::DropRegistration::Done && status != pf::DropRegistration::AlreadyRegistered) return false;
    dropEnabled = true;
    return true;
}

bool CFrame::isDropEnabled() { return dropEnabled; }

}  // namespace orbitone
