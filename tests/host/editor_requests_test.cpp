// The dispatcher's editor requests and the mouse-wheel hook, against an attached
// recording editor; EditorBase's own defaults; attaching and detaching.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "editor_base.h"
#include "modulator_effect.h"
#include "recording_host.h"

namespace {

using namespace zyl;
using orbitone::EditorBase;
using orbitone::ModulatorEffect;
using orbitone::testing::RecordingEditor;
using orbitone::testing::RecordingHost;

// A fixture that puts a recording editor on a real effect. Each editor call it receives is
// appended to `events` as text, so the tests can check both what the dispatcher answers and what
// reached the editor.
class EditorRequests : public ::testing::Test {
protected:
    EditorRequests() {
        // The effect's own editor is dropped before the recording one is attached, so every editor
        // request can only reach the recorder.
        orbitone::testing::dropOwnEditor(effect);
        editor = new RecordingEditor(&effect, &events);
        effect.attachEditor(editor);
        // The log is emptied after attaching, so each test counts events only from its own first
        // request.
        events.clear();
    }
    std::intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                           void* pointer = nullptr, float option = 0.0f) {
        return record()->dispatchProc(record(), opcode, index, value, pointer, option);
    }
    EffectRecord* record() { return effect.effectRecord(); }

    // Members are destroyed in reverse order of declaration. Declaring `events` first keeps the
    // log alive until after the effect and its attached editor are gone.
    std::vector<std::string> events;
    RecordingHost host;
    // Members are initialised in declaration order, so `host` must come before `effect`, which is
    // built from `host.proc()`.
    ModulatorEffect effect{host.proc()};
    RecordingEditor* editor;
};

TEST_F(EditorRequests, AttachingSetsTheFlagAndDetachingClearsIt) {
    // Attaching adds only the editor bit to the mono-input and overwriting flags. Detaching clears
    // that bit and leaves the rest as they were.
    EXPECT_EQ(record()->recordFlags, flagEditorAttached | flagMonoInput | flagOverwriting);
    EXPECT_EQ(effect.editor(), editor);
    effect.attachEditor(nullptr);
    EXPECT_EQ(record()->recordFlags, flagMonoInput | flagOverwriting);
    EXPECT_EQ(effect.editor(), nullptr);
    delete editor;
}

TEST_F(EditorRequests, RectOpenCloseIdleReachTheEditor) {
    EditorBounds* bounds = nullptr;
    // The rect request writes a pointer to the editor's own bounds into the host's pointer and
    // answers 1. The 352 by 262 size is the same as the fuzzer's host window.
    EXPECT_EQ(dispatch(plugOpEditorRect, 0, 0, &bounds), 1);
    ASSERT_EQ(bounds, &editor->bounds);
    EXPECT_EQ(bounds->bottom, 262);
    EXPECT_EQ(bounds->right, 352);

    int window = 0;
    // The open request passes the host's window pointer through to the editor unchanged, and close
    // sets the editor's parent back to null.
    EXPECT_EQ(dispatch(plugOpEditorOpen, 0, 0, &window), 1);
    EXPECT_EQ(editor->parent(), &window);
    EXPECT_EQ(dispatch(plugOpEditorIdle), 0);
    EXPECT_EQ(dispatch(plugOpEditorClose), 0);
    EXPECT_EQ(editor->parent(), nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"getEditorBounds", "openEditor", "editorIdle",
                                                "closeEditor"}));
}

TEST_F(EditorRequests, TheRectRequestWithoutABufferAnswersZero) {
    // A null buffer is answered with 0 before the editor is consulted, so nothing is logged.
    EXPECT_EQ(dispatch(plugOpEditorRect, 0, 0, nullptr), 0);
    EXPECT_TRUE(events.empty());
}

// The key value's low byte becomes `virtualKey` (0x1234 gives 0x34). The option is truncated
// toward zero and its low byte kept: 3.9 gives 3, -1.5 gives -1 and so 0xff, 300 gives 44. NaN and
// 1e30 give 0.
TEST_F(EditorRequests, KeysArriveAsAKeyRecordAndAnswerTheEditorsResult) {
    struct {
        std::int32_t opcode;
        std::int32_t character;
        std::intptr_t value;
        float option;
        std::uint8_t virtualKey;
        std::uint8_t modifiers;
    } cases[] = {
        {plugOpEditorKeyDown, 'a', 0x41, 8.0f, 0x41, 8},
        {plugOpEditorKeyUp, 'b', 0x1234, 3.9f, 0x34, 3},       // low bytes, truncated option
        {plugOpEditorKeyDown, -1, -1, -1.5f, 0xff, 0xff},      // -1 truncates to -1
        {plugOpEditorKeyDown, 0, 7, 300.0f, 7, 300 & 0xff},
        {plugOpEditorKeyUp, 0, 7, std::numeric_limits<float>::quiet_NaN(), 7, 0},
        {plugOpEditorKeyUp, 0, 7, 1e30f, 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.character);
        // The dispatcher returns whatever the editor answered: 7 for the table rows, and -1 once
        // `keyAnswer` is changed below.
        EXPECT_EQ(dispatch(c.opcode, c.character, c.value, nullptr, c.option), 7);
        EXPECT_EQ(editor->lastKey.character, c.character);
        EXPECT_EQ(editor->lastKey.virtualKey, c.virtualKey);
        EXPECT_EQ(editor->lastKey.modifiers, c.modifiers);
    }
    editor->keyAnswer = -1;
    EXPECT_EQ(dispatch(plugOpEditorKeyDown, 'x'), -1);
}

TEST_F(EditorRequests, KnobModeReachesTheEditor) {
    // The knob mode travels in the value argument, and the request answers 1.
    EXPECT_EQ(dispatch(plugOpKnobMode, 0, 2), 1);
    EXPECT_EQ(editor->lastKnobMode, 2);
}

TEST_F(EditorRequests, TheWheelHookAnswersWhatTheEditorDid) {
    // The wheel hook fires only for index "nrBX" with value "Whee". The option is the wheel turn,
    // and the answer is the editor's boolean as 1 or 0.
    const std::int32_t nrBX = fourCharCode("nrBX");
    const std::intptr_t whee = fourCharCode("Whee");
    EXPECT_EQ(dispatch(plugOpVendorSpecific, nrBX, whee, nullptr, 1.0f), 1);
    EXPECT_EQ(events.back(), "editorWheel 1");
    editor->wheelAnswer = false;
    EXPECT_EQ(dispatch(plugOpVendorSpecific, nrBX, whee, nullptr, -2.0f), 0);
    EXPECT_EQ(events.back(), "editorWheel -2");

    events.clear();
    editor->wheelAnswer = true;
    // Near misses ("Wheo", or a lower-case x in "nrBx") and zero codes answer 0 and reach no
    // editor.
    EXPECT_EQ(effect.vendorRequest(nrBX, fourCharCode("Wheo"), nullptr, 1.0f), 0);
    EXPECT_EQ(effect.vendorRequest(fourCharCode("nrBx"), whee, nullptr, 1.0f), 0);
    EXPECT_EQ(effect.vendorRequest(0, 0, nullptr, 1.0f), 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(EditorRequests, EveryStoreReachesTheEditorOnce) {
    // Selecting program 4 stores all 17 parameters, and each store is reported once, in index
    // order.
    dispatch(plugOpSelectProgram, 0, 4);
    ASSERT_EQ(events.size(), 17u);
    for (int index = 0; index < 17; ++index)
        EXPECT_EQ(events[index].rfind("editor parameterChanged " + std::to_string(index) + " ", 0),
                  0u)
            << events[index];
    events.clear();
    record()->storeParameterProc(record(), 9, 0.7f);
    // An unchanged value is reported again; repeated stores are not suppressed.
    record()->storeParameterProc(record(), 9, 0.7f);
    EXPECT_EQ(events, (std::vector<std::string>(
                          2, "editor parameterChanged 9 0.7 (stored 0.7)")));
    // Index 17 is one past the last parameter.
    record()->storeParameterProc(record(), 17, 0.7f);  // no such parameter: nothing at all
    EXPECT_EQ(events.size(), 2u);
}

TEST(EditorRequestsWithoutEditor, AnswerZeroAndTouchNothing) {
    ModulatorEffect effect(nullptr);
    orbitone::testing::dropOwnEditor(effect);
    EffectRecord* record = effect.effectRecord();
    EditorBounds marker{};
    EditorBounds* bounds = &marker;
    for (std::int32_t opcode : {plugOpEditorRect, plugOpEditorOpen, plugOpEditorClose,
                                plugOpEditorIdle, plugOpEditorKeyDown, plugOpEditorKeyUp,
                                plugOpKnobMode}) {
        SCOPED_TRACE(opcode);
        // Without an editor, each editor request answers 0. The bounds pointer keeps pointing at
        // the marker, so the rect request writes nothing.
        EXPECT_EQ(record->dispatchProc(record, opcode, 1, 1, &bounds, 1.0f), 0);
    }
    EXPECT_EQ(bounds, &marker);
    EXPECT_EQ(record->dispatchProc(record, plugOpVendorSpecific, fourCharCode("nrBX"),
                                   fourCharCode("Whee"), nullptr, 1.0f),
              0);
}

TEST(EditorBaseDefaults, AreHarmless) {
    ModulatorEffect effect(nullptr);
    EditorBase editor(&effect);
    EditorBounds marker{};
    EditorBounds* bounds = &marker;
    // The default clears the caller's pointer to null and answers false.
    EXPECT_FALSE(editor.getEditorBounds(&bounds));
    EXPECT_EQ(bounds, nullptr);
    EXPECT_FALSE(editor.isEditorOpen());
    int window = 0;
    // `openEditor` answers false yet marks the editor open until `closeEditor` is called.
    EXPECT_FALSE(editor.openEditor(&window));
    EXPECT_TRUE(editor.isEditorOpen());
    editor.closeEditor();
    EXPECT_FALSE(editor.isEditorOpen());
    orbitone::EditorKeyRecord key{'a', 1, 0};
    EXPECT_EQ(editor.editorKeyDown(&key), -1);
    EXPECT_EQ(editor.editorKeyUp(&key), -1);
    EXPECT_FALSE(editor.setKnobDragMode(1));
    EXPECT_FALSE(editor.editorWheel(1.0f));
    editor.parameterChanged(0, 0.5f);
}

// The refresh hook runs once per requestRefresh, at the next idle tick.
TEST(EditorBaseDefaults, IdleRunsTheRefreshHookOncePerRequest) {
    struct Counting : EditorBase {
        using EditorBase::EditorBase;
        void refreshEditor() override { ++refreshes; }
        int refreshes = 0;
    };
    ModulatorEffect effect(nullptr);
    Counting editor(&effect);
    editor.editorIdle();
    EXPECT_EQ(editor.refreshes, 0);
    editor.requestRefresh();
    // Two requests before a single idle give one refresh. The second idle gives none, so requests
    // coalesce until the next tick.
    editor.requestRefresh();
    editor.editorIdle();
    editor.editorIdle();
    EXPECT_EQ(editor.refreshes, 1);
}

}  // namespace
