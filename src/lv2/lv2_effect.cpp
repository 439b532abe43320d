#include "lv2_effect.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include "effect_base.h"
#include "effect_factory.h"

namespace orbitone::lv2 {
namespace {

// The most frames one call of the effect's processing entry takes (its count is 32-bit).
constexpr std::uint32_t kLargestCall = std::numeric_limits<std::int32_t>::max();

const void* findFeature(const LV2_Feature* const* features, const char* uri) {
    if (features == nullptr) return nullptr;
    for (const LV2_Feature* const* f = features; *f != nullptr; ++f)
        if (std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
    return nullptr;
}

// A whole-number option's value, when it is there with a usable type and a value of at
// least 1.
bool readFrameOption(const LV2_Options_Option* options, LV2_URID key, LV2_URID intType,
                     LV2_URID longType, std::int32_t& frames) {
    for (const LV2_Options_Option* o = options; o->key != 0 || o->value != nullptr; ++o) {
        if (o->key != key || o->value == nullptr) continue;
        std::int64_t value = 0;
        if (o->type == intType && o->size == sizeof(std::int32_t))
            value = *static_cast<const std::int32_t*>(o->value);
        else if (o->type == longType && o->size == sizeof(std::int64_t))
            value = *static_cast<const std::int64_t*>(o->value);
        else
            continue;
        if (value < 1) continue;
        frames = static_cast<std::int32_t>(
            std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max()));
        return true;
    }
    return false;
}

std::int32_t blockLimitFrom(const LV2_Feature* const* features) {
    const auto* map = static_cast<const LV2_URID_Map*>(findFeature(features, LV2_URID__map));
    const auto* options =
        static_cast<const LV2_Options_Option*>(findFeature(features, LV2_OPTIONS__options));
    std::int32_t frames = kDefaultBlockLimit;
    if (map == nullptr || map->map == nullptr || options == nullptr) return frames;
    auto urid = [map](const char* uri) { return map->map(map->handle, uri); };
    const LV2_URID intType = urid(LV2_ATOM__Int), longType = urid(LV2_ATOM__Long);
    if (!readFrameOption(options, urid(LV2_BUF_SIZE__maxBlockLength), intType, longType, frames))
        (void)readFrameOption(options, urid(LV2_BUF_SIZE__nominalBlockLength), intType, longType,
                              frames);
    return frames;
}

}  // namespace

Lv2Effect* Lv2Effect::create(double sampleRate, const LV2_Feature* const* features) {
    EffectBase* effect = createEffect(nullptr);
    if (effect == nullptr) return nullptr;
    auto* instance = new (std::nothrow) Lv2Effect(effect);
    if (instance == nullptr) {
        effect->onClose();
        delete effect;
        return nullptr;
    }
    // The host sequence up to resume, which activation does. A new rate enters the
    // coefficients only with a parameter store, so the current program is stored again
    // once the rate is set; the first run stores the ports' values on top.
    effect->onOpen();
    effect->changeSampleRate(static_cast<float>(sampleRate));
    effect->changeBlockSize(blockLimitFrom(features));
    effect->selectProgram(effect->currentProgram());
    return instance;
}

Lv2Effect::~Lv2Effect() {
    effect->onClose();
    delete effect;
}

void Lv2Effect::connectPort(std::uint32_t port, void* data) {
    if (isParameterPort(port))
        parameterPorts[port] = static_cast<const float*>(data);
    else if (port < kPortCount)
        audioPorts[port - portInputLeft] = static_cast<float*>(data);
}

void Lv2Effect::activate() { effect->onResume(); }

void Lv2Effect::deactivate() { effect->onSuspend(); }

void Lv2Effect::run(std::uint32_t frameCount) {
    for (std::int32_t index = 0; index < kParameterCount; ++index) {
        const float* port = parameterPorts[index];
        if (port == nullptr) continue;
        const float value = *port;
        // Compared as bits, so that a NaN is stored once, not on every run.
        const auto bits = std::bit_cast<std::uint32_t>(value);
        if (stored[index] && storedBits[index] == bits) continue;
        stored[index] = true;
        storedBits[index] = bits;
        effect->storeParameter(index, value);
    }

    // One call for every count a host uses; a count beyond the entry's reach in parts.
    std::uint32_t done = 0;
    do {
        const std::uint32_t part = std::min(frameCount - done, kLargestCall);
        auto at = [done](float* channel) { return channel != nullptr ? channel + done : nullptr; };
        float* inputs[2] = {at(audio(portInputLeft)), at(audio(portInputRight))};
        float* outputs[2] = {at(audio(portOutputLeft)), at(audio(portOutputRight))};
        effect->processOverwriting(inputs, outputs, static_cast<std::int32_t>(part));
        done += part;
    } while (done < frameCount);
}

std::int32_t Lv2Effect::blockLimit() { return effect->blockSize(); }

float Lv2Effect::sampleRate() { return effect->sampleRate(); }

}  // namespace orbitone::lv2
