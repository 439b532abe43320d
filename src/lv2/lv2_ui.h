// One LV2 UI instance of the modulator: the effect's own panel inside the host's window,
// with a ModulatorEffect of its own as the panel's model. That effect never processes
// audio and has nothing to do with the DSP instance: the UI talks to the plug-in only
// through the host, by port writes one way and port events the other.
//
//   panel to host   the editor reports a user change as automation (hostOpAutomate),
//                   which becomes a write of the float to the control port (protocol 0);
//                   its gestures (hostOpGestureBegin/End) become ui:touch, where the host
//                   offers it;
//   host to panel   a port event on a control port stores the value into the UI's effect
//                   with a plain store, which moves the control and is not reported back.
//
// The panel is drawn at the host's ui:scaleFactor (an option, with urid:map to read it),
// the nearest supported scale; ORBITONE_UI_SCALE in the environment overrides it.
//
// Thread: everything runs on the host's user-interface thread.
#pragma once

#include <cstdint>

#include <optional>

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include "device_scale.h"
#include "zyl_abi.h"

namespace orbitone {
class EffectBase;
}

namespace orbitone::lv2 {

// The ui:scaleFactor among the host's options (a float, double or integer above 0),
// mapped to the nearest supported scale; nullopt without options, without urid:map or
// without a usable value.
[[nodiscard]] std::optional<platform::DeviceScale> hostScaleFactor(const LV2_Feature* const* features);

class Lv2Ui {
public:
    // [ui thread] Opens the panel in the host's window (the ui:parent feature, an X window
    // id) and answers the panel's own window in `widget`. ui:resize (told the panel's size
    // at once) and ui:touch are used when `features` carry them. Null, with nothing left
    // behind, when the plug-in is not this one, the host gives no parent, the panel
    // cannot be made in it (no display, no such window) or memory runs out.
    [[nodiscard]] static Lv2Ui* create(const char* pluginUri, LV2UI_Write_Function write,
                                       LV2UI_Controller controller, LV2UI_Widget* widget,
                                       const LV2_Feature* const* features);
    // [ui thread] Closes the panel and deletes the effect; when no other window of this
    // library is left, its display connection goes too and the X error handlers it
    // installed are put back.
    ~Lv2Ui();
    Lv2Ui(const Lv2Ui&) = delete;
    Lv2Ui& operator=(const Lv2Ui&) = delete;

    // [ui thread] A control port's value (`format` 0, a float): shown on the panel. Events
    // of other ports or formats, or of another size, are ignored.
    void portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format,
                   const void* buffer);
    // [ui thread] The host's idle tick (ui:idleInterface): the panel takes its input and
    // repaints what changed. 0 while the panel is there, 1 once its window is gone (the
    // host destroyed the window it was in).
    int idle();

    // ---- observation, for tests ------------------------------------------------------
    EffectBase* panelModel() const;

private:
    Lv2Ui(LV2UI_Write_Function write, LV2UI_Controller controller,
          const LV2_Feature* const* features);
    [[nodiscard]] bool open(void* parent, LV2UI_Widget* widget);
    std::intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                           void* pointer = nullptr, float option = 0.0f);
    // The effect's host callback: what it asks of its host, answered for the LV2 host.
    static std::intptr_t hostCallback(zyl::EffectRecord* record, std::int32_t opcode,
                                      std::int32_t index, std::intptr_t value, void* pointer,
                                      float option);
    std::intptr_t answer(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                         float option);

    zyl::EffectRecord* record = nullptr;  // the effect's; it is deleted through it
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Resize* resize = nullptr;
    const LV2UI_Touch* touch = nullptr;
    std::optional<platform::DeviceScale> hostScale;
};

}  // namespace orbitone::lv2
