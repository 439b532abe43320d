// The editor opened and closed a thousand times in one process, as a long session of a
// host does: each time the panel is built, idled with a few repaints and taken down
// again. Nothing may be left behind: no leak, and a process whose heap and resident size
// stop growing once the first hundred cycles have filled every cache there is.
#include <gtest/gtest.h>

#include <cstdio>

#include "headless.h"
#include "modulator_effect.h"
#include "process_figures.h"
#include "windowing.h"
#include "zyl_abi.h"

namespace {

using namespace orbitone;
namespace headless = orbitone::platform::headless;

constexpr int kCycles = 1000;
constexpr int kSettledCycle = 100;
constexpr int kIdlesPerCycle = 3;
// What the process may still gain after the settled cycle: a few blocks of bookkeeping on
// the heap, and a few pages the allocator keeps for itself (a sanitizer build gives its
// pages back one by one, when they are wholly free). One panel's bitmaps left behind per
// cycle would be hundreds of megabytes.
constexpr std::size_t kHeapSlack = 16 * 1024;
constexpr std::size_t kResidentSlack = 2 * 1024 * 1024;

std::intptr_t hostCallback(zyl::EffectRecord*, std::int32_t opcode, std::int32_t, std::intptr_t,
                           void*, float) {
    return opcode == zyl::hostOpVersion ? zyl::kInterfaceVersion : 0;
}

TEST(EditorLifetime, AThousandOpenIdleCloseCyclesLeaveNothingBehind) {
    headless::reset();
    platform::Window* parent = headless::createHostWindow(
        {"LifetimeHost", "Host", platform::kStyleVisible, {0, 0, 352, 262}});
    ASSERT_NE(parent, nullptr);
    auto* effect = new ModulatorEffect(&hostCallback);
    zyl::EffectRecord* record = effect->effectRecord();
    const auto dispatch = [record](std::int32_t opcode, std::intptr_t value = 0, void* pointer = nullptr) {
        return record->dispatchProc(record, opcode, 0, value, pointer, 0.0f);
    };

    std::size_t settledHeap = 0, settledResident = 0;
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        ASSERT_EQ(dispatch(zyl::plugOpEditorOpen, 0, parent), 1) << cycle;
        for (int pass = 0; pass < kIdlesPerCycle; ++pass) {
            // a knob and its value box change, so the idle repaints them
            record->storeParameterProc(record, (cycle + pass) % 17, float((cycle * 7 + pass) % 100) / 100.0f);
            platform::dispatchPendingMessages();
            dispatch(zyl::plugOpEditorIdle);
            headless::advanceClock(20);
        }
        dispatch(zyl::plugOpEditorClose);
        if (cycle == kSettledCycle) {
            settledHeap = orbitone::testing::heapInUse();
            settledResident = orbitone::testing::residentBytes();
        }
    }
    const std::size_t heap = orbitone::testing::heapInUse();
    const std::size_t resident = orbitone::testing::residentBytes();
    std::printf("heap in use: %zu bytes at cycle %d, %zu at cycle %d; resident: %zu KiB, %zu KiB\n",
                settledHeap, kSettledCycle, heap, kCycles, settledResident / 1024, resident / 1024);
    EXPECT_LE(heap, settledHeap + kHeapSlack);
    EXPECT_LE(resident, settledResident + kResidentSlack);

    EXPECT_EQ(dispatch(zyl::plugOpShutdown), 1);
    headless::reset();
    EXPECT_FALSE(orbitone::testing::leaksFound());
}

}  // namespace
