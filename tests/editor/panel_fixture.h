// What the panel tests share: the effect with its editor, opened through the record on
// the headless screen inside a host window that hands its keys to the editor as a host
// does, a recording host callback, scripted input in panel coordinates, and a host's
// idle loop on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frame.h"
#include "headless.h"
#include "modulator_editor.h"
#include "modulator_effect.h"
#include "recording_host.h"
#include "windowing.h"
#include "zyl_abi.h"

namespace orbitone::testing {

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::reset();
        current = this;
        hostWindow = platform::headless::createHostWindow(
            {"PanelTestHost", "Host", platform::kStyleVisible,
             {kOrigin.x, kOrigin.y, kOrigin.x + 352, kOrigin.y + 262}, nullptr, &hostProcedure});
        ASSERT_NE(hostWindow, nullptr);
        platform::setFocus(hostWindow);
        effect = new ModulatorEffect(host.proc());
        dispatch(zyl::plugOpKnobMode, 0, 0);  // the process-wide drag mode: circular
    }
    void TearDown() override {
        dispatch(zyl::plugOpEditorClose);
        delete effect;
        current = nullptr;
        platform::headless::reset();
    }

    std::intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                           void* pointer = nullptr, float option = 0.0f) {
        zyl::EffectRecord* record = effect->effectRecord();
        return record->dispatchProc(record, opcode, index, value, pointer, option);
    }
    void store(std::int32_t index, float value) {
        zyl::EffectRecord* record = effect->effectRecord();
        record->storeParameterProc(record, index, value);
    }
    float parameter(std::int32_t index) { return effect->readParameter(index); }

    ModulatorEditor* editor() const { return static_cast<ModulatorEditor*>(effect->editor()); }
    CFrame* frame() const { return editor()->getFrame(); }

    void open() {
        ASSERT_EQ(dispatch(zyl::plugOpEditorOpen, 0, 0, hostWindow), 1);
        idle();
    }
    // One pass of the host's loop: its messages, then the editor's idle.
    void idle() {
        platform::dispatchPendingMessages();
        dispatch(zyl::plugOpEditorIdle);
    }
    // Runs the host's loop until the scripted input has happened, 20 ms a pass.
    void play() {
        idle();
        while (platform::headless::pendingInput() != 0) {
            platform::sleepMilliseconds(20);
            idle();
        }
        idle();
    }

    static platform::PixelPoint at(std::int32_t x, std::int32_t y) { return {kOrigin.x + x, kOrigin.y + y}; }
    static platform::PixelPoint centreOf(const Rect& r) {
        return at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // A click whose button stays down a little, as a person's does.
    static platform::headless::InputScript& tap(platform::headless::InputScript& input,
                                                platform::PixelPoint where) {
        return input.moveTo(where).press(platform::headless::Button::Left).after(30).release(
            platform::headless::Button::Left);
    }

    // What the host heard, in order: "automate <index> <value>", "begin <index>", "end
    // <index>"; idle requests and the like are left out.
    std::vector<std::string> heard() const {
        std::vector<std::string> out;
        for (const HostCallRecord& call : host.calls) {
            char line[64];
            if (call.opcode == zyl::hostOpAutomate)
                std::snprintf(line, sizeof line, "automate %d %.9g", call.index, double(call.option));
            else if (call.opcode == zyl::hostOpGestureBegin)
                std::snprintf(line, sizeof line, "begin %d", call.index);
            else if (call.opcode == zyl::hostOpGestureEnd)
                std::snprintf(line, sizeof line, "end %d", call.index);
            else
                continue;
            out.push_back(line);
        }
        return out;
    }

    // The host's window gives its keys to the editor through the key requests, with the
    // arrows as the record's virtual keys and shift as its modifier.
    static std::intptr_t hostProcedure(platform::Window* window, platform::Message message,
                                       std::uintptr_t first, std::intptr_t second) {
        if ((message == platform::Message::KeyDown || message == platform::Message::KeyUp) &&
            current != nullptr) {
            const auto code = static_cast<platform::KeyCode>(first);
            std::intptr_t virtualKey = 0;
            switch (code) {
                case platform::KeyCode::Left: virtualKey = kVirtualKeyLeft; break;
                case platform::KeyCode::Up: virtualKey = kVirtualKeyUp; break;
                case platform::KeyCode::Right: virtualKey = kVirtualKeyRight; break;
                case platform::KeyCode::Down: virtualKey = kVirtualKeyDown; break;
                default: break;
            }
            const float modifiers =
                platform::isKeyDown(platform::InputKey::Shift) ? kKeyModifierShift : 0;
            current->dispatch(message == platform::Message::KeyDown ? zyl::plugOpEditorKeyDown
                                                                     : zyl::plugOpEditorKeyUp,
                              virtualKey == 0 ? std::int32_t(first) : 0, virtualKey, nullptr,
                              modifiers);
            return 0;
        }
        return platform::defaultWindowProcedure(window, message, first, second);
    }

    static constexpr platform::PixelPoint kOrigin{100, 50};
    static inline PanelTest* current = nullptr;

    RecordingHost host;
    ModulatorEffect* effect = nullptr;
    platform::Window* hostWindow = nullptr;
};

}  // namespace orbitone::testing
