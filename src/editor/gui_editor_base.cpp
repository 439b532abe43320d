#include "gui_editor_base.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "component_services.h"
#include "effect_base_ex.h"
#include "frame.h"
#include "paint_context.h"
#include "windowing.h"

namespace orbitone {

namespace pf = platform;

namespace {

// a < b for tick counts that wrap at 2^32: true when b lies less than half the range
// after a.
bool ticksBefore(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::int32_t>(a - b) < 0;
}

std::int16_t toInt16(std::int64_t v) {
    return std::int16_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                 std::numeric_limits<std::int16_t>::max()));
}

}  // namespace

std::optional<pf::DeviceScale> uiScaleFromEnvironment() {
    const char* text = std::getenv(kUiScaleVariable);
    if (text == nullptr) return std::nullopt;
    return pf::parseDeviceScale(text);
}

GuiEditorBase::GuiEditorBase(EffectBaseEx* effect) : EditorBase(effect) {
    effect->attachEditor(this);
    parentWindow = nullptr;
    // The throttle's mark is first set when the editor opens: an effect that never shows
    // its editor (a host rendering audio) then never starts the window services.
    (void)pf::initializeComponentServices();
}

GuiEditorBase::~GuiEditorBase() { pf::releaseComponentServices(); }

EffectBaseEx* GuiEditorBase::owner() const { return static_cast<EffectBaseEx*>(effect); }

EffectBaseEx* GuiEditorBase::getFrameEffect() { return owner(); }

pf::DeviceScale GuiEditorBase::getFrameDeviceScale() const {
    return uiScaleFromEnvironment().value_or(hostScale);
}

bool GuiEditorBase::getEditorBounds(zyl::EditorBounds** out) {
    // The frame's own scale while it is open, so the answer matches its window.
    const pf::DeviceScale scale = frame != nullptr ? frame->frameDeviceScale() : getFrameDeviceScale();
    if (scale.isOne()) {
        *out = &bounds;
        return true;
    }
    scaledBounds = {toInt16(scale.toDevice(bounds.top)), toInt16(scale.toDevice(bounds.left)),
                    toInt16(scale.toDevice(bounds.bottom)), toInt16(scale.toDevice(bounds.right))};
    *out = &scaledBounds;
    return true;
}

bool GuiEditorBase::openEditor(void* parent) {
    requestRefresh();
    parentWindow = parent;
    nextIdleTicks = pf::tickCount();
    return false;
}

void GuiEditorBase::editorIdle() {
    if (inHostIdle) return;
    // The host's tick stands in for the host's message loop: the frame's window takes its
    // paint requests and input on the plug-in's own display connection, and nothing else
    // dispatches them. Not in a tracking pass, which passes on one paint and nothing else.
    if (frame != nullptr && !inTrackingPass) pf::dispatchPendingMessages();
    if (refreshPending.exchange(0) != 0) refreshEditor();
    if (frame != nullptr) frame->onIdle();
}

std::int32_t GuiEditorBase::editorKeyDown(EditorKeyRecord* key) {
    return frame != nullptr && key != nullptr ? frame->onKeyPress(*key) : -1;
}

std::int32_t GuiEditorBase::editorKeyUp(EditorKeyRecord* key) {
    return frame != nullptr && key != nullptr ? frame->onKeyRelease(*key) : -1;
}

bool GuiEditorBase::setKnobDragMode(std::int32_t mode) {
    setProcessKnobDragMode(mode);
    return true;
}

// The frame's own window, not the host's around it: positions are then the frame's
// whatever border or caption the host's window has, and the drawing lands in the window
// the frame paints.
CPaintContext* GuiEditorBase::makeFrameContext() const {
    return new CPaintContext(frame, nullptr, frame->getWindow());
}

bool GuiEditorBase::editorWheel(float distance) {
    if (frame == nullptr) return false;
    CPaintContext* context = makeFrameContext();
    Point where;
    context->getMouseInContext(where);
    const bool used = frame->onWheelTurn(context, where, distance);
    context->release();
    return used;
}

void GuiEditorBase::parameterChanged(std::int32_t index, float value) { requestRefresh(); }

void GuiEditorBase::paintEditorArea(zyl::EditorBounds* area) {
    if (frame == nullptr) return;
    if (area == nullptr) {
        frame->paintNow(nullptr);
        return;
    }
    const pf::PixelRect device{area->left, area->top, area->right, area->bottom};
    const pf::PixelRect logical = frame->frameDeviceScale().toLogicalCovering(device);
    const Rect rect{logical.left, logical.top, logical.right, logical.bottom};
    CPaintContext* context = makeFrameContext();
    frame->paintRect(context, rect);
    context->release();
}

void GuiEditorBase::idleWhileTracking() {
    // 1, 2. too early: a short sleep, and nothing else unless the mark is near
    std::uint32_t now = pf::tickCount();
    if (ticksBefore(now, nextIdleTicks)) {
        pf::sleepMilliseconds(kTrackingIdleSleep);
        now += kTrackingIdleSleep;
        if (ticksBefore(now, nextIdleTicks - kTrackingIdleEarliest)) return;
    }
    // 3. the editor's own idle: repaint what changed
    inTrackingPass = true;
    editorIdle();
    inTrackingPass = false;
    // 4. one paint message of the thread's windows, and nothing else
    pf::MessageRecord message;
    if (pf::peekMessage(message, nullptr, pf::MessageRange::only(pf::Message::Paint),
                        pf::PeekMode::Remove))
        pf::dispatchMessage(message);
    // 5, 6. the next mark, and the host's idle (during which a nested idle does nothing)
    nextIdleTicks = now + kTrackingIdlePeriod;
    inHostIdle = true;
    owner()->letHostIdle();
    inHostIdle = false;
}

void GuiEditorBase::notifyEditBegin(std::int32_t index) { owner()->gestureBegin(index); }

void GuiEditorBase::notifyEditEnd(std::int32_t index) { owner()->gestureEnd(index); }

}  // namespace orbitone
