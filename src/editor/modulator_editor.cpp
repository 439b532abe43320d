/*
 * Builds the modulator's panel of knobs, value boxes, wave button rows, sliders, on/off buttons
 * and an information overlay, and keeps it in step with the effect both ways. A parameterChanged
 * call on the thread that built the panel shows the value at once. A call from any other thread
 * only sets the parameter's bit in pendingParameters, and refreshEditor later reads those
 * parameters back from the effect. controlChanged turns a control's tag into a parameter store,
 * snapping the range slider, keeping a wave row's lit button lit and parsing a value box's text.
 * panelOpen is set last in buildPanel and cleared first in closeEditor, so nothing is shown while
 * the frame is being built or deleted.
 */
#include "modulator_editor.h"

#include <cmath>
#include <cstdio>

#include "effect_base_ex.h"
#include "frame.h"
#include "image.h"
#include "panel_layout.h"
#include "panel_views.h"
#include "param_display.h"
#include "slider.h"
#include "text_edit.h"
#include "value_text.h"

namespace orbitone {

namespace {

// Parameter indices the panel shows.
enum Parameter : std::int32_t {
    kAttack = 0,
    kDecay = 1,
    kOscLfoAmount = 2,
    kOscEnvAmount = 3,
    kOscFrequency = 4,
    kOscRollOff = 5,
    kLfoSpeed = 6,
    kLfoEnvAmount = 7,
    kMix = 8,
    kOutput = 9,
    kEnvelopeLock = 10,
    kInvertStereo = 12,
    kOscWave = 14,
    kOscRange = 15,
    kLfoWave = 16,
};

// What refreshFromEffect shows, in this order (11 and 13 have no control).
constexpr std::array<std::int32_t, 15> kShownParameters = {0, 1, 2,  3,  4,  5,  6, 7,
                                                           8, 9, 10, 12, 14, 15, 16};

// The value boxes' style.
constexpr std::int32_t kValueBoxFontId = 6;  // Arial, 9 pixels
// One colour serves as both the border and the fill of each value box.
constexpr Color kValueBoxNavy{0, 15, 67, 255};
constexpr Color kValueBoxText = colorWhite;

// Where the overlay writes the version line, from the display rectangle's top-left.
constexpr Point kOverlayCaptionOffset{0, 210};

// Copies the layout's rectangle field by field into the toolkit's Rect.
Rect toRect(const platform::PixelRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// The images a panel is built with, each loaded once for the build and released at its
// end (the controls hold their own references).
class PanelImages {
public:
    // Linear search by resource id, so an id asked for twice shares one image; the caller gets a
    // borrowed pointer and does not release it.
    CImage* operator()(std::int32_t id) {
        for (std::size_t i = 0; i < count; ++i)
            if (loaded[i]->getResourceId() == id) return loaded[i];
        CImage* image = new CImage(id);
        loaded[count++] = image;
        return image;
    }
    // Drops the build's references; controls that took their own keep the images alive.
    ~PanelImages() {
        for (std::size_t i = 0; i < count; ++i) loaded[i]->release();
    }

private:
    // Room for 12 distinct images.
    std::array<CImage*, 12> loaded{};
    std::size_t count = 0;
};

}  // namespace

// The first button whose threshold the value does not exceed; a value above each threshold before
// the last, or a NaN (each comparison false), lights the last button.
std::int32_t litWaveButton(float value) {
    for (std::int32_t i = 0; i + 1 < kWaveButtonCount; ++i)
        if (value <= kWaveButtonValues[i]) return i;
    return kWaveButtonCount - 1;
}

ModulatorEditor::ModulatorEditor(EffectBaseEx* effect) : GuiEditorBase(effect) {
    // EditorBounds is top, left, bottom, right, so height comes before width.
    bounds = {0, 0, static_cast<std::int16_t>(panel::kPanelHeight),
              static_cast<std::int16_t>(panel::kPanelWidth)};
}

// Deletes the frame while the editor's members are still valid.
ModulatorEditor::~ModulatorEditor() { closeEditor(); }

// ---------------------------------------------------------------------------------
// Building the panel

bool ModulatorEditor::openEditor(void* parent) {
    // A second open deletes the old frame first, so the old controls are not left behind.
    if (frame != nullptr) closeEditor();  // a second open without a close: start afresh
    // The base's false is ignored here; it requests a refresh, remembers the parent window and
    // sets the tracking idle mark.
    GuiEditorBase::openEditor(parent);
    buildPanel(parent);
    return true;
}

void ModulatorEditor::buildPanel(void* parent) {
    using namespace panel;
    // Released when buildPanel returns, after every control has taken its own reference.
    PanelImages images;

    // 2. the frame, as large as the background
    CImage* background = new CImage(kPanelBackgroundId);
    // The frame takes its size from the background image's pixels, not from the panel constants.
    CFrame* panelFrame = new CFrame(
        {0, 0, background->getPixelWidth(), background->getPixelHeight()}, parent, this);
    panelFrame->setBackgroundImage(background);
    // Knobs and sliders below still get this pointer as their backdrop; the frame's reference
    // keeps it valid.
    background->release();  // the frame's reference keeps it alive

    CImage* unipolar = images(kUnipolarKnobId);
    CImage* bipolar = images(kBipolarKnobId);
    CImage* verticalHandle = images(kVerticalHandleId);
    CImage* horizontalHandle = images(kHorizontalHandleId);

    // 4. the controls, in painting order (hits are tested from the last backwards)
    auto knob = [&](const PixelRect& r, std::int32_t tag, CImage* strip) {
        // The frame height is the strip height divided by the frame count: a 1000-pixel strip of
        // 50 frames gives 20-pixel frames.
        auto* control = new CBufferedAnimKnob(toRect(r), this, tag, kKnobFrameCount,
                                              strip->getPixelHeight() / kKnobFrameCount, strip,
                                              {0, 0}, background);
        panelFrame->addChild(control);
        return control;
    };
    auto valueBox = [&](const PixelRect& r, std::int32_t index) {
        // The box's tag is the parameter index plus kValueBoxTagBase, which controlChanged undoes;
        // the box stays empty until refreshFromEffect fills it.
        auto* box = new CTextEdit(toRect(r), this, kValueBoxTagBase + index, nullptr, nullptr, 0);
        box->setFontId(kValueBoxFontId);
        box->setValueTextColor(kValueBoxText);
        box->setBorderColor(kValueBoxNavy);
        box->setBoxColor(kValueBoxNavy);
        panelFrame->addChild(box);
        return box;
    };
    auto waveRow = [&](std::array<CGroupOnOffButton*, kWaveButtonCount>& row, std::int32_t left,
                       std::int32_t tagBase, std::int32_t parameter) {
        for (std::int32_t i = 0; i < kWaveButtonCount; ++i) {
            // Each wave button loads its own image and drops this reference once the button holds
            // one.
            CImage* image = new CImage(kWaveButtonIds[i]);
            row[i] = new CGroupOnOffButton(toRect(panel::waveButton(left, i)), this, tagBase + i, image,
                                           parameter);
            panelFrame->addChild(row[i]);
            image->release();
        }
    };
    auto verticalSlider = [&](const PixelRect& r, std::int32_t tag, float reset) {
        // The handle's top travels from r.top to r.bottom less the handle's length.
        auto* slider = new CSliderVertical(toRect(r), this, tag, r.top, r.bottom - kHandleLength,
                                           verticalHandle, background, {r.left, r.top},
                                           sliderMinBottom);
        slider->setResetValue(reset);
        panelFrame->addChild(slider);
        return slider;
    };

    // The order of these additions is the painting order, and hits are tested from the last one
    // back.
    oscLfoAmountKnob = knob(kUnipolarKnobs[0], kOscLfoAmount, unipolar);
    oscLfoAmountKnob->setResetValue(0.0f);
    oscLfoAmountBox = valueBox(kValueBoxes[0], kOscLfoAmount);
    oscEnvAmountKnob = knob(kBipolarKnobs[0], kOscEnvAmount, bipolar);
    oscEnvAmountKnob->setResetValue(0.5f);
    oscEnvAmountBox = valueBox(kValueBoxes[1], kOscEnvAmount);
    waveRow(oscWaveButtons, kOscillatorWaveLeft, kOscWaveButtonTagBase, kOscWave);

    // The range slider's handle runs from the rectangle's left edge to its right edge less the
    // handle's length.
    oscRangeSlider = new CSliderHorizontal(
        toRect(kRangeSlider), this, kOscRange, kRangeSlider.left,
        kRangeSlider.right - kHandleLength, horizontalHandle, background,
        {kRangeSlider.left, kRangeSlider.top}, sliderMinLeft);
    oscRangeSlider->setResetValue(0.0f);
    oscRangeSlider->setWheelStep(kRangeSliderStep);
    panelFrame->addChild(oscRangeSlider);

    oscFrequencyKnob = knob(kUnipolarKnobs[1], kOscFrequency, unipolar);
    oscFrequencyKnob->setResetValue(0.5f);
    oscFrequencyBox = valueBox(kValueBoxes[2], kOscFrequency);
    oscRollOffKnob = knob(kUnipolarKnobs[2], kOscRollOff, unipolar);  // keeps its own 0.5
    oscRollOffBox = valueBox(kValueBoxes[3], kOscRollOff);
    lfoSpeedKnob = knob(kUnipolarKnobs[3], kLfoSpeed, unipolar);
    lfoSpeedKnob->setResetValue(0.5f);
    lfoSpeedBox = valueBox(kValueBoxes[4], kLfoSpeed);
    lfoEnvAmountKnob = knob(kBipolarKnobs[1], kLfoEnvAmount, bipolar);
    lfoEnvAmountKnob->setResetValue(0.0f);
    lfoEnvAmountBox = valueBox(kValueBoxes[5], kLfoEnvAmount);
    waveRow(lfoWaveButtons, kLfoWaveLeft, kLfoWaveButtonTagBase, kLfoWave);

    // images() lends its pointer; the button takes its own reference.
    invertStereoButton = new COnOffButton(toRect(kInvertStereoButton), this, kInvertStereo,
                                          images(kInvertStereoButtonId));
    panelFrame->addChild(invertStereoButton);

    attackKnob = knob(kUnipolarKnobs[4], kAttack, unipolar);
    attackKnob->setResetValue(0.8f);
    attackBox = valueBox(kValueBoxes[6], kAttack);
    decayKnob = knob(kUnipolarKnobs[5], kDecay, unipolar);
    decayKnob->setResetValue(0.5f);
    decayBox = valueBox(kValueBoxes[7], kDecay);

    // Loaded outside PanelImages, so it is released here once the button holds it.
    CImage* lockImage = new CImage(kLockButtonId);
    lockButton = new COnOffButton(toRect(kLockButton), this, kEnvelopeLock, lockImage);
    panelFrame->addChild(lockButton);
    lockImage->release();

    mixSlider = verticalSlider(kMixSlider, kMix, 1.0f);
    mixBox = valueBox(kValueBoxes[8], kMix);
    outputSlider = verticalSlider(kOutputSlider, kOutput, 0.7f);
    outputBox = valueBox(kValueBoxes[9], kOutput);

    // 5, 6. the information overlay, last: painted above everything and hit first
    char version[32];
    // The four version numbers joined by dots form the caption the overlay writes.
    std::snprintf(version, sizeof version, "%d.%d.%d.%d", kEditorVersion[0], kEditorVersion[1],
                  kEditorVersion[2], kEditorVersion[3]);
    char caption[48];
    std::snprintf(caption, sizeof caption, "Version %s", version);
    CImage* information = new CImage(kInformationScreenId);
    // Added last, the overlay paints above every control and is hit first.
    auto* overlay = new CTextSplashScreen(toRect(kTitleArea), this, kOverlayTag, information,
                                          {0, 0, kPanelWidth, kPanelHeight}, {0, 0},
                                          kOverlayCaptionOffset, caption);
    overlay->setCaptionColor(colorWhite);
    panelFrame->addChild(overlay);
    information->release();

    // 8, 9. open from now on, showing the effect's values
    frame = panelFrame;
    // Drops bits left by an earlier open, so they are not shown on the new controls.
    pendingParameters.store(0, std::memory_order_relaxed);
    panelThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    // The release store comes after the pending reset and the thread id, so those two stores are
    // ordered before the panel counts as open.
    panelOpen.store(true, std::memory_order_release);
    // Runs on the panel thread, so each value goes straight to its control through showParameter.
    refreshFromEffect();
}

void ModulatorEditor::closeEditor() {
    // Cleared before the frame goes, so later parameterChanged and refreshEditor calls return
    // early.
    panelOpen.store(false, std::memory_order_release);
    if (frame != nullptr) {
        CFrame* closing = frame;
        // Nulled before the delete so showParameter and the lookups see a closed panel during
        // teardown.
        frame = nullptr;
        delete closing;
    }
    GuiEditorBase::closeEditor();
}

// ---------------------------------------------------------------------------------
// Effect to panel

bool ModulatorEditor::onPanelThread() const {
    return panelThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void ModulatorEditor::parameterChanged(std::int32_t index, float value) {
    // Each index needs its own bit in the 32-bit pending mask, so indices outside 0 to 31 are
    // dropped.
    if (!isPanelOpen() || index < 0 || index >= 32) return;
    if (onPanelThread()) {
        showParameter(index, value);
    } else {
        // Only the bit is kept, and the value is read again from the effect when shown, so several
        // changes before one refresh show once.
        pendingParameters.fetch_or(std::uint32_t{1} << index, std::memory_order_release);
    }
    // Requested on both paths; the base's idle then calls refreshEditor.
    requestRefresh();
}

void ModulatorEditor::refreshEditor() {
    if (!isPanelOpen()) return;
    // Takes every bit at once; bits set after this wait for the next refresh. Example: 0b10010
    // shows parameters 1 and 4.
    std::uint32_t pending = pendingParameters.exchange(0, std::memory_order_acquire);
    for (std::int32_t index = 0; pending != 0; ++index, pending >>= 1)
        if (pending & 1u) showParameter(index, effect->readParameter(index));
}

void ModulatorEditor::refreshFromEffect() {
    if (frame == nullptr) return;
    // Goes through parameterChanged, so the open check and the thread test apply to each index.
    for (const std::int32_t index : kShownParameters)
        parameterChanged(index, effect->readParameter(index));
}

void ModulatorEditor::showParameter(std::int32_t index, float value) {
    if (frame == nullptr) return;
    auto showKnob = [value](CControl* control, CTextEdit* box, const char* text) {
        control->setValue(value);
        box->setText(text);
    };
    switch (index) {
        case kAttack: showKnob(attackKnob, attackBox, formatPercent(value)); break;
        case kDecay: showKnob(decayKnob, decayBox, formatPercent(value)); break;
        case kOscLfoAmount: showKnob(oscLfoAmountKnob, oscLfoAmountBox, formatPercent(value)); break;
        case kOscRollOff: showKnob(oscRollOffKnob, oscRollOffBox, formatPercent(value)); break;
        case kLfoSpeed: showKnob(lfoSpeedKnob, lfoSpeedBox, formatPercent(value)); break;
        case kMix: showKnob(mixSlider, mixBox, formatPercent(value)); break;
        case kOutput: showKnob(outputSlider, outputBox, formatPercent(value)); break;
        case kOscEnvAmount:
            showKnob(oscEnvAmountKnob, oscEnvAmountBox, formatBipolarPercent(value));
            break;
        case kLfoEnvAmount:
            showKnob(lfoEnvAmountKnob, lfoEnvAmountBox, formatBipolarPercent(value));
            break;
        case kOscFrequency: showKnob(oscFrequencyKnob, oscFrequencyBox, formatWhole(value)); break;
        // The buttons have no value box.
        case kEnvelopeLock: lockButton->setValue(value); break;
        case kInvertStereo: invertStereoButton->setValue(value); break;
        case kOscWave:
        case kLfoWave: {
            // Sets every button of the row: the chosen one to 1, the rest to 0.
            auto& row = index == kOscWave ? oscWaveButtons : lfoWaveButtons;
            const std::int32_t lit = litWaveButton(value);
            for (std::int32_t i = 0; i < kWaveButtonCount; ++i)
                row[i]->setValue(i == lit ? 1.0f : 0.0f);
            break;
        }
        case kOscRange:
            // The stored value in quarter steps: 0.5 becomes trunc(2.0) = 2 positions of
            // kRangeSliderStep.
            oscRangeSlider->setValue(std::trunc(value * 4.0f) * kRangeSliderStep);
            break;
        default: break;
    }
}

// ---------------------------------------------------------------------------------
// Panel to effect

void ModulatorEditor::controlChanged(CPaintContext*, CControl* control) {
    if (control == nullptr) return;
    const float v = control->getValue();
    const std::int32_t tag = control->getTag();

    // Each tag at or above kOscWaveButtonTagBase is taken as a wave button, so the overlay and box
    // tags are reached only when they lie below it.
    if (tag == kOscRange) {
        // the nearest of the four positions, stored as quarter steps
        const float position = static_cast<float>(std::trunc(double{v} * 3.0 + 0.5));
        control->setValue(position * kRangeSliderStep);
        owner()->storeParameterAndReport(kOscRange, position * kRangeParameterStep);
    } else if (tag >= kOscWaveButtonTagBase) {
        // a lit button cannot be switched off; a dark one stores its waveform, and the
        // effect's answer (parameterChanged) puts out the other buttons of its row
        if (!(v > 0.0f)) {
            // Turns the button back on and stores nothing.
            control->setValue(1.0f);
            return;
        }
        const bool oscillator = tag < kLfoWaveButtonTagBase;
        const std::int32_t i = tag - (oscillator ? kOscWaveButtonTagBase : kLfoWaveButtonTagBase);
        // Tags between or beyond the rows' ranges store nothing.
        if (i < 0 || i >= kWaveButtonCount) return;
        owner()->storeParameterAndReport(oscillator ? kOscWave : kLfoWave, kWaveButtonValues[i]);
    } else if (tag == kOverlayTag) {
        // showing and hiding the information screen changes nothing
    } else if (tag < kValueBoxTagBase) {
        // For knobs, sliders and on/off buttons, the tag is the parameter index.
        owner()->storeParameterAndReport(tag, v);
    } else if (tag < kValueBoxTagBase + 10) {
        // Box tags run from kValueBoxTagBase to nine past it; larger tags are ignored.
        storeFromValueBox(static_cast<CTextEdit*>(control), tag - kValueBoxTagBase);
    }
}

void ModulatorEditor::storeFromValueBox(CTextEdit* box, std::int32_t index) {
    char text[kTextEditMaxLength + 1];
    box->getText(text);
    const bool bipolar = index == kOscEnvAmount || index == kLfoEnvAmount;
    // Env-amount boxes read signed percentages, matching formatBipolarPercent in showParameter.
    const std::optional<float> v = bipolar ? parseBipolarPercent(text) : parsePercent(text);
    if (!v) {
        // no number typed: nothing is stored, and the box shows the value again
        showParameter(index, effect->readParameter(index));
        return;
    }
    // The store sits between the frame's edit begin and end notices, so one typed value makes one
    // complete edit.
    if (frame != nullptr) frame->notifyEditBegin(index);
    owner()->storeParameterAndReport(index, *v);
    if (frame != nullptr) frame->notifyEditEnd(index);
}

// ---------------------------------------------------------------------------------
// Controls by parameter

CBufferedAnimKnob* ModulatorEditor::knobFor(std::int32_t index) const {
    // closeEditor does not reset the member pointers, so this check keeps pointers to deleted
    // controls from being returned.
    if (frame == nullptr) return nullptr;
    switch (index) {
        case kAttack: return attackKnob;
        case kDecay: return decayKnob;
        case kOscLfoAmount: return oscLfoAmountKnob;
        case kOscEnvAmount: return oscEnvAmountKnob;
        case kOscFrequency: return oscFrequencyKnob;
        case kOscRollOff: return oscRollOffKnob;
        case kLfoSpeed: return lfoSpeedKnob;
        case kLfoEnvAmount: return lfoEnvAmountKnob;
        default: return nullptr;
    }
}

CTextEdit* ModulatorEditor::valueBoxFor(std::int32_t index) const {
    if (frame == nullptr) return nullptr;
    switch (index) {
        case kAttack: return attackBox;
        case kDecay: return decayBox;
        case kOscLfoAmount: return oscLfoAmountBox;
        case kOscEnvAmount: return oscEnvAmountBox;
        case kOscFrequency: return oscFrequencyBox;
        case kOscRollOff: return oscRollOffBox;
        case kLfoSpeed: return lfoSpeedBox;
        case kLfoEnvAmount: return lfoEnvAmountBox;
        case kMix: return mixBox;
        case kOutput: return outputBox;
        default: return nullptr;
    }
}

CGroupOnOffButton* ModulatorEditor::waveButton(std::int32_t parameter, std::int32_t i) const {
    // Null for a closed panel, a button index outside the row, or a parameter other than the two
    // waveform ones.
    if (frame == nullptr || i < 0 || i >= kWaveButtonCount) return nullptr;
    if (parameter == kOscWave) return oscWaveButtons[i];
    if (parameter == kLfoWave) return lfoWaveButtons[i];
    return nullptr;
}

}  // namespace orbitone
