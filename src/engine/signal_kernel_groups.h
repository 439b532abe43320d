// The per-sample loop over groups of frames, written once against a group vocabulary `W`
// (W::kFrames frames side by side, both channels of each) and compiled by the kernel
// sources whose instruction set has wide registers.
//
// Only the modulation's recurrences (the envelopes, the LFO phase, the oscillator phases
// and the roll-off filters) run frame after frame, each on a pair of lanes (left, right).
// Everything between them carries no recurrence and runs for a whole group at once: the
// inputs and their levels, the LFO speed, both pitch terms and the steps, the table
// reads, the mix. Every value is computed from the same operands by the same operations in
// the same order as in the plain loop; where two operations are fused into one multiply-add,
// one of its products is exact in double (a product of two floats), so that the single
// rounding is the one the plain loop makes. The results are the same to the bit.
//
// Include only from a kernel source, after signal_kernel_loop.h (internal linkage).
#pragma once

#include <cstdint>
#include <utility>

#include "signal_kernel_loop.h"

namespace orbitone::kernel {
namespace {

// The loop for one call; unguarded (the bound has proved every step and index) and with the
// buffers arranged so that groups keep the plain order of reads and writes
// (groupsKeepFrameOrder).
//
// `W::Pair` is the vocabulary of the envelope and oscillator recurrences: a lane pair held
// so that W puts a frame's result into a group cheaply. The roll-off recurrence, whose chain
// is the loop's longest, runs on the plain two-lane vocabulary `V`.
template <class V, class W, bool Overwriting, bool EnvelopeLock, bool Modulated>
class GroupedLoop {
    using D2 = typename V::D2;
    using P = typename W::Pair;
    using P2 = typename P::D2;
    using WD = typename W::WD;    // both channels of every frame of a group, as doubles
    using WF = typename W::WF;    // the same as floats
    using WC = typename W::WC;    // a double in every lane
    using WFC = typename W::WFC;  // a float in every lane
    using WL = typename W::WL;    // one double per frame of a group
    static constexpr int kFrames = W::kFrames;
    using FrameIndices = std::make_integer_sequence<int, kFrames>;

public:
    // What one group hands from stage to stage.
    struct alignas(64) Slot {
        typename W::WDStore input, level, envelope, envPitch, step, phase, osc, rolls;
        typename W::WLStore lfoTerm, lfoPhase;
    };

    // The loop runs as nine stages, software-pipelined: in one iteration, stage s works on
    // group t - kStageStart[s]. A recurrence takes a group's inputs from a slot an earlier
    // iteration filled and leaves its results in another, which the next stage reads in a
    // later iteration; so the processor overlaps the chains of all recurrences, and the
    // vector work of a stage never waits for a chain. Gaps between the starts leave room for
    // the longer latencies (the LFO's table reads and the steps).
    enum Stage { levels, envelopes, envelopeTerms, lfo, steps, oscillator, tableReads, rollOff, mix };
    static constexpr std::int32_t kStageStart[9] = {0, 1, 3, 4, 5, 7, 8, 9, 11};
    static constexpr std::int32_t kDepth = kStageStart[mix];
    static constexpr std::int32_t kRingSize = 16;  // a power of two above the depth
    static_assert(kRingSize > kDepth && (kRingSize & (kRingSize - 1)) == 0);

    [[gnu::always_inline]] GroupedLoop(const EngineState& s, float antiDenormal,
                                       const LoopIo& io)
        : attackCoef(P::splat(s.attackCoef)),
          attackGain(P::splat(s.attackGain)),
          decayCoef(P::splat(s.decayCoef)),
          decayGain(P::splat(s.decayGain)),
          lfoIncrement(s.lfoIncrement),
          lfoIncrementW(W::splat(s.lfoIncrement)),
          lfoEnvDepth(W::splat(s.lfoEnvDepth)),
          lfoTable(s.lfoTable),
          oscLfoDepth(s.oscLfoDepth),
          lfoInvertRight(s.lfoInvertRight),
          oscEnvDepth(W::splat(s.oscEnvDepth)),
          envModFloor(W::splatF(kEnvModFloor)),
          oscIncrement(P::splat(s.oscIncrement)),
          oscIncrementW(W::splat(s.oscIncrement)),
          oscTable(s.oscTable),
          rollCoef(V::splat(s.rollCoef)),
          rollGain(W::splat(s.rollGain)),
          wetGain(W::splat(s.wetGain)),
          dryGain(W::splat(s.dryGain)),
          one(P::splat(1.0)),
          oneW(W::splat(1.0)),
          offsets(W::alternatingOffsets(antiDenormal)),
          inLeft(io.inLeft),
          inRight(io.inRight),
          outLeft(io.outLeft),
          outRight(io.outRight),
          env(P::pair(s.envLeft, EnvelopeLock ? s.envLeft : s.envRight)),
          lfoPhase(s.lfoPhase),
          oscPhase(P::pair(s.oscPhaseLeft, s.oscPhaseRight)),
          roll(V::pair(s.rollLeft, s.rollRight)) {}

    [[gnu::always_inline]] void run(std::int32_t frameCount, Slot* ring) {
        const std::int32_t groupCount = (frameCount + kFrames - 1) / kFrames;
        const int lastFrames = frameCount - (groupCount - 1) * kFrames;
        // Within the first and the last depth iterations some stages have no group, and
        // the last group may be partial; in between every stage runs on a whole group.
        auto inCall = [groupCount, lastFrames](std::int32_t g) {
            return g < 0 || g >= groupCount ? 0 : g == groupCount - 1 ? lastFrames : kFrames;
        };
        auto whole = [](std::int32_t) { return kFrames; };
        std::int32_t t = 0;
        for (; t < kDepth && t < groupCount; ++t) stages(ring, t, inCall);
        for (; t < groupCount - 1; ++t) stages(ring, t, whole);
        for (; t < groupCount + kDepth; ++t) stages(ring, t, inCall);
    }

    // 5. the running state back (the offset is the caller's: it depends on the count only)
    [[gnu::always_inline]] void writeBack(EngineState& s) const {
        s.envLeft = static_cast<float>(P::left(env));
        if constexpr (!EnvelopeLock) s.envRight = static_cast<float>(P::right(env));
        s.lfoPhase = static_cast<float>(lfoPhase);
        s.oscPhaseLeft = static_cast<float>(P::left(oscPhase));
        s.oscPhaseRight = static_cast<float>(P::right(oscPhase));
        s.rollLeft = static_cast<float>(V::left(roll));
        s.rollRight = static_cast<float>(V::right(roll));
    }

private:
    // `framesOf(g)`: how many frames group g has in this call, 0 for none.
    template <class FramesOf>
    [[gnu::always_inline]] void stages(Slot* ring, std::int32_t t, FramesOf framesOf) {
        std::int32_t g = t - kStageStart[levels];
        if (const int n = framesOf(g)) levelsOf(slotOf(ring, g), g, n);
        g = t - kStageStart[envelopes];
        if (const int n = framesOf(g)) envelopesOf(slotOf(ring, g), n, FrameIndices{});
        if constexpr (Modulated) {
            g = t - kStageStart[envelopeTerms];
            if (framesOf(g)) envelopeTermsOf(slotOf(ring, g));
            g = t - kStageStart[lfo];
            if (const int n = framesOf(g)) lfoOf(slotOf(ring, g), n, FrameIndices{});
            g = t - kStageStart[steps];
            if (framesOf(g)) stepsOf(slotOf(ring, g));
        }
        g = t - kStageStart[oscillator];
        if (const int n = framesOf(g)) oscillatorOf(slotOf(ring, g), n, FrameIndices{});
        g = t - kStageStart[tableReads];
        if (framesOf(g)) tableReadsOf(slotOf(ring, g));
        g = t - kStageStart[rollOff];
        if (const int n = framesOf(g)) rollOffOf(slotOf(ring, g), n, FrameIndices{});
        g = t - kStageStart[mix];
        if (const int n = framesOf(g)) mixOf(slotOf(ring, g), g, n);
    }

    [[gnu::always_inline]] static Slot& slotOf(Slot* ring, std::int32_t g) {
        return ring[g & (kRingSize - 1)];
    }

    // Step 4.1, the inputs plus the offset, and their levels for 4.2, 4.3.
    [[gnu::always_inline]] void levelsOf(Slot& slot, std::int32_t g, int n) {
        const std::int32_t k = g * kFrames;
        const WD x = W::widen(W::addF(W::load(inLeft + k, inRight + k, n), offsets));
        W::put(slot.input, x);
        WD level = W::abs(x);
        if constexpr (EnvelopeLock) level = W::duplicateLeft(level);
        W::put(slot.level, level);
    }

    // 4.2, 4.3 the envelopes, frame by frame. level * gain is exact (two floats), so the
    // fused multiply-add rounds env * coef + level * gain once after env * coef, as the
    // plain loop does.
    template <int J>
    [[gnu::always_inline]] void envelopeFrame(const Slot& slot, WD& group, int n) {
        if (J < n) {
            const P2 level = P::loadPair(W::pairAt(slot.level, J));
            const P2 rising = P::mulAddExact(level, attackGain, P::mul(env, attackCoef));
            const P2 falling = P::mulAddExact(level, decayGain, P::mul(env, decayCoef));
            env = P::selectGreater(level, env, rising, falling);
            group = W::template withPair<J>(group, env);
        }
    }
    template <int... J>
    [[gnu::always_inline]] void envelopesOf(Slot& slot, int n, std::integer_sequence<int, J...>) {
        WD group = W::zero();
        (envelopeFrame<J>(slot, group, n), ...);
        if constexpr (Modulated) {
            W::put(slot.envelope, group);
        } else {
            // unmodulated, the LFO only advances (its speed factor is exactly 1)
            for (int j = 0; j < n; ++j) {
                lfoPhase += lfoIncrement;
                if (lfoPhase >= 1.0) lfoPhase -= 1.0;
            }
        }
    }

    // The LFO speed of 4.4 (from the left envelopes) and the envelope pitch term of 4.6,
    // limited below, for the group.
    [[gnu::always_inline]] void envelopeTermsOf(Slot& slot) {
        const WD e = W::get(slot.envelope);
        W::putL(slot.lfoTerm,
                W::mulL(lfoIncrementW, W::addL(oneW, W::mulL(lfoEnvDepth, W::leftLanes(e)))));
        const WF envMod = W::raiseTo(envModFloor, W::narrow(W::mul(oscEnvDepth, e)));
        W::put(slot.envPitch, W::add(oneW, W::widen(envMod)));
    }

    // 4.4 the LFO phase, frame by frame. Unguarded, every speed term is finite and not
    // negative, so the phase only grows until it wraps: when it is still below 1 after the
    // whole group, no frame of the group wrapped, and one comparison does for all of them.
    template <int J>
    [[gnu::always_inline]] void lfoFrame(const Slot& slot, double (&phases)[kFrames], int n) {
        if (J < n) {
            lfoPhase += W::frameLane(slot.lfoTerm, J);
            if (lfoPhase >= 1.0) lfoPhase -= 1.0;
            phases[J] = lfoPhase;
        }
    }
    template <int... J>
    [[gnu::always_inline]] void lfoOf(Slot& slot, int n, std::integer_sequence<int, J...>) {
        double phases[kFrames] = {};
        if (n == kFrames) {
            const double start = lfoPhase;
            ((lfoPhase += W::frameLane(slot.lfoTerm, J), phases[J] = lfoPhase), ...);
            if (lfoPhase >= 1.0) [[unlikely]] {
                lfoPhase = start;
                (lfoFrame<J>(slot, phases, n), ...);
            }
        } else {
            (lfoFrame<J>(slot, phases, n), ...);
        }
        W::putPhases(slot.lfoPhase, phases);
    }

    // 4.5 the LFO's table reads and pitch terms (negated on the right when inverted), and
    // the steps of 4.7, 4.8 for the group: oscIncrement times each frame's LFO factor,
    // then times the envelope factor.
    [[gnu::always_inline]] void stepsOf(Slot& slot) {
        const WL lfoMod =
            W::widenL(W::lfoModulation(lfoTable, W::getL(slot.lfoPhase), oscLfoDepth));
        const WL left = W::mulL(oscIncrementW, W::addL(oneW, lfoMod));
        // 1 + (-m) is 1 - m to the bit
        const WD scaled =
            lfoInvertRight ? W::pairs(left, W::mulL(oscIncrementW, W::subL(oneW, lfoMod)))
                           : W::pairs(left);
        W::put(slot.step, W::mul(scaled, W::get(slot.envPitch)));
    }

    // 4.7, 4.8 the oscillator phases, frame by frame.
    template <int J>
    [[gnu::always_inline]] void oscillatorFrame(const Slot& slot, WD& group, int n) {
        if (J < n) {
            const P2 step = Modulated ? P::loadPair(W::pairAt(slot.step, J)) : oscIncrement;
            oscPhase = P::wrapOnce(P::add(oscPhase, step), one);
            group = W::template withPair<J>(group, oscPhase);
        }
    }
    template <int... J>
    [[gnu::always_inline]] void oscillatorOf(Slot& slot, int n, std::integer_sequence<int, J...>) {
        WD group = W::zero();
        (oscillatorFrame<J>(slot, group, n), ...);
        W::put(slot.phase, group);
    }

    // 4.9 the oscillator's table reads for the group, times the roll-off gain: the exact
    // product the filter adds.
    [[gnu::always_inline]] void tableReadsOf(Slot& slot) {
        W::put(slot.osc, W::mul(rollGain, W::widen(W::lookup(oscTable, W::get(slot.phase)))));
    }

    // 4.10, 4.11 the roll-off filters, frame by frame, rounded to float every frame.
    template <int J>
    [[gnu::always_inline]] void rollFrame(const Slot& slot, WD& group, int n) {
        if (J < n) {
            const D2 product = V::loadPair(W::pairAt(slot.osc, J));
            roll = V::widen(V::narrow(V::mulAddExact(rollCoef, roll, product)));
            group = W::template withPair<J>(group, roll);
        }
    }
    template <int... J>
    [[gnu::always_inline]] void rollOffOf(Slot& slot, int n, std::integer_sequence<int, J...>) {
        WD group = W::zero();
        (rollFrame<J>(slot, group, n), ...);
        W::put(slot.rolls, group);
    }

    // 4.10, 4.11 the mix and the outputs of the group. dryGain * x is exact (two floats), so
    // the fused multiply-add rounds the sum once after wetGain * roll * x, as the plain
    // loop does.
    [[gnu::always_inline]] void mixOf(Slot& slot, std::int32_t g, int n) {
        const WD x = W::get(slot.input);
        const WD y = W::mulAddExact(dryGain, x, W::mul(W::mul(wetGain, W::get(slot.rolls)), x));
        const std::int32_t k = g * kFrames;
        if constexpr (Overwriting)
            W::store(outLeft + k, outRight + k, W::narrow(y), n);
        else
            W::storeAdded(outLeft + k, outRight + k, y, n);
    }

    const P2 attackCoef, attackGain, decayCoef, decayGain;
    const double lfoIncrement;
    const WC lfoIncrementW, lfoEnvDepth;
    const float* const lfoTable;
    const float oscLfoDepth;
    const bool lfoInvertRight;
    const WC oscEnvDepth;
    const WFC envModFloor;
    const P2 oscIncrement;
    const WC oscIncrementW;
    const float* const oscTable;
    const D2 rollCoef;
    const WC rollGain, wetGain, dryGain;
    const P2 one;
    const WC oneW;
    const WFC offsets;
    const float* const inLeft;
    const float* const inRight;
    float* const outLeft;
    float* const outRight;

    // the running state; locked, both lanes of env carry the left envelope
    P2 env;
    double lfoPhase;
    P2 oscPhase;
    D2 roll;
};

// [steps 2 to 5 of a processing call] The loop over groups of frames where the buffers
// allow it (groupsKeepFrameOrder), the frame-by-frame loop elsewhere.
template <class V, class W, bool Overwriting, bool EnvelopeLock, bool Modulated>
void runUnguardedLoop(EngineState& s, float& antiDenormal, const LoopIo& io) {
    if (!groupsKeepFrameOrder(io)) {
        runLoop<V, Overwriting, EnvelopeLock, false, Modulated>(s, antiDenormal, io);
        return;
    }
    using Loop = GroupedLoop<V, W, Overwriting, EnvelopeLock, Modulated>;
    typename Loop::Slot ring[Loop::kRingSize];
    Loop loop(s, antiDenormal, io);
    loop.run(io.frameCount, ring);
    loop.writeBack(s);
    // the offset's sign flips once per frame
    if (io.frameCount % 2 != 0) antiDenormal = -antiDenormal;
}

// The frame-by-frame set of signal_kernel_loop.h with the unguarded loops replaced by
// runUnguardedLoop.
template <class V, class W>
constexpr KernelSet makeGroupedKernelSet(const char* name) {
    KernelSet set = makeKernelSet<V>(name);
    auto unguarded = [&set]<bool Overwriting, bool EnvelopeLock>() {
        set.kernels[Overwriting][EnvelopeLock][0][0] =
            runUnguardedLoop<V, W, Overwriting, EnvelopeLock, false>;
        set.kernels[Overwriting][EnvelopeLock][0][1] =
            runUnguardedLoop<V, W, Overwriting, EnvelopeLock, true>;
    };
    unguarded.template operator()<false, false>();
    unguarded.template operator()<false, true>();
    unguarded.template operator()<true, false>();
    unguarded.template operator()<true, true>();
    return set;
}

}  // namespace
}  // namespace orbitone::kernel
