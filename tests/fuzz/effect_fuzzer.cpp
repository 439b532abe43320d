// The effect through its record, driven as a host may drive it: random sequences of
// dispatcher requests with random index, value and option, interleaved with parameter
// stores and reads, both processing entries on random block sizes and samples (NaN,
// infinities and huge values among them), program switches and renames, and the editor
// opened in a host window of the headless screen, idled, given keys, wheel turns, clicks,
// drags and typing, and closed.
//
// The host keeps its side of the interface: every pointer it passes points at a buffer of
// the size the interface promises for that request (heap blocks of exactly that size, so
// a write or read beyond it is caught), text it hands over is terminated, and arrangement
// records are as large as their channel count says. The plug-in must keep its side: no
// crash, no undefined behaviour, no leak, and every text it writes ends inside its buffer.
#include <fuzzer/FuzzedDataProvider.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "effect_base.h"
#include "effect_factory.h"
#include "headless.h"
#include "windowing.h"
#include "zyl_abi.h"

namespace {

namespace pf = orbitone::platform;
namespace headless = orbitone::platform::headless;

// What the interface promises the plug-in behind the pointer of each text request.
constexpr std::size_t kParameterTextBuffer = 9;  // names, units and value texts: 8 characters
constexpr std::size_t kProgramNameBuffer = 65;   // 64 characters
constexpr std::size_t kNameBuffer = 64;          // effect, vendor, product and shell names
constexpr std::size_t kErrorTextBuffer = 256;
// Records the effect only hands back defaults for (events, pin and parameter properties,
// offline tasks, MIDI names, icons): a host passes a whole record, never read here.
constexpr std::size_t kRecordBuffer = 512;
constexpr std::size_t kLongestText = 100;  // names and texts the host hands over
constexpr std::int32_t kMostChannels = 8;  // in the arrangements the host hands over
constexpr std::int32_t kLongestBlock = 4096;
constexpr std::int32_t kMostSteps = 160;    // requests per input
constexpr std::int32_t kMostLoopPasses = 400;  // host loop passes until scripted input is done
constexpr pf::PixelRect kHostWindow{40, 30, 40 + 352, 30 + 262};

std::intptr_t hostCallback(zyl::EffectRecord*, std::int32_t opcode, std::int32_t, std::intptr_t,
                           void*, float) {
    return opcode == zyl::hostOpVersion ? zyl::kInterfaceVersion : 0;
}

void expect(bool condition) {
    if (!condition) std::abort();
}

// A zeroed heap block of exactly `size` bytes.
struct Buffer {
    explicit Buffer(std::size_t size) : bytes(new char[size]()), size(size) {}
    std::unique_ptr<char[]> bytes;
    std::size_t size;
    char* data() { return bytes.get(); }
    bool terminated() const { return std::memchr(bytes.get(), '\0', size) != nullptr; }
};

// A float as hosts send them now and then: ordinary, at the edges, or not a number.
float anyFloat(FuzzedDataProvider& in) {
    static constexpr float kSpecial[] = {0.0f,
                                         -0.0f,
                                         1.0f,
                                         0.5f,
                                         -1.0f,
                                         std::numeric_limits<float>::quiet_NaN(),
                                         -std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(),
                                         FLT_MAX,
                                         -FLT_MAX,
                                         FLT_MIN,
                                         FLT_TRUE_MIN,
                                         1.0e30f,
                                         -2147483648.0f,
                                         4294967296.0f};
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return in.ConsumeFloatingPointInRange<float>(0.0f, 1.0f);
    case 1: return in.PickValueInArray(kSpecial);
    case 2: return in.ConsumeFloatingPoint<float>();
    default: {
        const std::uint32_t bits = in.ConsumeIntegral<std::uint32_t>();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    }
}

std::int32_t anyIndex(FuzzedDataProvider& in) {
    if (in.ConsumeBool()) return in.ConsumeIntegralInRange<std::int32_t>(-2, 20);
    return in.ConsumeIntegral<std::int32_t>();
}

class Session {
public:
    explicit Session(FuzzedDataProvider& in) : in(in) {
        headless::reset();
        parent = headless::createHostWindow({"FuzzHost", "Host", pf::kStyleVisible, kHostWindow});
        expect(parent != nullptr);
        makeEffect();
    }
    ~Session() {
        shutDown();
        headless::reset();
    }

    void step() {
        switch (in.ConsumeIntegralInRange<int>(0, 13)) {
        case 0: dispatchAnything(); break;
        case 1: record->storeParameterProc(record, anyIndex(in), anyFloat(in)); break;
        case 2: (void)record->readParameterProc(record, anyIndex(in)); break;
        case 3: process(true); break;
        case 4: process(false); break;
        case 5: dispatch(zyl::plugOpSelectProgram, 0, in.ConsumeIntegralInRange<std::intptr_t>(-2, 10)); break;
        case 6: rename(); break;
        case 7: dispatch(zyl::plugOpEditorOpen, 0, 0, parent); break;
        case 8: idle(); break;
        case 9: key(); break;
        case 10: dispatch(zyl::plugOpVendorSpecific, zyl::kWheelRequestIndex, zyl::kWheelRequestValue, nullptr, anyFloat(in)); break;
        case 11: pointer(); break;
        case 12: type(); break;
        default: dispatch(zyl::plugOpEditorClose); break;
        }
    }

private:
    void makeEffect() {
        orbitone::EffectBase* effect = orbitone::createEffect(&hostCallback);
        expect(effect != nullptr);
        record = effect->effectRecord();
        expect(record->magicCode == zyl::kMagicCode);
    }

    void shutDown() {
        if (record == nullptr) return;
        expect(dispatch(zyl::plugOpShutdown) == 1);
        record = nullptr;
    }

    std::intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                           void* pointer = nullptr, float option = 0.0f) {
        return record->dispatchProc(record, opcode, index, value, pointer, option);
    }

    // Text handed to the plug-in: random bytes up to a terminating zero.
    Buffer text() {
        std::string s = in.ConsumeRandomLengthString(kLongestText);
        Buffer b(s.size() + 1);
        std::memcpy(b.data(), s.data(), s.size());
        return b;
    }

    // An arrangement block as large as its channel count says, with random contents.
    static void freeArrangement(zyl::SpeakerArrangement* a) { std::free(a); }
    using Arrangement = std::unique_ptr<zyl::SpeakerArrangement, decltype(&freeArrangement)>;
    Arrangement arrangement() {
        const std::int32_t channels = in.ConsumeIntegralInRange<std::int32_t>(0, kMostChannels);
        const std::size_t size = zyl::speakerArrangementSize(channels);
        auto* block = static_cast<zyl::SpeakerArrangement*>(std::calloc(1, size));
        const std::vector<std::uint8_t> bytes = in.ConsumeBytes<std::uint8_t>(size);
        if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
        block->channelCount = channels;
        for (std::int32_t c = 0; c < channels; ++c)
            block->speakers[c].name[zyl::kSpeakerNameSize - 1] = '\0';
        return Arrangement(block, &freeArrangement);
    }

    // Any request, with the host's side of the contract for its pointer and value.
    void dispatchAnything() {
        using namespace zyl;
        const std::int32_t opcode = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::int32_t>(-2, 80)
                                                     : in.ConsumeIntegral<std::int32_t>();
        const std::int32_t index = anyIndex(in);
        const std::intptr_t value = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::intptr_t>(-2, 20)
                                                     : in.ConsumeIntegral<std::intptr_t>();
        const float option = anyFloat(in);
        switch (opcode) {
        case plugOpShutdown:
            // The record dies; the host starts again with a new effect.
            shutDown();
            makeEffect();
            return;
        case plugOpRenameProgram:
        case plugOpParseParameterText:
        case plugOpCapability: {
            Buffer b = text();
            dispatch(opcode, index, value, b.data(), option);
            return;
        }
        case plugOpProgramName:
        case plugOpProgramNameAt:
            return into(Buffer(kProgramNameBuffer), opcode, index, value, option);
        case plugOpParameterUnit:
        case plugOpParameterText:
        case plugOpParameterName:
            return into(Buffer(kParameterTextBuffer), opcode, index, value, option);
        case plugOpEffectName:
        case plugOpVendorName:
        case plugOpProductName:
        case plugOpNextShellPlugin:
            return into(Buffer(kNameBuffer), opcode, index, value, option);
        case plugOpErrorText:
            return into(Buffer(kErrorTextBuffer), opcode, index, value, option);
        case plugOpEditorRect: {
            EditorBounds* bounds = nullptr;
            Buffer b(sizeof bounds);
            if (dispatch(opcode, index, value, b.data(), option) != 0) {
                std::memcpy(&bounds, b.data(), sizeof bounds);
                expect(bounds != nullptr);
                volatile std::int16_t right = bounds->right;  // the host reads it
                (void)right;
            }
            return;
        }
        case plugOpEditorOpen:
            dispatch(opcode, index, value, parent, option);
            return;
        case plugOpGetStateBlob: {
            Buffer b(sizeof(void*));
            dispatch(opcode, index, value, b.data(), option);
            return;
        }
        case plugOpSetStateBlob: {
            Buffer b(in.ConsumeIntegralInRange<std::size_t>(1, 256));
            dispatch(opcode, index, static_cast<std::intptr_t>(b.size), b.data(), option);
            return;
        }
        case plugOpSetSpeakers: {
            Arrangement input = arrangement(), output = arrangement();
            dispatch(opcode, index, reinterpret_cast<std::intptr_t>(input.get()), output.get(), option);
            return;
        }
        case plugOpGetSpeakers: {
            Buffer input(sizeof(void*)), output(sizeof(void*));
            dispatch(opcode, index, reinterpret_cast<std::intptr_t>(input.data()), output.data(), option);
            return;
        }
        case plugOpVendorSpecific:
            if (in.ConsumeBool()) {
                dispatch(opcode, kWheelRequestIndex, kWheelRequestValue, nullptr, option);
                return;
            }
            [[fallthrough]];
        default: {
            Buffer b(kRecordBuffer);
            dispatch(opcode, index, value, in.ConsumeBool() ? b.data() : nullptr, option);
            return;
        }
        }
    }

    void into(Buffer b, std::int32_t opcode, std::int32_t index, std::intptr_t value, float option) {
        dispatch(opcode, index, value, b.data(), option);
        expect(b.terminated());
    }

    void rename() {
        Buffer b = text();
        dispatch(zyl::plugOpRenameProgram, 0, 0, b.data());
        Buffer name(kProgramNameBuffer);
        dispatch(zyl::plugOpProgramName, 0, 0, name.data());
        expect(name.terminated());
    }

    void process(bool adding) {
        std::int32_t frames;
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: frames = in.ConsumeIntegralInRange<std::int32_t>(-2, 4); break;
        case 1: frames = in.ConsumeIntegralInRange<std::int32_t>(5, 600); break;
        case 2: frames = in.PickValueInArray({64, 256, 511, 512, 1024}); break;
        default: frames = in.ConsumeIntegralInRange<std::int32_t>(600, kLongestBlock); break;
        }
        const std::size_t n = frames > 0 ? static_cast<std::size_t>(frames) : 0;
        // Exact sizes; an empty block still has addresses to pass.
        std::vector<std::unique_ptr<float[]>> channels;
        for (int c = 0; c < 4; ++c) {
            channels.emplace_back(new float[n == 0 ? 1 : n]);
            fill(channels.back().get(), n);
        }
        float* inputs[2] = {channels[0].get(), channels[1].get()};
        float* outputs[2] = {channels[2].get(), channels[3].get()};
        float** out = in.ConsumeBool() ? outputs : inputs;  // in place now and then
        (adding ? record->processAddingProc : record->processOverwritingProc)(record, inputs, out, frames);
    }

    void fill(float* samples, std::size_t n) {
        const int kind = in.ConsumeIntegralInRange<int>(0, 3);
        std::uint32_t noise = in.ConsumeIntegral<std::uint32_t>() | 1u;
        for (std::size_t i = 0; i < n; ++i) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const float random = static_cast<float>(static_cast<std::int32_t>(noise)) / 2147483648.0f;
            switch (kind) {
            case 0: samples[i] = 0.0f; break;
            case 1: samples[i] = random; break;
            case 2: samples[i] = (noise % 97 == 0) ? anyFloat(in) : random; break;
            default: samples[i] = i < 64 ? anyFloat(in) : random * 1.0e6f; break;
            }
        }
    }

    // One pass of the host's loop: its windows' messages, the editor's idle, some time.
    void idle() {
        pf::dispatchPendingMessages();
        dispatch(zyl::plugOpEditorIdle);
        headless::advanceClock(in.ConsumeIntegralInRange<std::uint32_t>(0, 120));
    }

    // Runs the host's loop until the scripted input has happened.
    void play() {
        for (int pass = 0; pass < kMostLoopPasses && headless::pendingInput() != 0; ++pass) {
            pf::sleepMilliseconds(20);
            pf::dispatchPendingMessages();
            dispatch(zyl::plugOpEditorIdle);
        }
    }

    void key() {
        const bool down = in.ConsumeBool();
        const std::int32_t character = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::int32_t>(0, 127)
                                                        : in.ConsumeIntegral<std::int32_t>();
        const std::intptr_t virtualKey = in.ConsumeIntegralInRange<std::intptr_t>(0, 60);
        const float modifiers = in.ConsumeBool() ? float(in.ConsumeIntegralInRange<int>(0, 15)) : anyFloat(in);
        dispatch(down ? zyl::plugOpEditorKeyDown : zyl::plugOpEditorKeyUp, character, virtualKey, nullptr,
                 modifiers);
    }

    pf::PixelPoint somewhere() {
        return {kHostWindow.left + in.ConsumeIntegralInRange<std::int32_t>(-10, 362),
                kHostWindow.top + in.ConsumeIntegralInRange<std::int32_t>(-10, 272)};
    }

    // A click, a double click or a drag of a person over the panel, with modifiers held
    // now and then; the button always comes up again.
    void pointer() {
        const auto button = in.PickValueInArray({headless::Button::Left, headless::Button::Left,
                                                 headless::Button::Right, headless::Button::Middle});
        headless::InputScript s = headless::script();
        const bool shift = in.ConsumeBool(), control = in.ConsumeBool(), alt = in.ConsumeBool();
        if (shift) s.hold(headless::Modifier::Shift);
        if (control) s.hold(headless::Modifier::Control);
        if (alt) s.hold(headless::Modifier::Alt);
        s.moveTo(somewhere()).press(button);
        const int moves = in.ConsumeIntegralInRange<int>(0, 6);
        for (int m = 0; m < moves; ++m) s.after(in.ConsumeIntegralInRange<std::uint32_t>(1, 80)).moveTo(somewhere());
        s.after(in.ConsumeIntegralInRange<std::uint32_t>(0, 100)).release(button);
        if (in.ConsumeBool()) s.after(in.ConsumeIntegralInRange<std::uint32_t>(1, 400)).press(button).release(button);
        if (in.ConsumeBool()) s.wheel(in.ConsumeIntegralInRange<std::int32_t>(-3, 3));
        if (shift) s.letGo(headless::Modifier::Shift);
        if (control) s.letGo(headless::Modifier::Control);
        if (alt) s.letGo(headless::Modifier::Alt);
        play();
    }

    // Typing into whatever has the keyboard (a value box being edited, say).
    void type() {
        headless::InputScript s = headless::script();
        s.type(in.ConsumeRandomLengthString(24));
        if (in.ConsumeBool())
            s.key(in.PickValueInArray({pf::KeyCode::Return, pf::KeyCode::Escape, pf::KeyCode::Backspace,
                                       pf::KeyCode::Left, pf::KeyCode::Home, pf::KeyCode::Delete}));
        play();
    }

    FuzzedDataProvider& in;
    pf::Window* parent = nullptr;
    zyl::EffectRecord* record = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    Session session(in);
    for (std::int32_t steps = 0; steps < kMostSteps && in.remaining_bytes() > 0; ++steps) session.step();
    return 0;
}
