// A host that does anything the interface lets it do, in any order: stores of any float
// into any parameter, any sample rate and block size, program switches, resumes and
// suspends, and both processing entries on any block size with any input, in place or
// not. Whatever the history, the loop stays inside its tables (the test build asserts
// it at every table read), the running state stays finite with its phases where a table
// can be read, and a reset of the values and a resume give the normal effect back.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "modulator_effect.h"
#include "programs.h"
#include "reference_model.h"
#include "waveform_tables.h"
#include "zyl_abi.h"

namespace orbitone {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// xorshift64*: the same sequence on every machine and library.
class Random {
public:
    explicit Random(std::uint64_t seed) : state(seed) {}
    std::uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 2685821657736338717ull;
    }
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() >> 32) % n; }
    float unit() { return static_cast<float>(next() >> 40) / 16777216.0f; }  // [0, 1)
    bool chance(std::uint32_t percent) { return below(100) < percent; }
    template <class T, std::size_t N>
    T pick(const std::array<T, N>& from) {
        return from[below(N)];
    }

private:
    std::uint64_t state;
};

// Parameter values a careless or hostile host may store.
float anyParameterValue(Random& random) {
    static constexpr std::array<float, 14> kOdd = {
        kNaN,     kInf,       -kInf,  1e30f,  -1e30f, 1e-40f, -1e-40f,
        -1e-7f,   1.0000001f, 1.01f,  -0.01f, 2.0f,   -2.0f,  3.4e38f};
    return random.chance(70) ? random.unit() : random.pick(kOdd);
}

float anySampleRate(Random& random) {
    static constexpr std::array<float, 12> kRates = {
        44100.0f, 48000.0f, 96000.0f, 1.0f, 1e6f,  0.0f,
        -44100.0f, kInf,    -kInf,    kNaN, 1e-30f, 3e38f};
    return random.chance(40) ? 1.0f + random.unit() * 200000.0f : random.pick(kRates);
}

// One block of input: mostly ordinary levels, sometimes loud, silent, tiny or broken.
void fillInput(Random& random, std::vector<float>& samples) {
    static constexpr std::array<float, 8> kLevels = {0.5f, 1.0f, 1.99f, 4.0f,
                                                     1e3f, 1e30f, 3e38f, 1e-38f};
    const std::uint32_t kind = random.below(10);
    const float level = random.pick(kLevels);
    for (float& x : samples) {
        switch (kind) {
            case 0: x = 0.0f; break;
            case 1: x = (random.next() & 1) ? level : -level; break;
            default: x = level * (2.0f * random.unit() - 1.0f); break;
        }
    }
    if (random.chance(10)) {  // a few broken samples
        static constexpr std::array<float, 3> kBroken = {kNaN, kInf, -kInf};
        for (std::uint32_t n = random.below(4) + 1; n > 0 && !samples.empty(); --n)
            samples[random.below(static_cast<std::uint32_t>(samples.size()))] =
                random.pick(kBroken);
    }
}

// The stored phases are where a table can be read: below one cycle, and no further below
// 0 than a backwards step (from a depth outside 0..1) can take them within one sample.
void expectSaneRunningState(const EngineState& s) {
    for (const float phase : {s.lfoPhase, s.oscPhaseLeft, s.oscPhaseRight}) {
        ASSERT_GT(phase, -1.0f / kWaveLength);
        ASSERT_LT(phase, 1.0f);
    }
    for (const float v : {s.envLeft, s.envRight, s.rollLeft, s.rollRight})
        ASSERT_TRUE(std::isfinite(v)) << v;
}

class RandomHost : public ::testing::Test {
protected:
    ModulatorEffect effect{nullptr};
    zyl::EffectRecord* record = effect.effectRecord();

    std::intptr_t dispatch(std::int32_t opcode, std::intptr_t value = 0, float option = 0.0f) {
        return record->dispatchProc(record, opcode, 0, value, nullptr, option);
    }

    // Both entries on `frames` frames of `in`, in place when asked.
    void process(std::vector<float>& left, std::vector<float>& right, bool adding, bool inPlace,
                 std::int32_t frames) {
        std::vector<float> outLeft(left.size(), 0.25f), outRight(right.size(), -0.25f);
        float* inputs[2] = {left.data(), right.data()};
        float* outputs[2] = {inPlace ? left.data() : outLeft.data(),
                             inPlace ? right.data() : outRight.data()};
        (adding ? record->processAddingProc : record->processOverwritingProc)(record, inputs,
                                                                              outputs, frames);
    }
};

TEST_F(RandomHost, AnyHistoryOfCallsStaysInsideTheTables) {
    Random random(20261212);
    std::vector<float> left, right;
    constexpr int kCalls = 300000;
    for (int call = 0; call < kCalls; ++call) {
        const std::uint32_t what = random.below(100);
        if (what < 45) {
            record->storeParameterProc(record, static_cast<std::int32_t>(random.below(17)),
                                       anyParameterValue(random));
        } else if (what < 50) {
            dispatch(zyl::plugOpSampleRate, 0, anySampleRate(random));
        } else if (what < 53) {
            static constexpr std::array<std::intptr_t, 6> kSizes = {0, -1, 1, 512, 4096, 1 << 20};
            dispatch(zyl::plugOpBlockSize, random.pick(kSizes));
        } else if (what < 57) {
            dispatch(zyl::plugOpSelectProgram, static_cast<std::intptr_t>(random.below(11)) - 1);
        } else if (what < 61) {
            dispatch(zyl::plugOpPowerState, random.below(2));
        } else {
            static constexpr std::array<std::int32_t, 9> kFrames = {0, -5, 1, 2, 3, 17, 64, 512, 1000};
            const std::int32_t frames =
                random.chance(50) ? random.pick(kFrames)
                                  : static_cast<std::int32_t>(random.below(300));
            const std::size_t size = frames > 0 ? static_cast<std::size_t>(frames) : 1;
            left.assign(size, 0.0f);
            right.assign(size, 0.0f);
            fillInput(random, left);
            fillInput(random, right);
            process(left, right, random.chance(50), random.chance(25), frames);
            expectSaneRunningState(effect.engineState());
            if (HasFatalFailure()) {
                ADD_FAILURE() << "after call " << call;
                return;
            }
        }
    }

    // The program's own values at a sane rate, and a resume: the normal effect again.
    dispatch(zyl::plugOpSampleRate, 0, 44100.0f);
    dispatch(zyl::plugOpSelectProgram, 4);
    for (int i = 0; i < kParameterCount; ++i)
        record->storeParameterProc(record, i, kFactoryPrograms[4].values[i]);
    dispatch(zyl::plugOpPowerState, 1);

    reference::Modulator model;
    model.c = reference::derive(kFactoryPrograms[4].values, 44100.0f);
    model.antiDenormal = effect.antiDenormalOffset();
    Random noise(7);
    for (int block = 0; block < 8; ++block) {
        left.assign(512, 0.0f);
        right.assign(512, 0.0f);
        for (std::size_t k = 0; k < 512; ++k) {
            left[k] = 2.0f * noise.unit() - 1.0f;
            right[k] = 2.0f * noise.unit() - 1.0f;
        }
        std::vector<float> expectedLeft(512), expectedRight(512);
        model.process(left.data(), right.data(), expectedLeft.data(), expectedRight.data(), 512,
                      false);
        ASSERT_FALSE(model.readOutside);
        process(left, right, false, true, 512);
        ASSERT_EQ(left, expectedLeft) << "block " << block;
        ASSERT_EQ(right, expectedRight) << "block " << block;
    }
}

}  // namespace
}  // namespace orbitone
