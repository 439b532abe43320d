// The LV2 instance in-process: what it takes from the host's features, and that its run
// allocates nothing.
#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "lv2_effect.h"

namespace {

// Allocations through operator new while `countingAllocations` is set.
std::atomic<bool> countingAllocations{false};
// Read only after the run loop. It is atomic so that an allocation made on any thread is counted
// without a race.
std::atomic<int> allocationCount{0};

// The count is taken before malloc, so even a failed allocation is counted. A size of 0 becomes 1
// because malloc(0) may return null, which would otherwise throw bad_alloc for a legal request.
void* allocate(std::size_t size) {
    if (countingAllocations.load()) ++allocationCount;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace

// Replacing the global operator new sends every new in the test binary through allocate, including
// allocations inside Lv2Effect and the standard library.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// The nothrow form must not throw, so a bad_alloc from allocate becomes nullptr instead.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
// The array nothrow form reuses the single nothrow form, so it is counted the same way.
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
// Every delete frees with std::free because every new above used std::malloc. The sized forms
// ignore the size, since free does not need it.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using orbitone::lv2::kDefaultBlockLimit;
using orbitone::lv2::Lv2Effect;

// URIs numbered from 1 in the order they are first asked for.
class UridMap {
public:
    // The map's handle is this object's address, which is how mapUri finds the vector. A UridMap
    // must therefore stay where it is while the host holds the map.
    LV2_URID_Map map{this, &UridMap::mapUri};
    // The test numbers its keys and types through the same function the effect calls, so both
    // sides agree on every URID.
    LV2_URID operator()(const char* uri) { return mapUri(this, uri); }

private:
    // The search is linear. The first new URI gets 1 and the next gets 2, and asking again returns
    // the same number, so 0 is never handed out. For example, maxBlockLength then atom:Int gives 1
    // and 2.
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) {
        auto& uris = static_cast<UridMap*>(handle)->uris;
        for (std::size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri) return static_cast<LV2_URID>(i + 1);
        uris.emplace_back(uri);
        return static_cast<LV2_URID>(uris.size());
    }
    // The entry at position i holds the URI numbered i + 1.
    std::vector<std::string> uris;
};

struct OptionValue {
    const char* key;
    const char* type;
    std::int64_t value;  // written as the type's size: 4 bytes for atom:Int, else 8
};

// withMap and withOptions choose which features reach create. The options are built either way,
// but they are passed only when withOptions is set.
struct BlockLimitCase {
    const char* what;
    bool withMap;
    bool withOptions;
    std::vector<OptionValue> options;
    std::int32_t expected;
};

// The cases show the rules. The maximum wins over the nominal length whatever their order. A Long
// is read but a Float is not. A maximum of 0 falls back to the nominal length. Without both a map
// and options, the default is used.
TEST(Lv2Effect, TheBlockLimitComesFromTheHostsOptions) {
    const BlockLimitCase cases[] = {
        {"no features", false, false, {}, kDefaultBlockLimit},
        {"maximum", true, true, {{LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, 256}}, 256},
        {"nominal only", true, true, {{LV2_BUF_SIZE__nominalBlockLength, LV2_ATOM__Int, 128}},
         128},
        {"maximum before nominal", true, true,
         {{LV2_BUF_SIZE__nominalBlockLength, LV2_ATOM__Int, 128},
          {LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, 1024}},
         1024},
        {"maximum as a long", true, true, {{LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Long, 2048}},
         2048},
        {"maximum as a float is not read", true, true,
         {{LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Float, 0}}, kDefaultBlockLimit},
        {"a maximum of 0 is no limit", true, true,
         {{LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, 0},
          {LV2_BUF_SIZE__nominalBlockLength, LV2_ATOM__Int, 64}},
         64},
        {"options without a map", false, true,
         {{LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, 256}}, kDefaultBlockLimit},
        {"a map without options", true, false, {}, kDefaultBlockLimit},
        {"other options only", true, true, {{LV2_BUF_SIZE__sequenceSize, LV2_ATOM__Int, 8192}},
         kDefaultBlockLimit},
    };
    // Each case gets a fresh UridMap, so URID numbering starts again at 1.
    for (const BlockLimitCase& c : cases) {
        UridMap urids;
        // Both vectors are sized before any address is taken, so the &ints[i] and &longs[i] stored
        // in the options never move.
        std::vector<std::int32_t> ints(c.options.size());
        std::vector<std::int64_t> longs(c.options.size());
        std::vector<LV2_Options_Option> options;
        for (std::size_t i = 0; i < c.options.size(); ++i) {
            const OptionValue& o = c.options[i];
            // The types are compared as strings, not as pointers, because equal literals need not
            // share one address.
            const bool isInt = std::string(o.type) == LV2_ATOM__Int;
            ints[i] = static_cast<std::int32_t>(o.value);
            longs[i] = o.value;
            // Only atom:Int gets 4 bytes and a 32-bit value. Everything else, including the Float
            // case, points at an 8-byte long, so that case relies on the type alone to reject it.
            options.push_back({LV2_OPTIONS_INSTANCE, 0, urids(o.key),
                               isInt ? 4u : 8u, urids(o.type),
                               isInt ? static_cast<const void*>(&ints[i]) : &longs[i]});
        }
        // An entry with key 0 and a null value marks the end of the options array.
        options.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
        const LV2_Feature mapFeature{LV2_URID__map, &urids.map};
        const LV2_Feature optionsFeature{LV2_OPTIONS__options, options.data()};
        std::vector<const LV2_Feature*> features;
        if (c.withMap) features.push_back(&mapFeature);
        if (c.withOptions) features.push_back(&optionsFeature);
        // The feature list ends with a null pointer, even when it holds no features.
        features.push_back(nullptr);

        // The sample rate given here must come back as a float whatever features were passed.
        std::unique_ptr<Lv2Effect> effect(Lv2Effect::create(48000.0, features.data()));
        ASSERT_NE(effect, nullptr) << c.what;
        EXPECT_EQ(effect->blockLimit(), c.expected) << c.what;
        EXPECT_EQ(effect->sampleRate(), 48000.0f) << c.what;
    }
}

// A null features pointer must behave like an empty list and give the default block limit.
TEST(Lv2Effect, NullFeaturesAreNoFeatures) {
    std::unique_ptr<Lv2Effect> effect(Lv2Effect::create(44100.0, nullptr));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->blockLimit(), kDefaultBlockLimit);
}

// Whatever changes between runs, a run takes no memory: not for stores, not for the
// coefficients, not for any frame count, in place or not.
TEST(Lv2Effect, RunAllocatesNothing) {
    std::unique_ptr<Lv2Effect> effect(Lv2Effect::create(44100.0, nullptr));
    ASSERT_NE(effect, nullptr);
    // Ports 0 to 16 are controls, and 17 to 20 are the audio inputs and outputs connected inside
    // the loop.
    float controls[17] = {};
    // Each 4096-sample buffer is split into a left half and a right half of 2048 samples. Frame
    // counts never exceed 2047, so the halves never overlap.
    std::vector<float> in(4096, 0.25f), out(4096);
    for (std::uint32_t port = 0; port < 17; ++port) effect->connectPort(port, &controls[port]);
    // Activation comes before counting starts, so any memory it takes is not counted.
    effect->activate();

    countingAllocations.store(true);
    for (std::uint32_t i = 0; i < 200; ++i) {
        // Each pass changes one control, cycling through all 17, to one of 0, 0.1, ..., 1.0.
        controls[i % 17] = static_cast<float>(i % 11) / 10.0f;
        // Every third run is in place: the outputs point at the input halves themselves.
        const bool inPlace = i % 3 == 0;
        effect->connectPort(17, in.data());
        effect->connectPort(18, in.data() + 2048);
        effect->connectPort(19, inPlace ? in.data() : out.data());
        effect->connectPort(20, inPlace ? in.data() + 2048 : out.data() + 2048);
        // Every fifth run has 0 frames. The others run (i * 97) % 2048 frames; for example, i = 1
        // gives 97 and i = 22 gives 2134 % 2048 = 86.
        effect->run(i % 5 == 0 ? 0 : (i * 97) % 2048);
    }
    countingAllocations.store(false);
    // Any allocation during the loop counts, whether from run or from connectPort.
    EXPECT_EQ(allocationCount.load(), 0);
}

}  // namespace
