// The DSP binary as LV2 hosts drive it, loaded with dlopen and called through its
// descriptor: random sequences of port changes, frame counts (0 among them), in-place and
// separate buffers, activation and deactivation, each output compared sample for sample
// with the same effect driven through orbitone.so as a Zyl host drives it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <lv2/core/lv2.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "plugin_host.h"

namespace {

constexpr std::uint32_t kParameters = 17;
constexpr std::uint32_t kInLeft = 17, kInRight = 18, kOutLeft = 19, kOutRight = 20;
constexpr char kPluginUri[] = "urn:tarvane:orbitone";

// The values a new effect starts with (program "Default"), as orbitone.so reports them.
std::array<float, kParameters> defaultValues() {
    zylhost::Host host;
    std::string error;
    std::array<float, kParameters> values{};
    if (auto plugin = host.load(ORBITONE_PLUGIN, error))
        for (std::uint32_t i = 0; i < kParameters; ++i)
            values[i] = plugin->readParameter(static_cast<std::int32_t>(i));
    return values;
}

// The built DSP binary, loaded once for all tests.
class DspBinary {
public:
    DspBinary() {
        library = dlopen(LV2_DSP_BINARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return;
        auto entry = reinterpret_cast<const LV2_Descriptor* (*)(std::uint32_t)>(
            dlsym(library, "lv2_descriptor"));
        if (entry != nullptr) {
            first = entry(0);
            second = entry(1);
        }
    }
    ~DspBinary() {
        if (library != nullptr) dlclose(library);
    }
    void* library = nullptr;
    const LV2_Descriptor* first = nullptr;
    const LV2_Descriptor* second = nullptr;
};

DspBinary& dsp() {
    static DspBinary binary;
    return binary;
}

// An LV2 instance with its control ports, and the same effect through orbitone.so
// behind it: the reference stores every value before every block, as a Zyl host may.
class Pair {
public:
    Pair(double rate, const std::array<float, kParameters>& initial) : controls(initial) {
        const LV2_Descriptor* d = dsp().first;
        const LV2_Feature* const noFeatures[] = {nullptr};
        handle = d->instantiate(d, rate, LV2_BUNDLE_DIR, noFeatures);
        if (handle == nullptr) return;
        for (std::uint32_t port = 0; port < kParameters; ++port)
            d->connect_port(handle, port, &controls[port]);
        d->activate(handle);

        std::string error;
        reference = host.load(ORBITONE_PLUGIN, error);
        if (reference != nullptr) reference->start(static_cast<float>(rate), 512);
    }
    ~Pair() {
        if (handle == nullptr) return;
        dsp().first->deactivate(handle);
        dsp().first->cleanup(handle);
    }
    bool ready() const { return handle != nullptr && reference != nullptr; }

    void reactivate() {
        dsp().first->deactivate(handle);
        dsp().first->activate(handle);
        reference->suspend();
        reference->dispatch(zyl::plugOpPowerState, 0, 1);
    }

    // Runs `frames` frames of `input` through both, the LV2 instance in place or on
    // separate buffers (or on no buffers at all for 0 frames), and compares the outputs.
    void run(const std::vector<float>& inLeft, const std::vector<float>& inRight,
             std::uint32_t frames, bool inPlace, bool noBuffers, const std::string& where) {
        const LV2_Descriptor* d = dsp().first;
        // LV2 side: outputs start as garbage the overwriting entry must replace
        std::vector<float> left(inLeft.begin(), inLeft.begin() + frames);
        std::vector<float> right(inRight.begin(), inRight.begin() + frames);
        std::vector<float> outLeft(frames, 123.0f), outRight(frames, -7.0f);
        float* io[4] = {left.data(), right.data(), outLeft.data(), outRight.data()};
        if (inPlace) {
            io[2] = io[0];
            io[3] = io[1];
        }
        if (noBuffers) std::fill(std::begin(io), std::end(io), nullptr);
        d->connect_port(handle, kInLeft, io[0]);
        d->connect_port(handle, kInRight, io[1]);
        d->connect_port(handle, kOutLeft, io[2]);
        d->connect_port(handle, kOutRight, io[3]);
        d->run(handle, frames);

        // Zyl side
        for (std::uint32_t i = 0; i < kParameters; ++i)
            reference->storeParameter(static_cast<std::int32_t>(i), controls[i]);
        std::vector<float> refInLeft(left.size()), refInRight(right.size());
        std::copy(inLeft.begin(), inLeft.begin() + frames, refInLeft.begin());
        std::copy(inRight.begin(), inRight.begin() + frames, refInRight.begin());
        std::vector<float> refLeft(frames, 55.0f), refRight(frames, 66.0f);
        float* inputs[2] = {refInLeft.data(), refInRight.data()};
        float* outputs[2] = {refLeft.data(), refRight.data()};
        reference->processOverwriting(inputs, outputs, static_cast<std::int32_t>(frames));

        if (noBuffers) return;
        expectSameBits(io[2], refLeft.data(), frames, where + ", left");
        expectSameBits(io[3], refRight.data(), frames, where + ", right");
    }

    std::array<float, kParameters> controls;

private:
    static void expectSameBits(const float* actual, const float* expected, std::uint32_t frames,
                               const std::string& where) {
        if (frames == 0 || std::memcmp(actual, expected, frames * sizeof(float)) == 0) return;
        std::uint32_t k = 0;
        while (std::memcmp(actual + k, expected + k, sizeof(float)) == 0) ++k;
        ADD_FAILURE() << where << ": frame " << k << " of " << frames << " is " << actual[k]
                      << ", the Zyl path gives " << expected[k];
    }

    LV2_Handle handle = nullptr;
    zylhost::Host host;
    std::unique_ptr<zylhost::Plugin> reference;
};

TEST(Lv2Descriptor, TheBinaryHoldsOnePluginWithItsUri) {
    ASSERT_NE(dsp().library, nullptr) << dlerror();
    ASSERT_NE(dsp().first, nullptr);
    EXPECT_STREQ(dsp().first->URI, kPluginUri);
    EXPECT_EQ(dsp().second, nullptr);
    EXPECT_EQ(dsp().first->extension_data("http://lv2plug.in/ns/ext/state#interface"), nullptr);
}

// The effect starts at 44100 Hz with program "Default"; ports holding exactly those values
// must still give the host's rate from the first block on.
TEST(Lv2Host, PortsAtTheirDefaultsRunAtTheHostsRateFromTheFirstBlock) {
    ASSERT_NE(dsp().first, nullptr);
    for (const double rate : {22050.0, 48000.0, 96000.0}) {
        Pair pair(rate, defaultValues());
        ASSERT_TRUE(pair.ready());
        std::vector<float> left(2048), right(2048);
        for (std::size_t k = 0; k < left.size(); ++k) {
            left[k] = 0.5f * std::sin(0.01f * static_cast<float>(k));
            right[k] = 0.25f * std::cos(0.03f * static_cast<float>(k));
        }
        pair.run(left, right, 2048, false, false, "rate " + std::to_string(rate));
    }
}

// A port value, mostly inside 0..1, sometimes at its ends, unchanged, outside the range
// or not a number.
float randomValue(std::mt19937& rng, float current) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float pick = unit(rng);
    if (pick < 0.6f) return unit(rng);
    if (pick < 0.8f) return unit(rng) < 0.5f ? 0.0f : 1.0f;
    if (pick < 0.9f) return current;
    if (pick < 0.99f) return -1.0f + 3.0f * unit(rng);
    return std::numeric_limits<float>::quiet_NaN();
}

std::uint32_t randomFrameCount(std::mt19937& rng) {
    constexpr std::uint32_t kCounts[] = {0, 0, 1, 2, 63, 511, 512, 513, 1024};
    std::uniform_int_distribution<std::size_t> which(0, std::size(kCounts));
    const std::size_t i = which(rng);
    if (i < std::size(kCounts)) return kCounts[i];
    return std::uniform_int_distribution<std::uint32_t>(0, 1500)(rng);
}

// Noise whose level changes from run to run, with the odd loud burst.
void fillInput(std::mt19937& rng, std::vector<float>& left, std::vector<float>& right) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const float level = std::uniform_real_distribution<float>(0.0f, 1.0f)(rng) < 0.1f
                            ? 4.0f
                            : std::uniform_real_distribution<float>(0.0f, 1.0f)(rng);
    for (std::size_t k = 0; k < left.size(); ++k) {
        left[k] = level * unit(rng);
        right[k] = level * unit(rng);
    }
}

TEST(Lv2Host, RandomHostSequencesMatchTheZylPath) {
    ASSERT_NE(dsp().first, nullptr);
    constexpr int kSteps = 20000;
    std::mt19937 rng(20240611);
    // Two instances at once, at different rates, one of them starting from other values.
    std::array<float, kParameters> other = defaultValues();
    other[4] = 0.9f;
    other[2] = 0.7f;
    Pair pairs[2] = {Pair(44100.0, defaultValues()), Pair(48000.0, other)};
    ASSERT_TRUE(pairs[0].ready() && pairs[1].ready());
    std::vector<float> left(1500), right(1500);

    for (int step = 0; step < kSteps; ++step) {
        Pair& pair = pairs[rng() % 2];
        const std::string where = "step " + std::to_string(step);
        const std::uint32_t action = rng() % 100;
        if (action < 30) {
            for (std::uint32_t n = 1 + rng() % 3; n > 0; --n) {
                const std::uint32_t port = rng() % kParameters;
                pair.controls[port] = randomValue(rng, pair.controls[port]);
            }
        } else if (action < 35) {
            pair.reactivate();
        } else {
            const std::uint32_t frames = randomFrameCount(rng);
            fillInput(rng, left, right);
            const bool inPlace = rng() % 2 == 0;
            const bool noBuffers = frames == 0 && rng() % 2 == 0;
            pair.run(left, right, frames, inPlace, noBuffers, where);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace
