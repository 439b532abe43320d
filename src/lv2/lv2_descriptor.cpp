// The DSP binary's exported entry point: the descriptor of the one plug-in it holds.
// Compiled into the module itself, not into a static library, so the linker always
// keeps it.
#include <lv2/core/lv2.h>

#include "lv2_effect.h"
#include "lv2_ports.h"

namespace {

using orbitone::lv2::Lv2Effect;

Lv2Effect* instanceOf(LV2_Handle handle) { return static_cast<Lv2Effect*>(handle); }

LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*,
                       const LV2_Feature* const* features) {
    return Lv2Effect::create(sampleRate, features);
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
    instanceOf(handle)->connectPort(port, data);
}

void activate(LV2_Handle handle) { instanceOf(handle)->activate(); }

void run(LV2_Handle handle, uint32_t frameCount) { instanceOf(handle)->run(frameCount); }

void deactivate(LV2_Handle handle) { instanceOf(handle)->deactivate(); }

void cleanup(LV2_Handle handle) { delete instanceOf(handle); }

const void* extensionData(const char*) { return nullptr; }

const LV2_Descriptor kDescriptor = {
    orbitone::lv2::kPluginUri, instantiate, connectPort, activate, run, deactivate, cleanup,
    extensionData,
};

}  // namespace

// [any thread] The plug-in at `index`: this binary holds one, at index 0.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
