// Every compiled variant of the loop against the plain portable one, over many random
// states, coefficients, inputs, block sizes and buffer arrangements (fixed seed): the
// outputs, the running state and the offset must be the same to the bit.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "coefficients.h"
#include "engine_harness.h"
#include "programs.h"
#include "signal_kernel.h"
#include "signal_loop.h"
#include "waveform_tables.h"

namespace orbitone {
namespace {

using testing::Values;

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
    float between(float low, float high) { return low + (high - low) * unit(); }
    bool chance(std::uint32_t percent) { return below(100) < percent; }

private:
    std::uint64_t state;
};

// Where the outputs lie relative to the inputs.
enum class Arrangement {
    separate,       // four buffers of their own
    inPlace,        // each output is its own input
    crossed,        // the left output is the right input and the other way round
    sharedOutput,   // both outputs in one buffer of their own
    oneFrameAhead,  // each output one frame ahead in its own input
};
constexpr std::array kArrangements = {Arrangement::separate, Arrangement::inPlace,
                                      Arrangement::crossed, Arrangement::sharedOutput,
                                      Arrangement::oneFrameAhead};

Values anyValues(Random& random) {
    const auto& programs = kFactoryPrograms;
    Values v = programs[random.below(static_cast<std::uint32_t>(programs.size()))].values;
    const std::uint32_t kind = random.below(10);
    if (kind < 4) {
        for (float& x : v) x = random.unit();
    } else if (kind < 7) {
        for (std::uint32_t n = random.below(4); n > 0; --n) v[random.below(17)] = random.unit();
    }
    if (random.chance(5)) v[random.below(17)] = random.between(-2.0f, 3.0f);  // outside 0..1
    return v;
}

float anyRate(Random& random) {
    static constexpr std::array kRates = {44100.0f, 48000.0f, 96000.0f, 22050.0f, 192000.0f};
    return random.chance(60) ? kRates[random.below(kRates.size())]
                             : random.between(8000.0f, 200000.0f);
}

// Running state anywhere a host can take it: phases in 0..1 (their edges too), envelopes
// from silence to loud, roll-off states from tiny to full scale.
void anyRunningState(Random& random, EngineState& s) {
    auto phase = [&] {
        switch (random.below(8)) {
            case 0: return 0.0f;
            case 1: return std::nextafter(1.0f, 0.0f);
            default: return random.unit();
        }
    };
    auto envelope = [&] {
        switch (random.below(6)) {
            case 0: return 0.0f;
            case 1: return 1e-30f * random.unit();
            default: return random.between(0.0f, 2.5f);
        }
    };
    auto roll = [&] {
        switch (random.below(8)) {
            case 0: return 0.0f;
            case 1: return random.between(-1.0f, 1.0f) * 1e-38f;  // float subnormal range
            case 2: return random.between(-1.0f, 1.0f) * 1e-30f;
            default: return random.between(-1.05f, 1.05f);
        }
    };
    s.lfoPhase = phase();
    s.oscPhaseLeft = phase();
    s.oscPhaseRight = random.chance(20) ? s.oscPhaseLeft : phase();
    s.envLeft = envelope();
    s.envRight = random.chance(20) ? s.envLeft : envelope();
    s.rollLeft = roll();
    s.rollRight = random.chance(20) ? s.rollLeft : roll();
}

// Now and then an oscillator that stands on the sine table's zero, so that the roll-off
// state decays towards the float subnormals.
void maybeStandStill(Random& random, EngineState& s) {
    if (!random.chance(4)) return;
    s.oscTable = sharedWaveformTables().waveSine;
    s.oscIncrement = 0.0f;
    s.oscLfoDepth = 0.0f;
    s.oscPhaseLeft = s.oscPhaseRight = 0.0f;
    s.rollCoef = random.between(0.5f, 0.9975f);
    s.rollGain = 1.0f - s.rollCoef;
}

void fillInput(Random& random, std::vector<float>& samples, float antiDenormal) {
    const std::uint32_t kind = random.below(12);
    const float level = random.chance(50) ? random.between(0.0f, 1.0f)
                                          : random.between(0.0f, 4.0f);
    for (std::size_t k = 0; k < samples.size(); ++k) {
        float& x = samples[k];
        switch (kind) {
            case 0: x = 0.0f; break;
            case 1: x = level; break;
            // cancels the offset: the loop sees exact zeros
            case 2: x = (k % 2 == 0) ? -antiDenormal : antiDenormal; break;
            case 3: x = random.between(-1.0f, 1.0f) * 1e-38f; break;
            default: x = level * random.between(-1.0f, 1.0f); break;
        }
    }
    if (random.chance(3)) {  // a few broken samples: the guarded loop's work
        static constexpr std::array kBroken = {kNaN, kInf, -kInf};
        for (std::uint32_t n = random.below(3) + 1; n > 0 && !samples.empty(); --n)
            samples[random.below(static_cast<std::uint32_t>(samples.size()))] =
                kBroken[random.below(kBroken.size())];
    }
}

std::int32_t anyFrameCount(Random& random) {
    switch (random.below(4)) {
        case 0: return static_cast<std::int32_t>(random.below(16)) + 1;
        case 1: return (random.chance(50) ? 64 : 512) + static_cast<std::int32_t>(random.below(3));
        default: return static_cast<std::int32_t>(random.below(1100)) + 1;
    }
}

// Bit patterns, so that NaN equals NaN and 0 differs from -0; two NaNs count as the same,
// whatever their payloads.
bool sameFloat(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// One call's buffers: the inputs (a frame longer, for the shifted arrangement) and the
// outputs' previous contents, which the adding mode adds to.
struct Buffers {
    std::vector<float> left, right, outLeft, outRight;
};

kernel::LoopIo arrange(Buffers& b, Arrangement arrangement, std::int32_t frames) {
    float* l = b.left.data();
    float* r = b.right.data();
    switch (arrangement) {
        case Arrangement::separate: return {l, r, b.outLeft.data(), b.outRight.data(), frames};
        case Arrangement::inPlace: return {l, r, l, r, frames};
        case Arrangement::crossed: return {l, r, r, l, frames};
        case Arrangement::sharedOutput: return {l, r, b.outLeft.data(), b.outLeft.data(), frames};
        case Arrangement::oneFrameAhead: return {l, r, l + 1, r + 1, frames};
    }
    return {};
}

const char* arrangementName(Arrangement arrangement) {
    switch (arrangement) {
        case Arrangement::separate: return "separate";
        case Arrangement::inPlace: return "in place";
        case Arrangement::crossed: return "crossed";
        case Arrangement::sharedOutput: return "shared output";
        case Arrangement::oneFrameAhead: return "one frame ahead";
    }
    return "?";
}

// Runs one set's loop the way processing does: guarded only when the bound asks for it.
void runWith(const kernel::KernelSet& set, EngineState& state, float& antiDenormal,
             const kernel::LoopIo& io, OutputMode mode) {
    const bool guarded = !kernel::plainWrapSuffices(state, antiDenormal, io);
    set.select(mode, state, guarded)(state, antiDenormal, io);
}

void expectSameVectors(const std::vector<float>& expected, const std::vector<float>& actual,
                       const char* what) {
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
        ASSERT_TRUE(sameFloat(expected[k], actual[k]))
            << what << "[" << k << "]: " << expected[k] << " expected, " << actual[k];
}

void expectSameRunningState(const EngineState& expected, const EngineState& actual) {
    const std::pair<float, float> fields[] = {
        {expected.envLeft, actual.envLeft},         {expected.envRight, actual.envRight},
        {expected.lfoPhase, actual.lfoPhase},       {expected.oscPhaseLeft, actual.oscPhaseLeft},
        {expected.oscPhaseRight, actual.oscPhaseRight},
        {expected.rollLeft, actual.rollLeft},       {expected.rollRight, actual.rollRight}};
    for (const auto& [e, a] : fields) ASSERT_TRUE(sameFloat(e, a)) << e << " expected, " << a;
}

class KernelVariants : public ::testing::TestWithParam<const kernel::KernelSet*> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KernelVariants);

TEST_P(KernelVariants, MatchThePortableLoopToTheBit) {
    const kernel::KernelSet& tested = *GetParam();
    const kernel::KernelSet& plain = kernel::portableKernels();
    Random random(0x5eed2027u);
    constexpr int kCases = 4000;
    for (int c = 0; c < kCases; ++c) {
        EngineState start;
        deriveCoefficients(anyValues(random), anyRate(random), sharedWaveformTables(), start);
        anyRunningState(random, start);
        maybeStandStill(random, start);
        const float offset = random.chance(50) ? kAntiDenormalStart : -kAntiDenormalStart;
        const std::int32_t frames = anyFrameCount(random);
        const Arrangement arrangement = kArrangements[random.below(kArrangements.size())];
        const OutputMode mode = random.chance(50) ? OutputMode::adding : OutputMode::overwriting;
        const auto length = static_cast<std::size_t>(frames) + 1;
        Buffers initial{std::vector<float>(length), std::vector<float>(length),
                        std::vector<float>(length), std::vector<float>(length)};
        fillInput(random, initial.left, offset);
        fillInput(random, initial.right, offset);
        for (float& x : initial.outLeft) x = random.between(-1.0f, 1.0f);
        for (float& x : initial.outRight) x = random.between(-1.0f, 1.0f);

        SCOPED_TRACE("case " + std::to_string(c) + ", " + std::to_string(frames) + " frames, " +
                     arrangementName(arrangement) +
                     (mode == OutputMode::adding ? ", adding" : ", overwriting") +
                     (start.envelopeLock ? ", locked" : "") +
                     (kernel::isPitchModulated(start) ? ", modulated" : ""));
        Buffers expected = initial, actual = initial;
        EngineState expectedState = start, actualState = start;
        float expectedOffset = offset, actualOffset = offset;
        runWith(plain, expectedState, expectedOffset, arrange(expected, arrangement, frames), mode);
        runWith(tested, actualState, actualOffset, arrange(actual, arrangement, frames), mode);

        expectSameVectors(expected.left, actual.left, "left");
        expectSameVectors(expected.right, actual.right, "right");
        expectSameVectors(expected.outLeft, actual.outLeft, "left output");
        expectSameVectors(expected.outRight, actual.outRight, "right output");
        expectSameRunningState(expectedState, actualState);
        ASSERT_EQ(expectedOffset, actualOffset);
        if (HasFatalFailure()) return;
    }
}

std::vector<const kernel::KernelSet*> compiledVariants() {
    std::vector<const kernel::KernelSet*> sets;
    for (const kernel::KernelSet* set : kernel::availableKernelSets())
        if (set != &kernel::portableKernels()) sets.push_back(set);
    return sets;
}

INSTANTIATE_TEST_SUITE_P(EveryVariant, KernelVariants, ::testing::ValuesIn(compiledVariants()),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
}  // namespace orbitone
