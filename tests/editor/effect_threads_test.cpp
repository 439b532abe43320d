// The effect used from two threads at once, as hosts use it: an audio thread processes
// block after block without a pause while the host's other thread stores parameters,
// switches and renames programs, changes the sample rate, asks for texts and opens,
// idles and closes the editor on the headless screen. Built with ThreadSanitizer too
// (scripts/build tsan), where any data race between the two fails the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "headless.h"
#include "modulator_effect.h"
#include "windowing.h"
#include "zyl_abi.h"

namespace {

using namespace orbitone;
namespace headless = orbitone::platform::headless;

// How long the two threads run side by side, and the least either must do meanwhile, so
// that a slow (sanitizer) build still overlaps them well.
constexpr auto kRunTime = std::chrono::seconds(3);
// The test's loop ends only when the run time is over and both of these least counts are reached,
// so a slow build runs longer rather than overlapping less.
constexpr int kLeastControlRounds = 500;
constexpr long kLeastBlocks = 200;
// Samples per processed block; the same number is announced to the effect as its block size before
// the audio thread starts.
constexpr std::int32_t kBlock = 256;

std::intptr_t hostCallback(zyl::EffectRecord*, std::int32_t opcode, std::int32_t, std::intptr_t,
                           void*, float) {
    return opcode == zyl::hostOpVersion ? zyl::kInterfaceVersion : 0;
}

// Plays the host's user-interface thread: it owns its random generator and remembers whether the
// editor is open, so it never opens a second panel over the first.
class Control {
public:
    explicit Control(zyl::EffectRecord* record, platform::Window* parent)
        : record(record), parent(parent) {}

    std::intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                           void* pointer = nullptr, float option = 0.0f) {
        return record->dispatchProc(record, opcode, index, value, pointer, option);
    }

    // One request of the host's user-interface thread, chosen at random.
    void round() {
        // Twelve outcomes: 0 to 2 store a parameter, so stores come three times as often as any
        // other single request, and 11 falls to the default, the wheel request.
        switch (pick(rng)) {
        case 0:
        case 1:
        case 2:
            record->storeParameterProc(record, parameter(rng), value(rng));
            break;
        case 3:
            dispatch(zyl::plugOpSelectProgram, 0, program(rng));
            break;
        case 4: {
            char name[65];
            // The longest name, with a three-digit number, fits well inside the 65 bytes; it is
            // then read back into a zeroed buffer of the same size.
            std::snprintf(name, sizeof name, "Program %u of the host", unsigned(rng() % 1000));
            dispatch(zyl::plugOpRenameProgram, 0, 0, name);
            char back[65] = {};
            dispatch(zyl::plugOpProgramName, 0, 0, back);
            break;
        }
        case 5:
            // Opens only when no panel is up, and counts it open only if the effect answered 1.
            if (!open) open = dispatch(zyl::plugOpEditorOpen, 0, 0, parent) == 1;
            break;
        case 6:
        case 7:
            // The panel window's messages are dispatched first, then the editor's idle runs, then
            // the virtual clock moves 25 ms so that time passes between idles on the headless
            // screen.
            platform::dispatchPendingMessages();
            dispatch(zyl::plugOpEditorIdle);
            headless::advanceClock(25);
            break;
        case 8:
            dispatch(zyl::plugOpEditorClose);
            open = false;
            break;
        case 9: {
            char text[9] = {};
            dispatch(zyl::plugOpParameterText, parameter(rng), 0, text);
            (void)record->readParameterProc(record, parameter(rng));
            break;
        }
        case 10:
            dispatch(zyl::plugOpSampleRate, 0, 0, nullptr, rng() % 2 ? 48000.0f : 44100.0f);
            break;
        default:
            dispatch(zyl::plugOpVendorSpecific, zyl::kWheelRequestIndex, zyl::kWheelRequestValue,
                     nullptr, rng() % 2 ? 1.0f : -1.0f);
            break;
        }
    }

    // Closes whatever the last round left, so the panel is down before shutdown.
    void close() {
        dispatch(zyl::plugOpEditorClose);
        open = false;
    }

private:
    zyl::EffectRecord* record;
    platform::Window* parent;
    bool open = false;
    // A fixed seed: on one standard library every run makes the same sequence of requests.
    std::mt19937 rng{2300};
    std::uniform_int_distribution<int> pick{0, 11};
    std::uniform_int_distribution<std::int32_t> parameter{0, 16};
    std::uniform_real_distribution<float> value{0.0f, 1.0f};
    std::uniform_int_distribution<std::intptr_t> program{0, 8};
};

TEST(EffectThreads, AudioRunsOnWhileTheOtherThreadStoresSwitchesRenamesAndShowsThePanel) {
    headless::reset();
    platform::Window* parent = headless::createHostWindow(
        {"ThreadsHost", "Host", platform::kStyleVisible, {0, 0, 352, 262}});
    ASSERT_NE(parent, nullptr);
    auto* effect = new ModulatorEffect(&hostCallback);
    zyl::EffectRecord* record = effect->effectRecord();
    Control control(record, parent);
    // Startup, sample rate, block size and power-on all come before the audio thread exists, so
    // only the later requests overlap with processing.
    control.dispatch(zyl::plugOpStartup);
    control.dispatch(zyl::plugOpSampleRate, 0, 0, nullptr, 44100.0f);
    control.dispatch(zyl::plugOpBlockSize, 0, kBlock);
    control.dispatch(zyl::plugOpPowerState, 0, 1);

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<bool> silentOrFinite{true};
    std::thread audio([&] {
        std::vector<float> left(kBlock), right(kBlock), outLeft(kBlock), outRight(kBlock);
        float* inputs[2] = {left.data(), right.data()};
        float* outputs[2] = {outLeft.data(), outRight.data()};
        std::uint32_t noise = 1;
        while (!stop.load()) {
            for (std::int32_t k = 0; k < kBlock; ++k) {
                // A linear congruential step; the state read as a signed 32-bit number and divided
                // by 2^32 gives a sample in [-0.5, 0.5), and the right channel is its negative.
                noise = noise * 1664525u + 1013904223u;
                left[k] = static_cast<float>(static_cast<std::int32_t>(noise)) / 4294967296.0f;
                right[k] = -left[k];
            }
            // Even counts use the overwriting call and odd ones the adding call, whose outputs are
            // zeroed first so that only the effect's own contribution is checked.
            if (blocks.load() % 2 == 0) {
                record->processOverwritingProc(record, inputs, outputs, kBlock);
            } else {
                std::fill(outLeft.begin(), outLeft.end(), 0.0f);
                std::fill(outRight.begin(), outRight.end(), 0.0f);
                record->processAddingProc(record, inputs, outputs, kBlock);
            }
            for (std::int32_t k = 0; k < kBlock; ++k)
                if (!std::isfinite(outLeft[k]) || !std::isfinite(outRight[k])) silentOrFinite = false;
            blocks.fetch_add(1);
        }
    });

    const auto deadline = std::chrono::steady_clock::now() + kRunTime;
    int rounds = 0;
    // Continues while any of the three is unmet: fewer than 500 rounds, fewer than 200 blocks, or
    // time left before the deadline.
    while (rounds < kLeastControlRounds || blocks.load() < kLeastBlocks ||
           std::chrono::steady_clock::now() < deadline) {
        control.round();
        ++rounds;
    }
    // The audio thread is stopped and joined before the panel closes, so the final close and the
    // shutdown run on one thread alone.
    stop = true;
    audio.join();
    control.close();

    EXPECT_TRUE(silentOrFinite.load());  // values in 0..1 give a finite output
    std::printf("%d requests of the host's thread beside %ld blocks of audio\n", rounds,
                blocks.load());
    EXPECT_EQ(control.dispatch(zyl::plugOpShutdown), 1);
    headless::reset();
}

}  // namespace
