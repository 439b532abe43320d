// GuiEditorBase: the editor that owns a view-toolkit frame. It hands the host's requests
// (idle, keys, wheel, knob mode) to the frame, and the frame's requests (gestures, idle
// while the mouse is held) back to the effect and the host. A concrete editor supplies
// the rectangle and builds and deletes the frame in openEditor and closeEditor.
//
// The editor's device scale (how many screen pixels a pixel of the panel takes): the
// environment variable ORBITONE_UI_SCALE when it holds a number, else what the host said
// (setHostDeviceScale, the LV2 UI's scale factor), else 1x; always one of the supported
// scales, the nearest. The rectangle the host reads is then that many times the panel's.
#pragma once

#include <cstdint>
#include <optional>

#include "editor_base.h"
#include "frame_editor.h"
#include "geometry.h"

namespace orbitone {

class CFrame;
class CPaintContext;
class EffectBaseEx;

// The environment variable that sets the editor's device scale in any host.
inline constexpr const char kUiScaleVariable[] = "ORBITONE_UI_SCALE";

// The scale ORBITONE_UI_SCALE asks for; nullopt when it is unset or holds no number.
std::optional<platform::DeviceScale> uiScaleFromEnvironment();

// The idle pass while the mouse is held runs at most once per this many milliseconds
// after the previous one...
inline constexpr std::uint32_t kTrackingIdlePeriod = 100;
// ...and may come up to this much earlier than that (so about one pass per 46 ms).
inline constexpr std::uint32_t kTrackingIdleEarliest = 50;
// What a tracking pass that is too early sleeps, so that a drag loop does not spin.
inline constexpr std::uint32_t kTrackingIdleSleep = 4;

class GuiEditorBase : public EditorBase, public FrameEditor {
public:
    // Attaches itself to `effect` (which owns it from then on) and takes a hold on the
    // thread's component services. [ui thread]
    explicit GuiEditorBase(EffectBaseEx* effect);

    // ---- overrides of EditorBase, in slot order --------------------------------------

    // slot 0. Lets go of the component services. The frame is the concrete editor's to
    // delete (closeEditor).
    ~GuiEditorBase() override;
    // slot 1. The address of `bounds` (at 1x) or of `bounds` scaled by the device scale;
    // true.
    bool getEditorBounds(zyl::EditorBounds** out) override;
    // slot 2. Asks for a refresh and remembers the host's window; false (the concrete
    // editor builds the frame and answers true).
    bool openEditor(void* parent) override;
    // slot 4. Nothing while the host's idle runs inside idleWhileTracking; otherwise the
    // messages waiting for the frame's window (not in a tracking pass), the pending
    // refresh, then the frame's idle repaint.
    void editorIdle() override;
    // slots 7, 8. The frame's answer; -1 without a frame.
    std::int32_t editorKeyDown(EditorKeyRecord* key) override;
    std::int32_t editorKeyUp(EditorKeyRecord* key) override;
    // slot 9. One mode for every frame of the process; true.
    bool setKnobDragMode(std::int32_t mode) override;
    // slot 10. The wheel at the mouse's place in the frame; false without a frame.
    bool editorWheel(float distance) override;
    // slot 12. [thread of the store] Asks for a refresh.
    void parameterChanged(std::int32_t index, float value) override;

    // ---- added slots -----------------------------------------------------------------

    // slot 13. Paints `area` (the whole frame for null; device pixels of the window) into
    // the window now; nothing without a frame.
    virtual void paintEditorArea(zyl::EditorBounds* area);
    // slot 14. [ui thread, inside a drag] Keeps the window and the host alive while the
    // mouse is held, throttled: a call more than 54 ms before the mark sleeps 4 ms and
    // does nothing else; otherwise (after that sleep when still before the mark) it runs
    // the editor's idle, dispatches at most one pending paint message (nothing else: a
    // queued click must not reach a control in the middle of its drag), moves the mark
    // 100 ms on and lets the host idle.
    void idleWhileTracking() override;
    // slots 15, 16. The host's gesture begin and end on parameter `index`.
    void notifyEditBegin(std::int32_t index) override;
    void notifyEditEnd(std::int32_t index) override;

    // FrameEditor
    EffectBaseEx* getFrameEffect() override;
    // The device scale as the class comment says, read anew for each frame.
    platform::DeviceScale getFrameDeviceScale() const override;

    // The scale the host asks for (nearest supported); it applies from the next open.
    void setHostDeviceScale(platform::DeviceScale scale) { hostScale = scale; }

    CFrame* getFrame() const { return frame; }
    bool isInHostIdle() const { return inHostIdle; }

protected:
    EffectBaseEx* owner() const;
    // A context for the frame on the frame's window (its device context taken and given
    // back by the context); the caller releases it. Only while open.
    [[nodiscard]] CPaintContext* makeFrameContext() const;

    zyl::EditorBounds bounds{};
    CFrame* frame = nullptr;  // owned; set exactly while open
    std::uint32_t nextIdleTicks = 0;
    bool inHostIdle = false;
    bool inTrackingPass = false;  // idleWhileTracking is running editorIdle
    platform::DeviceScale hostScale;
    zyl::EditorBounds scaledBounds{};  // what getEditorBounds answers at other scales
};

}  // namespace orbitone
