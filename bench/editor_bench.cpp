// The effect's panel on the headless screen, opened through the record as a host opens
// it: a full repaint of the panel, one knob's repaint at the editor's idle, an idle with
// nothing to repaint, and opening plus closing the editor, each next to a memcpy of the
// panel's pixels measured in the same run; the repaints also at a device scale of 2, next
// to a memcpy of the four times as many device pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "frame.h"
#include "headless.h"
#include "modulator_editor.h"
#include "modulator_effect.h"
#include "panel_views.h"
#include "ratio_reporter.h"
#include "windowing.h"
#include "zyl_abi.h"

namespace {

using namespace orbitone;
namespace pf = orbitone::platform;

constexpr std::size_t kPanelBytes = std::size_t{352} * 262 * 4;
constexpr pf::DeviceScale k2x = pf::DeviceScale::fromHalves(4);

// A host window on a fresh headless screen and the effect, its editor open in it.
class OpenPanel {
public:
    explicit OpenPanel(pf::DeviceScale scale = {}) {
        pf::headless::reset();
        host = pf::headless::createHostWindow({"BenchHost", "Host", pf::kStyleVisible,
                                               {0, 0, scale.toDevice32(352), scale.toDevice32(262)},
                                               nullptr, nullptr});
        effect = new ModulatorEffect(nullptr);
        editor().setHostDeviceScale(scale);
        dispatch(zyl::plugOpEditorOpen, host);
        pf::dispatchPendingMessages();
        dispatch(zyl::plugOpEditorIdle);
    }
    ~OpenPanel() {
        dispatch(zyl::plugOpEditorClose);
        delete effect;
        pf::headless::reset();
    }
    std::intptr_t dispatch(std::int32_t opcode, void* pointer = nullptr) {
        zyl::EffectRecord* record = effect->effectRecord();
        return record->dispatchProc(record, opcode, 0, 0, pointer, 0.0f);
    }
    ModulatorEditor& editor() { return *static_cast<ModulatorEditor*>(effect->editor()); }

    pf::Window* host = nullptr;
    ModulatorEffect* effect = nullptr;
};

void memcpyPanel(benchmark::State& state, pf::DeviceScale scale) {
    const std::size_t bytes = kPanelBytes * std::size_t(scale.halves() * scale.halves()) / 4;
    std::vector<std::uint8_t> from(bytes, 7), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
}

void fullRepaint(benchmark::State& state, pf::DeviceScale scale) {
    OpenPanel panel(scale);
    for (auto _ : state) panel.editor().getFrame()->paintNow(nullptr);
}

void oneKnobRepaint(benchmark::State& state, pf::DeviceScale scale) {
    OpenPanel panel(scale);
    CBufferedAnimKnob* knob = panel.editor().knobFor(2);
    float value = 0.0f;
    for (auto _ : state) {
        value = value > 0.9f ? 0.0f : value + 0.05f;
        knob->setValue(value);
        panel.dispatch(zyl::plugOpEditorIdle);
    }
}

void idleWithNothingDirty(benchmark::State& state) {
    OpenPanel panel;
    for (auto _ : state) panel.dispatch(zyl::plugOpEditorIdle);
}

void openAndClose(benchmark::State& state) {
    OpenPanel panel;
    panel.dispatch(zyl::plugOpEditorClose);
    for (auto _ : state) {
        panel.dispatch(zyl::plugOpEditorOpen, panel.host);
        panel.dispatch(zyl::plugOpEditorClose);
    }
    panel.dispatch(zyl::plugOpEditorOpen, panel.host);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RegisterBenchmark("memcpy", memcpyPanel, pf::DeviceScale{})->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("full repaint", fullRepaint, pf::DeviceScale{})->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("one knob repaint", oneKnobRepaint, pf::DeviceScale{})
        ->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("idle, nothing dirty", idleWithNothingDirty)
        ->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("open and close", openAndClose)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("2x memcpy", memcpyPanel, k2x)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("2x full repaint", fullRepaint, k2x)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("2x one knob repaint", oneKnobRepaint, k2x)->Unit(benchmark::kNanosecond);
    orbitone::bench::RatioReporter reporter("memcpy", "352 x 262 panel");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
