// The effect's panel on the headless screen, opened through the record as a host opens
// it: a full repaint of the panel, one knob's repaint at the editor's idle, an idle with
// nothing to repaint, and opening plus closing the editor, each next to a memcpy of the
// panel's pixels measured in the same run.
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

// A host window on a fresh headless screen and the effect, its editor open in it.
class OpenPanel {
public:
    OpenPanel() {
        pf::headless::reset();
        host = pf::headless::createHostWindow(
            {"BenchHost", "Host", pf::kStyleVisible, {0, 0, 352, 262}, nullptr, nullptr});
        effect = new ModulatorEffect(nullptr);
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

void memcpyPanel(benchmark::State& state) {
    std::vector<std::uint8_t> from(kPanelBytes, 7), to(kPanelBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kPanelBytes);
        benchmark::ClobberMemory();
    }
}

void fullRepaint(benchmark::State& state) {
    OpenPanel panel;
    for (auto _ : state) panel.editor().getFrame()->paintNow(nullptr);
}

void oneKnobRepaint(benchmark::State& state) {
    OpenPanel panel;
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
    benchmark::RegisterBenchmark("memcpy", memcpyPanel)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("full repaint", fullRepaint)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("one knob repaint", oneKnobRepaint)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("idle, nothing dirty", idleWithNothingDirty)
        ->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("open and close", openAndClose)->Unit(benchmark::kNanosecond);
    orbitone::bench::RatioReporter reporter("memcpy", "352 x 262 panel");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
