// One LV2 instance of the modulator: a ModulatorEffect of its own, driven through the
// effect's operations in the order a Zyl host drives it, and the buffers the host
// connected to the ports.
#pragma once

#include <cstdint>

#include <lv2/core/lv2.h>

#include "lv2_ports.h"
#include "parameters.h"

namespace orbitone {
class EffectBase;
}

namespace orbitone::lv2 {

// The block size limit the effect is told of when the host states none.
inline constexpr std::int32_t kDefaultBlockLimit = 4096;

class Lv2Effect {
public:
    // [instantiation thread] A new effect at `sampleRate` (startup, sample rate, block
    // size, then the current program stored again so that every value is derived at the
    // new rate). The block size is the host's maximum block length when `features` carry
    // it as an option (through urid:map), else its nominal one, else kDefaultBlockLimit.
    // Null when memory runs out.
    [[nodiscard]] static Lv2Effect* create(double sampleRate, const LV2_Feature* const* features);
    // [instantiation thread] The effect's close hook, then the effect itself.
    ~Lv2Effect();
    Lv2Effect(const Lv2Effect&) = delete;
    Lv2Effect& operator=(const Lv2Effect&) = delete;

    // [audio class] Remembers the buffer of one port; an index beyond the ports is ignored.
    void connectPort(std::uint32_t port, void* data);
    // [instantiation class] Resume and suspend: activation starts the signal from rest.
    void activate();
    void deactivate();
    // [audio class] Stores each parameter port whose value changed since the last run (all
    // of them on the first) and processes `frameCount` frames with the overwriting entry,
    // inputs and outputs being separate or the same buffers. 0 frames only brings the
    // coefficients up to date. No allocation, no lock, no I/O.
    void run(std::uint32_t frameCount);

    // ---- observation, for tests ------------------------------------------------------
    std::int32_t blockLimit();
    float sampleRate();

private:
    explicit Lv2Effect(EffectBase* effect) : effect(effect) {}
    float* audio(PortIndex port) const { return audioPorts[port - portInputLeft]; }

    EffectBase* effect;  // owned
    const float* parameterPorts[kParameterCount] = {};
    float* audioPorts[kAudioPortCount] = {};
    // The bits of the value each parameter port last stored, and whether it has stored.
    std::uint32_t storedBits[kParameterCount] = {};
    bool stored[kParameterCount] = {};
};

}  // namespace orbitone::lv2
