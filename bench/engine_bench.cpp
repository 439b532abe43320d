// Cost of the signal loop per stereo frame for every factory program, next to a loop that
// only copies its input, at three block sizes; each instruction-set variant of the loop
// at the middle block size. At the end, every figure as a ratio to the copy loop of the
// same block size and to "Default" run the same way, measured in the same run (the
// medians when the benchmarks are repeated).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "coefficients.h"
#include "programs.h"
#include "signal_kernel.h"
#include "signal_loop.h"
#include "waveform_tables.h"

namespace {

using namespace orbitone;

constexpr std::int64_t kBlockSizes[] = {64, 512, 4096};
constexpr std::int64_t kVariantBlockSize = 512;
const char* const kCopyName = "copy";
const char* const kReferenceProgram = "Default";

// Stereo noise in -1..1, the same every run.
struct Buffers {
    std::vector<float> inL, inR, outL, outR;
    explicit Buffers(std::int64_t frames)
        : inL(frames), inR(frames), outL(frames), outR(frames) {
        std::uint32_t state = 0x1234567u;
        auto next = [&] {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return static_cast<float>(state) / 2147483648.0f - 1.0f;
        };
        for (std::int64_t k = 0; k < frames; ++k) {
            inL[k] = next();
            inR[k] = next();
        }
    }
};

void setFrameCounter(benchmark::State& state, std::int64_t frames) {
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["ns/frame"] = benchmark::Counter(
        static_cast<double>(state.iterations() * frames) * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// [kernel set or null for the loop processing uses, program]
void runEngine(benchmark::State& state, const kernel::KernelSet* set,
               const FactoryProgram* program) {
    const std::int64_t frames = state.range(0);
    Buffers b(frames);
    EngineState engine;
    deriveCoefficients(program->values, 44100.0f, sharedWaveformTables(), engine);
    float antiDenormal = kAntiDenormalStart;
    const float* inputs[2] = {b.inL.data(), b.inR.data()};
    float* outputs[2] = {b.outL.data(), b.outR.data()};
    const auto n = static_cast<std::int32_t>(frames);
    for (auto _ : state) {
        if (set == nullptr) {
            runSignalLoop(engine, antiDenormal, inputs, outputs, n, OutputMode::overwriting);
        } else {
            const kernel::LoopIo io{inputs[0], inputs[1], outputs[0], outputs[1], n};
            const bool guarded =
                !kernel::plainWrapSuffices(engine, antiDenormal, io, set->inputPeakBits(io));
            set->select(OutputMode::overwriting, engine, guarded)(engine, antiDenormal, io);
        }
        benchmark::DoNotOptimize(b.outL.data());
        benchmark::DoNotOptimize(b.outR.data());
        benchmark::ClobberMemory();
    }
    setFrameCounter(state, frames);
}

// The check that decides between the unguarded and the guarded loop, on its own.
void boundsCheck(benchmark::State& state, const FactoryProgram* program) {
    const std::int64_t frames = state.range(0);
    Buffers b(frames);
    EngineState engine;
    deriveCoefficients(program->values, 44100.0f, sharedWaveformTables(), engine);
    const kernel::LoopIo io{b.inL.data(), b.inR.data(), b.outL.data(), b.outR.data(),
                            static_cast<std::int32_t>(frames)};
    for (auto _ : state) benchmark::DoNotOptimize(kernel::plainWrapSuffices(engine, 1e-10f, io));
    setFrameCounter(state, frames);
}

// The reference: a plain loop that copies both inputs to the outputs.
void copyLoop(benchmark::State& state) {
    const std::int64_t frames = state.range(0);
    Buffers b(frames);
    const float* inputs[2] = {b.inL.data(), b.inR.data()};
    float* outputs[2] = {b.outL.data(), b.outR.data()};
    for (auto _ : state) {
        const float* inL = inputs[0];
        const float* inR = inputs[1];
        float* outL = outputs[0];
        float* outR = outputs[1];
        for (std::int64_t k = 0; k < frames; ++k) {
            outL[k] = inL[k];
            outR[k] = inR[k];
        }
        benchmark::DoNotOptimize(b.outL.data());
        benchmark::DoNotOptimize(b.outR.data());
        benchmark::ClobberMemory();
    }
    setFrameCounter(state, frames);
}

// "<program> [<set>]" for one kernel set's loop, "<program>" for the loop processing uses.
std::string engineName(const char* program, const kernel::KernelSet* set) {
    return set == nullptr ? program : std::string(program) + " [" + set->name + "]";
}

// Keeps every benchmark's ns/frame (the median where the runs are repeated) and prints the
// ratios once all have run, in the order the benchmarks were registered (they may run in
// another, interleaved).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<std::string> registered) : order(std::move(registered)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto it = run.counters.find("ns/frame");
            if (it == run.counters.end() || run.error_occurred) continue;
            const bool median =
                run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            Figure& figure = figures[run.run_name.str()];
            if (median || !figure.median) figure = {it->second, median};
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-34s %10s %8s %10s\n", "benchmark", "ns/frame", "x copy", "x Default");
        for (const std::string& name : order) {
            const auto it = figures.find(name);
            if (it == figures.end()) continue;  // filtered out
            const double ns = it->second.ns;
            const std::size_t slash = name.rfind('/');
            const std::string size = name.substr(slash + 1);
            const std::string base = name.substr(0, slash);
            std::printf("%-34s %10.2f %8s %10s\n", name.c_str(), ns,
                        ratio(ns, std::string(kCopyName) + "/" + size).c_str(),
                        ratio(ns, defaultCounterpart(base) + "/" + size).c_str());
        }
    }

private:
    struct Figure {
        double ns = 0.0;
        bool median = false;
    };

    // "Default [set]" for "<program> [set]", "Default" for "<program>", nothing otherwise.
    static std::string defaultCounterpart(const std::string& base) {
        if (base == kCopyName || base.rfind("bounds check", 0) == 0) return {};
        const std::size_t bracket = base.find(" [");
        return std::string(kReferenceProgram) +
               (bracket == std::string::npos ? "" : base.substr(bracket));
    }

    std::string ratio(double ns, const std::string& reference) {
        const auto it = figures.find(reference);
        if (it == figures.end() || it->second.ns <= 0.0) return "-";
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", ns / it->second.ns);
        return text;
    }

    std::map<std::string, Figure> figures;
    std::vector<std::string> order;
};

// Registers every benchmark; answers their names ("<name>/<frames>") in that order.
std::vector<std::string> registerAll() {
    std::vector<std::string> names;
    auto add = [&names](const std::string& name, std::int64_t frames, auto&&... function) {
        benchmark::RegisterBenchmark(name.c_str(), function...)->Arg(frames);
        names.push_back(name + "/" + std::to_string(frames));
    };
    for (const std::int64_t size : kBlockSizes) add(kCopyName, size, copyLoop);
    for (const FactoryProgram& p : kFactoryPrograms)
        for (const std::int64_t size : kBlockSizes)
            add(engineName(p.name, nullptr), size, runEngine, nullptr, &p);
    for (const FactoryProgram& p : kFactoryPrograms)
        if (std::string(p.name) == "L - R Move")
            for (const std::int64_t size : kBlockSizes) add("bounds check", size, boundsCheck, &p);
    // each instruction-set variant of the loop at the middle block size, for comparison
    for (const kernel::KernelSet* set : kernel::availableKernelSets())
        for (const FactoryProgram& p : kFactoryPrograms)
            add(engineName(p.name, set), kVariantBlockSize, runEngine, set, &p);
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(registerAll());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
