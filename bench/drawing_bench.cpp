// Cost of copying a panel-sized block (352 x 262 colour pixels): the raster's opaque
// blit, its keyed copy, the blend, and CImage's drawing through each keyed strategy,
// each as a ratio to a memcpy of the same bytes measured in the same run. On a busy
// machine, --benchmark_repetitions=N reports the ratios of the medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "back_buffer.h"
#include "image.h"
#include "image_library.h"
#include "library.h"
#include "paint_context.h"
#include "raster.h"
#include "ratio_reporter.h"

namespace {

using namespace orbitone;
namespace pf = orbitone::platform;

constexpr std::int32_t kWidth = 352;
constexpr std::int32_t kHeight = 262;
// This is 352 × 262 × 4 = 368,896 bytes. It is 64-bit so that multiplying it by the iteration
// count in setBytes cannot overflow.
constexpr std::int64_t kBytes = std::int64_t{kWidth} * kHeight * 4;

// A bitmap in a memory context, filled with noise of which about a third is white (the
// key colour), as artwork with a keyed background has.
struct Canvas {
    // Seeds 1 and 2 give the source and the destination different noise.
    explicit Canvas(std::uint32_t seed)
        : bitmap(pf::Bitmap::create(kWidth, kHeight, pf::PixelFormat::Xrgb32)),
          dc(pf::createMemoryDC(nullptr)) {
        // The bitmap is selected into the memory context, so blits through `dc` read and write
        // these same pixels.
        dc->select(bitmap.get());
        std::uint32_t state = seed;
        for (std::int32_t y = 0; y < kHeight; ++y)
            for (std::int32_t x = 0; x < kWidth; ++x) {
                // This is a linear congruential step, wrapping modulo 2^32. The top three bits
                // (0..7) below 3 pick white in 3 of 8 cases. Otherwise bits 8..31 give a colour
                // with the top byte zero.
                state = state * 1664525u + 1013904223u;
                bitmap->surface().row32(y)[x] =
                    (state >> 29) < 3 ? 0x00FFFFFFu : (state >> 8) & 0x00FFFFFFu;
            }
    }
    std::unique_ptr<pf::Bitmap> bitmap;
    std::unique_ptr<pf::DeviceContext> dc;
};

// This is the byte count per iteration. The library reports bytes per second from it.
void setBytes(benchmark::State& state) { state.SetBytesProcessed(state.iterations() * kBytes); }

void memcpyBlock(benchmark::State& state) {
    Canvas source(1), dest(2);
    for (auto _ : state) {
        std::memcpy(dest.bitmap->surface().pixels, source.bitmap->surface().pixels,
                    std::size_t(kBytes));
        // This makes the compiler treat memory as written, so the copy is not optimised away
        // across iterations.
        benchmark::ClobberMemory();
    }
    setBytes(state);
}

void opaqueBlit(benchmark::State& state) {
    Canvas source(1), dest(2);
    for (auto _ : state) {
        pf::blit(*dest.dc, {0, 0}, {kWidth, kHeight}, *source.dc, {0, 0}, pf::BlitOp::Copy);
        benchmark::ClobberMemory();
    }
    setBytes(state);
}

struct Library {
    // The image library is loaded on construction and freed when the benchmark function returns.
    Library() : handle(pf::loadLibrary(pf::kImageLibraryName)) {}
    ~Library() { pf::freeLibrary(handle); }
    pf::Library* handle;
};

void keyedBlit(benchmark::State& state) {
    Library library;
    // The function is looked up by name in the loaded library and cast to the keyed-copy
    // signature.
    auto keyed = reinterpret_cast<pf::KeyedCopyFunction>(
        pf::findLibraryFunction(library.handle, pf::kKeyedCopyFunctionName));
    Canvas source(1), dest(2);
    for (auto _ : state) {
        // The key is white, matching the roughly 3 in 8 white pixels the noise holds.
        keyed(*dest.dc, {0, 0}, {kWidth, kHeight}, *source.dc, {0, 0}, pf::kPlatformWhite);
        benchmark::ClobberMemory();
    }
    setBytes(state);
}

void blendBlit(benchmark::State& state) {
    Library library;
    auto blend = reinterpret_cast<pf::BlendCopyFunction>(
        pf::findLibraryFunction(library.handle, pf::kBlendCopyFunctionName));
    Canvas source(1), dest(2);
    for (auto _ : state) {
        blend(*dest.dc, {0, 0}, {kWidth, kHeight}, *source.dc, {0, 0}, 128);
        benchmark::ClobberMemory();
    }
    setBytes(state);
}

// CImage::drawImageKeyed into a back buffer: 1 with a key mask, 2 with the library's
// keyed copy, 3 with neither.
void imageKeyed(benchmark::State& state) {
    // The strategy is the benchmark's argument, 1, 2 or 3.
    const auto strategy = state.range(0);
    // For strategy 3 the library is declared without a keyed copy, so CImage cannot use one.
    pf::setImageLibraryContents({.present = true, .keyedCopy = strategy != 3});
    pf::Library* library = lookUpOptionalBlendFunctions();
    Canvas art(1);
    // The image is released with release() at the end rather than deleted.
    auto* image = new CImage(kWidth, kHeight);
    {
        // The art is copied into the image through a back buffer that paints into it. The block
        // ends that buffer's life before the timed loop.
        CBackBuffer paint(nullptr, image, true);
        pf::blit(*paint.getPlatformDC(), {0, 0}, {kWidth, kHeight}, *art.dc, {0, 0},
                 pf::BlitOp::Copy);
        // The key mask is built only for strategy 1, from the pixels just copied in.
        if (strategy == 1) image->buildKeyMask(paint, {0, 0});
    }
    CBackBuffer buffer(nullptr, kWidth, kHeight, colorBlack);
    for (auto _ : state) {
        image->drawImageKeyed(buffer, {0, 0, kWidth, kHeight}, {0, 0});
        benchmark::ClobberMemory();
    }
    setBytes(state);
    image->release();
    // The global library state and blend-function table are reset, so the next strategy's run
    // starts empty.
    pf::freeLibrary(library);
    pf::setImageLibraryContents({});
    optionalBlendFunctions() = {};
}

void imageOpaque(benchmark::State& state) {
    // Nothing is painted into this image; the timing covers its opaque draw of whatever it holds.
    auto* image = new CImage(kWidth, kHeight);
    CBackBuffer buffer(nullptr, kWidth, kHeight, colorBlack);
    for (auto _ : state) {
        image->drawImage(buffer, {0, 0, kWidth, kHeight}, {0, 0});
        benchmark::ClobberMemory();
    }
    setBytes(state);
    image->release();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RegisterBenchmark("memcpy", memcpyBlock)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("blit opaque", opaqueBlit)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("blit keyed", keyedBlit)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("blit blended", blendBlit)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("CImage opaque", imageOpaque)->Unit(benchmark::kNanosecond);
    // Each strategy is registered separately, and the library appends the argument, giving "CImage
    // keyed/1" through "/3".
    for (int strategy : {1, 2, 3})
        benchmark::RegisterBenchmark("CImage keyed", imageKeyed)
            ->Arg(strategy)
            ->Unit(benchmark::kNanosecond);
    // The reporter compares a name's first word plus " memcpy", but no such name is registered
    // here. So "blit opaque" looks for "blit memcpy", finds none, and every figure is divided by
    // "memcpy".
    orbitone::bench::RatioReporter reporter("memcpy", "352 x 262 block");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
