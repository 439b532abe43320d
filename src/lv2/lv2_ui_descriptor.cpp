// The UI binary's exported entry point: the descriptor of the plug-in's one UI, an X11
// UI. Compiled into the module itself, not into a static library, so the linker always
// keeps it.
#include <lv2/ui/ui.h>

#include <cstring>

#include "lv2_ports.h"
#include "lv2_ui.h"

namespace {

using orbitone::lv2::Lv2Ui;

Lv2Ui* instanceOf(LV2UI_Handle handle) { return static_cast<Lv2Ui*>(handle); }

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
    return Lv2Ui::create(pluginUri, write, controller, widget, features);
}

void cleanup(LV2UI_Handle handle) { delete instanceOf(handle); }

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer) {
    instanceOf(handle)->portEvent(port, size, format, buffer);
}

int idle(LV2UI_Handle handle) { return instanceOf(handle)->idle(); }

const LV2UI_Idle_Interface kIdleInterface = {idle};

const void* extensionData(const char* uri) {
    if (uri != nullptr && std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdleInterface;
    return nullptr;
}

const LV2UI_Descriptor kDescriptor = {
    orbitone::lv2::kUiUri, instantiate, cleanup, portEvent, extensionData,
};

}  // namespace

// [any thread] The UI at `index`: this binary holds one, at index 0.
LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
