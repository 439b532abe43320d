// ModulatorEditor: the effect's panel. A fixed 352 x 262 frame of film-strip knobs with
// editable value boxes, two rows of waveform buttons, two switch buttons, three sliders
// and an information overlay, kept in step with the effect's parameters both ways:
//
//   panel to effect  every control reports to controlChanged, which turns the control's
//                    value (or the typed text) into a parameter value and stores it with
//                    a report to the host;
//   effect to panel  every store of the effect ends in parameterChanged, which moves the
//                    control and rewrites its value box. Nothing is drawn there: the
//                    frame repaints what changed at the next idle.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

#include "control.h"
#include "gui_editor_base.h"

namespace orbitone {

class CBufferedAnimKnob;
class CGroupOnOffButton;
class COnOffButton;
class CSliderHorizontal;
class CSliderVertical;
class CTextEdit;

// Control tags beyond the parameter indices 0 to 16.
inline constexpr std::int32_t kValueBoxTagBase = 100;         // + parameter index
inline constexpr std::int32_t kOscWaveButtonTagBase = 10000;  // + button 0..3
inline constexpr std::int32_t kLfoWaveButtonTagBase = 10004;  // + button 0..3
inline constexpr std::int32_t kOverlayTag = 9999;

inline constexpr std::int32_t kWaveButtonCount = 4;
// The value each waveform button stores, and the highest value that lights it (the last
// button lights everything above, NaN too).
inline constexpr std::array<float, kWaveButtonCount> kWaveButtonValues = {0.1f, 0.3f, 0.55f,
                                                                          0.8f};
// The range slider's four positions.
inline constexpr float kRangeSliderStep = 0.33333334f;
inline constexpr float kRangeParameterStep = 0.25f;

// The version the information overlay shows.
inline constexpr std::array<std::int32_t, 4> kEditorVersion = {1, 1, 0, 46};

// The waveform button (0..3) that shows a parameter value.
std::int32_t litWaveButton(float value);

class ModulatorEditor : public GuiEditorBase, public CValueListener {
public:
    // [any thread, in the effect's construction] Attaches itself to the effect; the
    // panel is built only when the host opens the editor.
    explicit ModulatorEditor(EffectBaseEx* effect);
    // Closes the panel if the host left it open.
    ~ModulatorEditor() override;

    // [ui thread] Builds the panel in the host's window; true.
    bool openEditor(void* parent) override;
    // [ui thread] Deletes the frame and every control; nothing when closed.
    void closeEditor() override;
    // [any thread] Moves the control of parameter `index` and rewrites its value box.
    // On the thread that opened the panel this happens at once; a store from any other
    // thread (the host's audio or automation thread) only marks the parameter, and the
    // next idle shows the effect's value then, so no other thread ever touches a control.
    // Nothing while the panel is closed.
    void parameterChanged(std::int32_t index, float value) override;
    // [ui thread] Shows the parameters other threads stored since the last idle.
    void refreshEditor() override;

    // [ui thread] A control the user changed.
    void controlChanged(CPaintContext* context, CControl* control) override;

    // [ui thread] Every control takes the effect's current value.
    void refreshFromEffect();

    bool isPanelOpen() const { return panelOpen.load(std::memory_order_acquire); }

    // The controls, for tests and for the panel's own use; null while closed.
    CBufferedAnimKnob* knobFor(std::int32_t index) const;
    CTextEdit* valueBoxFor(std::int32_t index) const;
    CGroupOnOffButton* waveButton(std::int32_t parameter, std::int32_t i) const;
    CSliderHorizontal* rangeSlider() const { return oscRangeSlider; }
    CSliderVertical* outputSliderControl() const { return outputSlider; }
    CSliderVertical* mixSliderControl() const { return mixSlider; }
    COnOffButton* invertButton() const { return invertStereoButton; }
    COnOffButton* lockButtonControl() const { return lockButton; }

private:
    // The panel's side of parameterChanged, on the thread that owns it.
    void showParameter(std::int32_t index, float value);
    void storeFromValueBox(CTextEdit* box, std::int32_t index);
    void buildPanel(void* parent);
    bool onPanelThread() const;

    CBufferedAnimKnob* oscLfoAmountKnob = nullptr;
    CTextEdit* oscLfoAmountBox = nullptr;
    CBufferedAnimKnob* oscEnvAmountKnob = nullptr;
    CTextEdit* oscEnvAmountBox = nullptr;
    std::array<CGroupOnOffButton*, kWaveButtonCount> oscWaveButtons{};
    CSliderHorizontal* oscRangeSlider = nullptr;
    CBufferedAnimKnob* oscFrequencyKnob = nullptr;
    CTextEdit* oscFrequencyBox = nullptr;
    CBufferedAnimKnob* oscRollOffKnob = nullptr;
    CTextEdit* oscRollOffBox = nullptr;
    CBufferedAnimKnob* lfoSpeedKnob = nullptr;
    CTextEdit* lfoSpeedBox = nullptr;
    CBufferedAnimKnob* lfoEnvAmountKnob = nullptr;
    CTextEdit* lfoEnvAmountBox = nullptr;
    std::array<CGroupOnOffButton*, kWaveButtonCount> lfoWaveButtons{};
    COnOffButton* invertStereoButton = nullptr;
    CBufferedAnimKnob* attackKnob = nullptr;
    CTextEdit* attackBox = nullptr;
    CBufferedAnimKnob* decayKnob = nullptr;
    CTextEdit* decayBox = nullptr;
    COnOffButton* lockButton = nullptr;
    CSliderVertical* outputSlider = nullptr;
    CTextEdit* outputBox = nullptr;
    CSliderVertical* mixSlider = nullptr;
    CTextEdit* mixBox = nullptr;

    // Set once the panel is complete, cleared before it goes; read by any thread.
    std::atomic<bool> panelOpen{false};
    // The thread that opened the panel, the only one that touches its controls.
    std::atomic<std::thread::id> panelThread{};
    // Parameters stored by other threads and not shown yet, one bit per index.
    std::atomic<std::uint32_t> pendingParameters{0};
};

}  // namespace orbitone
