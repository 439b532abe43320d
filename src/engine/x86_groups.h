// The group vocabulary of the signal loop on x86-64: four frames at a time, both channels
// of each, as two 256-bit registers of doubles ([L0 R0 L1 R1], [L2 R2 L3 R3]) or two
// 128-bit registers of floats in the same order. Compiled with AVX2 and FMA, or with
// AVX-512 as well: then at the same 256-bit width (so that every vector port stays
// available), with mask registers for the selections and the envelope and oscillator
// recurrences on a lane pair held twice in a 256-bit register.
//
// Include only from a kernel source, after signal_kernel_loop.h and x86_lanes.h, whose
// constants and two-lane vocabulary it uses (internal linkage, see there).
#pragma once

#include <immintrin.h>

#include <cstdint>

#if !defined(__AVX2__) || !defined(__FMA__)
#error "x86_groups.h needs AVX2 and FMA"
#endif

namespace orbitone::kernel {
namespace {

// A lane pair [left, right] held twice, [L R L R]: the two-lane vocabulary of the loop for
// the envelope and oscillator recurrences where the processor has AVX-512. A frame's result
// then goes into a group with a blend rather than a shuffle.
struct X86TwinLanes {
    using D2 = __m256d;

    static D2 splat(double v) { return _mm256_set1_pd(v); }
    static D2 pair(double left, double right) { return _mm256_setr_pd(left, right, left, right); }
    static double left(D2 v) { return _mm256_cvtsd_f64(v); }
    static double right(D2 v) {
        const __m128d low = _mm256_castpd256_pd128(v);
        return _mm_cvtsd_f64(_mm_unpackhi_pd(low, low));
    }
    static D2 loadPair(const double* at) {
        return _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(at));
    }

    static D2 add(D2 a, D2 b) { return _mm256_add_pd(a, b); }
    static D2 mul(D2 a, D2 b) { return _mm256_mul_pd(a, b); }
    // a * b + c for a product that is exact in double (two floats), where fusing the two
    // operations gives the same result as rounding them one by one.
    static D2 mulAddExact(D2 a, D2 b, D2 c) { return _mm256_fmadd_pd(a, b, c); }

#if defined(__AVX512VL__)
    // a > b ? ifGreater : otherwise, lane by lane (otherwise when unordered).
    static D2 selectGreater(D2 a, D2 b, D2 ifGreater, D2 otherwise) {
        return _mm256_mask_blend_pd(_mm256_cmp_pd_mask(a, b, _CMP_GT_OQ), otherwise, ifGreater);
    }
    // Subtracts 1 from each lane that is at least 1.
    static D2 wrapOnce(D2 phase, D2 one) {
        return _mm256_mask_sub_pd(phase, _mm256_cmp_pd_mask(phase, one, _CMP_GE_OQ), phase, one);
    }
#endif
};

struct X86Groups {
    static constexpr int kFrames = 4;
    // With mask registers a selection costs the twin lanes nothing; without them the
    // plain pair's blends and one shuffle per frame come out cheaper.
#if defined(__AVX512VL__)
    using Pair = X86TwinLanes;
#else
    using Pair = X86Lanes;
#endif

    struct WD {  // frames 0, 1 and frames 2, 3
        __m256d low, high;
    };
    struct WF {
        __m128 low, high;
    };
    using WC = __m256d;   // the same double in every lane
    using WFC = __m128;   // the same float in every lane
    using WL = __m256d;   // one double per frame, in frame order unless said otherwise

    // Groups parked in memory between two stages; frame j's pair at lanes 2j, 2j + 1.
    struct alignas(32) WDStore {
        double lanes[2 * kFrames];
    };
    struct alignas(32) WLStore {
        double lanes[kFrames];
    };
    static void put(WDStore& at, WD v) {
        _mm256_store_pd(at.lanes, v.low);
        _mm256_store_pd(at.lanes + 4, v.high);
    }
    static WD get(const WDStore& at) {
        return {_mm256_load_pd(at.lanes), _mm256_load_pd(at.lanes + 4)};
    }
    static const double* pairAt(const WDStore& at, int frame) { return at.lanes + 2 * frame; }
    static void putL(WLStore& at, WL v) { _mm256_store_pd(at.lanes, v); }
    static WL getL(const WLStore& at) { return _mm256_load_pd(at.lanes); }
    static void putPhases(WLStore& at, const double (&phases)[kFrames]) {
        putL(at, _mm256_setr_pd(phases[0], phases[1], phases[2], phases[3]));
    }
    // Frame `frame`'s value in a store of leftLanes.
    static double frameLane(const WLStore& at, int frame) {
        constexpr int kLaneOfFrame[kFrames] = {0, 2, 1, 3};
        return at.lanes[kLaneOfFrame[frame]];
    }

    // Frame J's pair replaced by the lane pair `pair` holds.
    template <int J>
    static WD withPair(WD v, X86TwinLanes::D2 pair) {
        static_assert(J >= 0 && J < kFrames);
        constexpr int kLanes = J % 2 == 0 ? 0x3 : 0xC;
        if constexpr (J < 2)
            v.low = _mm256_blend_pd(v.low, pair, kLanes);
        else
            v.high = _mm256_blend_pd(v.high, pair, kLanes);
        return v;
    }
    template <int J>
    static WD withPair(WD v, __m128d pair) {
        static_assert(J >= 0 && J < kFrames);
        if constexpr (J == 0) v.low = _mm256_insertf128_pd(v.low, pair, 0);
        if constexpr (J == 1) v.low = _mm256_insertf128_pd(v.low, pair, 1);
        if constexpr (J == 2) v.high = _mm256_insertf128_pd(v.high, pair, 0);
        if constexpr (J == 3) v.high = _mm256_insertf128_pd(v.high, pair, 1);
        return v;
    }

    static WD zero() { return {_mm256_setzero_pd(), _mm256_setzero_pd()}; }
    static WC splat(double v) { return _mm256_set1_pd(v); }
    static WFC splatF(float v) { return _mm_set1_ps(v); }
    // The offset of each frame of a group: d, -d, d, -d (a group starts at an even frame).
    static WFC alternatingOffsets(float d) { return _mm_setr_ps(d, d, -d, -d); }

    static WD widen(WF v) { return {_mm256_cvtps_pd(v.low), _mm256_cvtps_pd(v.high)}; }
    static WF narrow(WD v) { return {_mm256_cvtpd_ps(v.low), _mm256_cvtpd_ps(v.high)}; }
    static WL widenL(__m128 v) { return _mm256_cvtps_pd(v); }

    static WD add(WC a, WD b) { return {_mm256_add_pd(a, b.low), _mm256_add_pd(a, b.high)}; }
    static WD mul(WD a, WD b) {
        return {_mm256_mul_pd(a.low, b.low), _mm256_mul_pd(a.high, b.high)};
    }
    static WD mul(WC a, WD b) { return {_mm256_mul_pd(a, b.low), _mm256_mul_pd(a, b.high)}; }
    // a * b + c for products a * b that are exact in double (two floats).
    static WD mulAddExact(WC a, WD b, WD c) {
        return {_mm256_fmadd_pd(a, b.low, c.low), _mm256_fmadd_pd(a, b.high, c.high)};
    }
    static WL addL(WL a, WL b) { return _mm256_add_pd(a, b); }
    static WL subL(WL a, WL b) { return _mm256_sub_pd(a, b); }
    static WL mulL(WL a, WL b) { return _mm256_mul_pd(a, b); }
    static WD abs(WD v) {
        const __m256d sign = _mm256_set1_pd(-0.0);
        return {_mm256_andnot_pd(sign, v.low), _mm256_andnot_pd(sign, v.high)};
    }
    static WD duplicateLeft(WD v) { return {_mm256_movedup_pd(v.low), _mm256_movedup_pd(v.high)}; }
    // The left lanes, in the frame order 0, 2, 1, 3 (see frameLane).
    static WL leftLanes(WD v) { return _mm256_unpacklo_pd(v.low, v.high); }
    // Per-frame values to both lanes of each frame; or to the left lanes, with the right
    // lanes from `right`.
    static WD pairs(WL v) {
        return {_mm256_permute4x64_pd(v, 0x50), _mm256_permute4x64_pd(v, 0xFA)};
    }
    static WD pairs(WL left, WL right) {
#if defined(__AVX512VL__)
        return {_mm256_permutex2var_pd(left, _mm256_setr_epi64x(0, 4, 1, 5), right),
                _mm256_permutex2var_pd(left, _mm256_setr_epi64x(2, 6, 3, 7), right)};
#else
        const __m256d even = _mm256_unpacklo_pd(left, right);  // frames 0, 2
        const __m256d odd = _mm256_unpackhi_pd(left, right);   // frames 1, 3
        return {_mm256_permute2f128_pd(even, odd, 0x20), _mm256_permute2f128_pd(even, odd, 0x31)};
#endif
    }

    static WF addF(WF a, WFC b) { return {_mm_add_ps(a.low, b), _mm_add_ps(a.high, b)}; }
    // floor > v ? floor : v, lane by lane; a NaN stays NaN.
    static WF raiseTo(WFC floor, WF v) {
        return {_mm_max_ps(floor, v.low), _mm_max_ps(floor, v.high)};
    }

    // The first n frames of both channels (n = kFrames: all), the rest 0; nothing beyond
    // them is read.
    static WF load(const float* left, const float* right, int n) {
        __m128 l, r;
        if (n == kFrames) {
            l = _mm_loadu_ps(left);
            r = _mm_loadu_ps(right);
        } else {
            l = _mm_maskload_ps(left, firstFrames(n));
            r = _mm_maskload_ps(right, firstFrames(n));
        }
        return {_mm_unpacklo_ps(l, r), _mm_unpackhi_ps(l, r)};
    }
    // Stores the first n frames of both channels; nothing beyond them is written.
    static void store(float* left, float* right, WF v, int n) {
        const __m128 l = _mm_shuffle_ps(v.low, v.high, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 r = _mm_shuffle_ps(v.low, v.high, _MM_SHUFFLE(3, 1, 3, 1));
        if (n == kFrames) {
            _mm_storeu_ps(left, l);
            _mm_storeu_ps(right, r);
        } else {
            _mm_maskstore_ps(left, firstFrames(n), l);
            _mm_maskstore_ps(right, firstFrames(n), r);
        }
    }
    // Each output becomes float(y + output). The outputs do not overlap each other here,
    // so reading both before writing either is the plain loop's order.
    static void storeAdded(float* left, float* right, WD y, int n) {
        const WD before = widen(load(left, right, n));
        const WD sum = {_mm256_add_pd(y.low, before.low), _mm256_add_pd(y.high, before.high)};
        store(left, right, narrow(sum), n);
    }

    // The table samples at the phases' positions: the integer part of 4000 times the
    // phase. Should a position not lie in 0 .. kLastSample, it is still one inside the
    // table: the conversion gives INT32_MIN for what it cannot convert, and every negative
    // integer is above kLastSample as unsigned.
    static WF lookup(const float* table, WD phases) {
        return {_mm_i32gather_ps(table, positions(phases.low), 4),
                _mm_i32gather_ps(table, positions(phases.high), 4)};
    }
    // The LFO term of each frame's phase: depth times the table sample, rounded to float
    // (the product of two floats is exact in double, so float multiplication rounds it
    // the same way).
    static __m128 lfoModulation(const float* table, WL phases, float depth) {
        return _mm_mul_ps(_mm_set1_ps(depth), _mm_i32gather_ps(table, positions(phases), 4));
    }

private:
    static __m128i firstFrames(int n) {
        return _mm_cmpgt_epi32(_mm_set1_epi32(n), _mm_setr_epi32(0, 1, 2, 3));
    }
    static __m128i positions(__m256d phases) {
        const __m128i p =
            _mm256_cvttpd_epi32(_mm256_mul_pd(phases, _mm256_set1_pd(kTableLength)));
        return _mm_min_epu32(p, _mm_set1_epi32(static_cast<int>(kLastSample)));
    }
};

}  // namespace
}  // namespace orbitone::kernel
