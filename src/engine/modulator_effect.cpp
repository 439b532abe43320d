/*
 * Runs the effect itself. The constructor sets stereo input and output, fills one atomic value
 * table per program from the factory programs, attaches the editor and applies program 0.
 * storeParameter writes into the current program's table, marks the coefficients stale and tells
 * an attached editor. Each processing call rederives the coefficients first when they are stale,
 * then runs the signal loop. Selecting a program replays its values through storeParameter, and
 * the name and text queries copy into the host's buffers.
 */
#include "modulator_effect.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "coefficients.h"
#include "editor_base.h"
#include "effect_factory.h"
#include "modulator_editor.h"
#include "signal_loop.h"
#include "waveform_tables.h"

namespace orbitone {
namespace {

constexpr char kVendorName[] = "Tarvane";
constexpr char kProductName[] = "Orbitone";
constexpr char kParameterUnit[] = "%";
constexpr char kInitName[] = "Init";

}  // namespace

EffectBase* createEffect(zyl::HostProc hostProc) {
    // With nothrow new, a failed allocation gives the host null instead of an exception.
    return new (std::nothrow) ModulatorEffect(hostProc);
}

ModulatorEffect::ModulatorEffect(zyl::HostProc hostProc)
    // 1. The base with 9 programs and 17 parameters.
    : EffectBaseEx(hostProc, kProgramCount, kParameterCount) {
    // 2. Stereo in, stereo out.
    record.inputCount = 2;
    record.outputCount = 2;
    // 3.
    markMonoInput(true);
    markOverwriting(true);
    // 4.
    setEffectId(zyl::fourCharCode("ORBT"));
    // 5.
    antiDenormal = kAntiDenormalStart;
    coefficientsStale.store(true);

    // 6. The waveform tables: the shared set is filled on its first use, here rather
    //    than in the first processing call.
    sharedWaveformTables();

    // 7. The factory programs.
    for (std::int32_t program = 0; program < kProgramCount; ++program) {
        const FactoryProgram& factory = kFactoryPrograms[program];
        // snprintf cuts a name that is too long to fit and always terminates it.
        std::snprintf(programNames[program], sizeof programNames[program], "%s", factory.name);
        for (std::int32_t index = 0; index < kParameterCount; ++index)
            programValues[program][index].store(factory.values[index]);
    }

    // 8. The editor, which attaches itself (the effect owns it from now on). Without
    //    the memory for it the effect works on without an editor.
    (void)new (std::nothrow) ModulatorEditor(this);

    // 9. Apply program 0, through the virtual store so the editor sees every value.
    currentProgramIndex.store(0);
    // storeParameter writes each value back into program 0, the program it was read from, and
    // reports it to the editor if one is attached.
    for (std::int32_t index = 0; index < kParameterCount; ++index)
        storeParameter(index, programValues[0][index].load());

    // 10.
    updateCoefficients();

    // 11.
    resetRunningState(engine);
}

void ModulatorEffect::storeParameter(std::int32_t index, float value) {
    if (!isParameterIndex(index)) return;
    // An edit changes the current program's own slot, so the value stays with that program when
    // the host switches away and back.
    programValues[currentProgramIndex.load()][index].store(value);
    coefficientsStale.store(true);
    if (attachedEditor != nullptr) attachedEditor->parameterChanged(index, value);
}

float ModulatorEffect::readParameter(std::int32_t index) {
    if (!isParameterIndex(index)) return 0.0f;
    return programValues[currentProgramIndex.load()][index].load();
}

void ModulatorEffect::processAdding(float** inputs, float** outputs, std::int32_t frameCount) {
    // Coefficients are rederived on the processing thread before the block, and only when a store
    // has happened since the last derivation.
    if (coefficientsStale.load()) updateCoefficients();
    runSignalLoop(engine, antiDenormal, inputs, outputs, frameCount, OutputMode::adding);
}

void ModulatorEffect::processOverwriting(float** inputs, float** outputs,
                                         std::int32_t frameCount) {
    if (coefficientsStale.load()) updateCoefficients();
    runSignalLoop(engine, antiDenormal, inputs, outputs, frameCount, OutputMode::overwriting);
}

void ModulatorEffect::selectProgram(std::int32_t index) {
    if (index < 0 || index >= kProgramCount) return;
    // The index changes before the replay, so each of the 17 stores writes into the selected
    // program and reaches the editor.
    currentProgramIndex.store(index);
    for (std::int32_t parameter = 0; parameter < kParameterCount; ++parameter)
        storeParameter(parameter, programValues[index][parameter].load());
}

void ModulatorEffect::renameProgram(char* name) {
    char* target = programNames[currentProgramIndex.load()];
    // At most kProgramNameLength characters are copied and then terminated.
    const std::size_t length = strnlen(name, kProgramNameLength);
    std::memcpy(target, name, length);
    target[length] = '\0';
}

void ModulatorEffect::copyProgramName(char* out) {
    const char* name = programNames[currentProgramIndex.load()];
    std::memcpy(out, name, std::strlen(name) + 1);
}

void ModulatorEffect::copyParameterUnit(std::int32_t, char* out) {
    // Every parameter reports the same unit, whatever the index.
    std::memcpy(out, kParameterUnit, sizeof kParameterUnit);
}

void ModulatorEffect::copyParameterText(std::int32_t index, char* out) {
    // An index out of range leaves the host's buffer untouched.
    if (!isParameterIndex(index)) return;
    formatParameterValue(index, readParameter(index), out);
}

void ModulatorEffect::copyParameterName(std::int32_t index, char* out) {
    if (!isParameterIndex(index)) return;
    const char* name = kParameterShortNames[index];
    std::memcpy(out, name, std::strlen(name) + 1);
}

// Resuming resets only the running state; the coefficients are left as they are.
void ModulatorEffect::onResume() { resetRunningState(engine); }

bool ModulatorEffect::copyProgramNameAt(std::int32_t, std::int32_t index, char* out) {
    if (index < 0 || index >= kProgramCount) return false;
    const char* name = programNames[index];
    // A program still named "Init" gets its one-based number, so index 4 reads "Init 5"; snprintf
    // keeps the result within kProgramNameLength characters.
    if (std::strcmp(name, kInitName) == 0)
        std::snprintf(out, kProgramNameLength + 1, "%s %d", name, index + 1);
    else
        std::memcpy(out, name, std::strlen(name) + 1);
    return true;
}

bool ModulatorEffect::copyVendorName(char* out) {
    std::memcpy(out, kVendorName, sizeof kVendorName);
    return true;
}

bool ModulatorEffect::copyProductName(char* out) {
    std::memcpy(out, kProductName, sizeof kProductName);
    return true;
}

std::intptr_t ModulatorEffect::vendorRequest(std::int32_t index, std::intptr_t value, void*,
                                             float option) {
    // Only the wheel request with its own value is passed to the editor; every other request, or
    // any request with no editor attached, answers 0.
    if (attachedEditor == nullptr || index != kWheelRequest || value != kWheelRequestValue)
        return 0;
    return attachedEditor->editorWheel(option) ? 1 : 0;
}

void ModulatorEffect::updateCoefficients() {
    // The flag is cleared before the values are read, so a store that lands during the derivation
    // sets it again and the next block rederives instead of losing that value.
    coefficientsStale.store(false);  // first, see the header
    float values[kParameterCount];
    const std::int32_t program = currentProgramIndex.load();
    for (std::int32_t index = 0; index < kParameterCount; ++index)
        values[index] = programValues[program][index].load();
    deriveCoefficients(values, sampleRate(), sharedWaveformTables(), engine);
}

}  // namespace orbitone
