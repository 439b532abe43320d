// orbitone.so loaded, used and let go two hundred times in one process, as a host that
// opens and closes plug-ins all day does: dlopen, main, the editor opened in a real X
// window of the host's and idled, closed, plugOpShutdown, dlclose. After every cycle the
// host's process is as it was: its X error handlers are its own again, the plug-in's
// display connection is closed, and over the cycles nothing leaks and neither the heap
// nor the resident size grows once the first hundred are done.
//
// The library stays mapped after dlclose (it is linked with -z nodelete; the reason is in
// src/platform/CMakeLists.txt), so every load after the first finds it still there and
// must work all the same.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "process_figures.h"
#include "zyl_abi.h"

#include <X11/Xlib.h>

namespace {

using orbitone::testing::heapInUse;
using orbitone::testing::leaksFound;
using orbitone::testing::openDescriptors;
using orbitone::testing::residentBytes;

constexpr int kCycles = 200;
constexpr int kSettledCycle = 100;
constexpr int kIdlesPerCycle = 4;
// What may still move after the settled cycle (as in the editor's own cycles): a few
// blocks of bookkeeping and a few pages the allocator keeps for itself.
constexpr std::size_t kHeapSlack = 16 * 1024;
constexpr std::size_t kResidentSlack = 2 * 1024 * 1024;

int hostErrors = 0;
int hostErrorHandler(Display*, XErrorEvent*) {
    ++hostErrors;
    return 0;
}
int hostIOErrorHandler(Display*) { return 0; }

std::intptr_t hostCallback(zyl::EffectRecord*, std::int32_t opcode, std::int32_t, std::intptr_t,
                           void*, float) {
    return opcode == zyl::hostOpVersion ? zyl::kInterfaceVersion : 0;
}

// The windows inside `window`, once the server shows `expected` of them (other clients'
// requests reach the server in their own time), or what it shows after a second.
unsigned childWindows(Display* display, ::Window window, unsigned expected) {
    unsigned count = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        ::Window root = 0, parent = 0, *children = nullptr;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) count = 0;
        if (children != nullptr) XFree(children);
        if (count == expected) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return count;
}

TEST(PluginCycles, TwoHundredLoadsWithTheEditorInARealWindowLeaveNothingBehind) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "needs an X server (scripts/test runs these under xvfb-run)";
    XSetErrorHandler(&hostErrorHandler);
    XSetIOErrorHandler(&hostIOErrorHandler);
    const ::Window top = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 352, 262, 0, 0, 0);
    XMapWindow(display, top);
    XSync(display, False);
    const int descriptors = openDescriptors();

    std::size_t settledHeap = 0, settledResident = 0;
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        SCOPED_TRACE(cycle);
        void* library = dlopen(ORBITONE_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        const auto entry = reinterpret_cast<zyl::MainProc>(dlsym(library, "main"));
        ASSERT_NE(entry, nullptr);
        zyl::EffectRecord* record = entry(&hostCallback);
        ASSERT_NE(record, nullptr);
        const auto dispatch = [record](std::int32_t opcode, void* pointer = nullptr) {
            return record->dispatchProc(record, opcode, 0, 0, pointer, 0.0f);
        };

        ASSERT_EQ(dispatch(zyl::plugOpEditorOpen, reinterpret_cast<void*>(top)), 1);
        EXPECT_EQ(childWindows(display, top, 1), 1u);
        for (int pass = 0; pass < kIdlesPerCycle; ++pass) {
            record->storeParameterProc(record, (cycle + pass) % 17, float(cycle % 100) / 100.0f);
            dispatch(zyl::plugOpEditorIdle);
            XSync(display, False);
        }
        dispatch(zyl::plugOpEditorClose);
        EXPECT_EQ(dispatch(zyl::plugOpShutdown), 1);
        EXPECT_EQ(dlclose(library), 0);

        // The display connection went with the last window, and the error handlers the
        // plug-in put in front of the host's with it.
        EXPECT_EQ(childWindows(display, top, 0), 0u);
        EXPECT_EQ(openDescriptors(), descriptors);
        EXPECT_EQ(XSetErrorHandler(&hostErrorHandler), &hostErrorHandler);
        EXPECT_EQ(XSetIOErrorHandler(&hostIOErrorHandler), &hostIOErrorHandler);
        if (testing::Test::HasFailure()) break;

        if (cycle == kSettledCycle) {
            settledHeap = heapInUse();
            settledResident = residentBytes();
        }
    }
    const std::size_t heap = heapInUse();
    const std::size_t resident = residentBytes();
    std::printf("heap in use: %zu bytes at cycle %d, %zu at cycle %d; resident: %zu KiB, %zu KiB\n",
                settledHeap, kSettledCycle, heap, kCycles, settledResident / 1024, resident / 1024);
    EXPECT_LE(heap, settledHeap + kHeapSlack);
    EXPECT_LE(resident, settledResident + kResidentSlack);

    // Still mapped, as -z nodelete asks.
    void* still = dlopen(ORBITONE_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(still, nullptr);
    if (still != nullptr) dlclose(still);

    EXPECT_EQ(hostErrors, 0);
    XDestroyWindow(display, top);
    XCloseDisplay(display);
    EXPECT_FALSE(leaksFound());
}

}  // namespace
