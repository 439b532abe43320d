// The signal loop for processors with AVX-512 (foundation, vector length and doubleword
// and quadword instructions) besides AVX2 and FMA; this file alone is compiled with those
// instruction sets enabled, and it runs only where the processor reports them. The code is
// the AVX2 set's: compiled for AVX-512 it selects with mask registers and has 32 vector
// registers, at the same 256-bit width.
#include "signal_kernel_loop.h"
#include "x86_lanes.h"
#include "x86_groups.h"
#include "signal_kernel_groups.h"

#if !defined(__AVX512F__) || !defined(__AVX512VL__) || !defined(__AVX512DQ__)
#error "signal_kernel_avx512.cpp must be compiled with AVX-512 F, VL and DQ enabled"
#endif

namespace orbitone::kernel {
namespace {
constexpr KernelSet kAvx512 = makeGroupedKernelSet<X86Lanes, X86Groups>("avx512");
}  // namespace

const KernelSet& avx512Kernels() { return kAvx512; }

}  // namespace orbitone::kernel
