// What the LV2 wrapper costs: the DSP binary's run against the Zyl path (the record's
// overwriting entry of orbitone.so), both loaded as their hosts load them, on the same
// stereo noise at 512 frames per call, for two factory programs. At the end, each LV2
// figure as a ratio to the Zyl figure of the same program, measured in the same run.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <lv2/core/lv2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "plugin_host.h"

namespace {

constexpr std::int32_t kFrames = 512;
constexpr float kSampleRate = 44100.0f;
constexpr std::uint32_t kParameters = 17;
constexpr std::uint32_t kInLeft = 17, kInRight = 18, kOutLeft = 19, kOutRight = 20;
// The programs measured, by index: "Default" (no pitch modulation) and "L - R Move".
constexpr std::int32_t kMeasured[] = {0, 4};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "lv2_bench: %s\n", what.c_str());
    std::exit(1);
}

// Stereo noise in -1..1, the same every run.
struct Buffers {
    std::vector<float> inL, inR, outL, outR;
    Buffers() : inL(kFrames), inR(kFrames), outL(kFrames), outR(kFrames) {
        std::uint32_t state = 0x1234567u;
        auto next = [&] {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return static_cast<float>(state) / 2147483648.0f - 1.0f;
        };
        for (std::int32_t k = 0; k < kFrames; ++k) {
            inL[k] = next();
            inR[k] = next();
        }
    }
};

// orbitone.so with one effect set up as zylhost sets it up, and the program's values.
struct ZylSide {
    zylhost::Host host;
    std::unique_ptr<zylhost::Plugin> plugin;
    std::array<float, kParameters> values{};

    explicit ZylSide(std::int32_t program) {
        std::string error;
        plugin = host.load(ORBITONE_PLUGIN, error);
        if (plugin == nullptr) fail(error);
        plugin->start(kSampleRate, kFrames);
        plugin->dispatch(zyl::plugOpSelectProgram, 0, program);
        for (std::uint32_t i = 0; i < kParameters; ++i)
            values[i] = plugin->readParameter(static_cast<std::int32_t>(i));
    }
};

// The DSP binary, loaded once.
const LV2_Descriptor* descriptor() {
    static const LV2_Descriptor* loaded = [] {
        void* library = dlopen(LV2_DSP_BINARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) fail(dlerror());
        auto entry = reinterpret_cast<const LV2_Descriptor* (*)(std::uint32_t)>(
            dlsym(library, "lv2_descriptor"));
        if (entry == nullptr || entry(0) == nullptr) fail("no descriptor in " LV2_DSP_BINARY);
        return entry(0);
    }();
    return loaded;
}

void setFrameCounter(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["ns/frame"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kFrames) * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The Zyl host's call: the record's overwriting entry. With `storeEveryBlock`, one
// parameter is stored before each block (so the coefficients are derived every time).
void zylPath(benchmark::State& state, std::int32_t program, bool storeEveryBlock) {
    ZylSide zyl(program);
    Buffers b;
    float* inputs[2] = {b.inL.data(), b.inR.data()};
    float* outputs[2] = {b.outL.data(), b.outR.data()};
    zyl::EffectRecord* record = zyl.plugin->record();
    float gain = zyl.values[9];
    for (auto _ : state) {
        if (storeEveryBlock) {
            gain = gain == zyl.values[9] ? zyl.values[9] * 0.5f : zyl.values[9];
            record->storeParameterProc(record, 9, gain);
        }
        record->processOverwritingProc(record, inputs, outputs, kFrames);
        benchmark::DoNotOptimize(b.outL.data());
        benchmark::DoNotOptimize(b.outR.data());
        benchmark::ClobberMemory();
    }
    setFrameCounter(state);
}

// The LV2 host's call: run, with the ports holding the program's values. With
// `changeEveryBlock`, one port's value changes before each run.
void lv2Path(benchmark::State& state, std::int32_t program, bool changeEveryBlock) {
    const std::array<float, kParameters> values = ZylSide(program).values;
    std::array<float, kParameters> controls = values;
    const LV2_Descriptor* d = descriptor();
    LV2_Handle instance = d->instantiate(d, kSampleRate, "", nullptr);
    if (instance == nullptr) fail("instantiate failed");
    Buffers b;
    for (std::uint32_t port = 0; port < kParameters; ++port)
        d->connect_port(instance, port, &controls[port]);
    d->connect_port(instance, kInLeft, b.inL.data());
    d->connect_port(instance, kInRight, b.inR.data());
    d->connect_port(instance, kOutLeft, b.outL.data());
    d->connect_port(instance, kOutRight, b.outR.data());
    d->activate(instance);
    for (auto _ : state) {
        if (changeEveryBlock)
            controls[9] = controls[9] == values[9] ? values[9] * 0.5f : values[9];
        d->run(instance, kFrames);
        benchmark::DoNotOptimize(b.outL.data());
        benchmark::DoNotOptimize(b.outR.data());
        benchmark::ClobberMemory();
    }
    setFrameCounter(state);
    d->deactivate(instance);
    d->cleanup(instance);
}

// Keeps every figure (the minimum when repetitions are asked for: on a shared machine,
// other work only ever adds time) and prints the ratios once all have run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (aggregate && run.aggregate_name != "min") continue;
            const auto it = run.counters.find("ns/frame");
            if (it == run.counters.end()) continue;
            const std::string name = run.run_name.str();
            if (aggregate || minimums.count(name) == 0) figures[name] = it->second;
            if (aggregate) minimums.insert(name);
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-52s %10s %8s\n", "512 frames per call", "ns/frame", "x Zyl");
        for (const auto& [name, ns] : figures) {
            std::string zylName = name;
            if (zylName.rfind("lv2 run", 0) == 0) zylName.replace(0, 7, "zyl processOverwriting");
            const auto zyl = figures.find(zylName);
            std::printf("%-52s %10.3f %8.3f\n", name.c_str(), ns,
                        zyl == figures.end() ? 0.0 : ns / zyl->second);
        }
    }

private:
    std::map<std::string, double> figures;
    std::set<std::string> minimums;
};

std::string programName(std::int32_t program) {
    ZylSide zyl(program);
    return zyl.plugin->text(zyl::plugOpProgramName);
}

double smallest(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

void registerAll() {
    for (const std::int32_t program : kMeasured) {
        const std::string name = programName(program);
        for (const bool change : {false, true}) {
            const std::string variant = change ? ", a change per block/" : "/";
            benchmark::RegisterBenchmark(("zyl processOverwriting" + variant + name).c_str(),
                                         zylPath, program, change)
                ->ComputeStatistics("min", smallest);
            benchmark::RegisterBenchmark(("lv2 run" + variant + name).c_str(), lv2Path,
                                         program, change)
                ->ComputeStatistics("min", smallest);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    registerAll();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
