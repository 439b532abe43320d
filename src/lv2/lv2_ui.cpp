#include "lv2_ui.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include <lv2/atom/atom.h>

#include "editor_base.h"
#include "effect_base.h"
#include "effect_base_ex.h"
#include "effect_factory.h"
#include "frame.h"
#include "gui_editor_base.h"
#include "lv2_ports.h"
#include "windowing.h"

namespace orbitone::lv2 {
namespace {

namespace pf = platform;

// The protocol of a plain float written to or sent from a control port.
constexpr std::uint32_t kFloatProtocol = 0;

const void* findFeature(const LV2_Feature* const* features, const char* uri, bool& present) {
    present = false;
    if (features == nullptr) return nullptr;
    for (const LV2_Feature* const* f = features; *f != nullptr; ++f)
        if ((*f)->URI != nullptr && std::strcmp((*f)->URI, uri) == 0) {
            present = true;
            return (*f)->data;
        }
    return nullptr;
}

const void* findFeature(const LV2_Feature* const* features, const char* uri) {
    bool present = false;
    return findFeature(features, uri, present);
}

// The panel's editor: the one the effect made for itself, which owns the frame.
GuiEditorBase* panelEditor(zyl::EffectRecord* record) {
    auto* effect = dynamic_cast<EffectBaseEx*>(EffectBase::fromRecord(record));
    return effect != nullptr ? dynamic_cast<GuiEditorBase*>(effect->editor()) : nullptr;
}

pf::Window* panelWindow(zyl::EffectRecord* record) {
    GuiEditorBase* editor = panelEditor(record);
    CFrame* frame = editor != nullptr ? editor->getFrame() : nullptr;
    return frame != nullptr ? frame->getWindow() : nullptr;
}

}  // namespace

std::optional<pf::DeviceScale> hostScaleFactor(const LV2_Feature* const* features) {
    const auto* map = static_cast<const LV2_URID_Map*>(findFeature(features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*>(findFeature(features, LV2_OPTIONS__options));
    if (map == nullptr || map->map == nullptr || options == nullptr) return std::nullopt;
    const LV2_URID scaleFactor = map->map(map->handle, LV2_UI__scaleFactor);
    const LV2_URID floatType = map->map(map->handle, LV2_ATOM__Float);
    const LV2_URID doubleType = map->map(map->handle, LV2_ATOM__Double);
    const LV2_URID intType = map->map(map->handle, LV2_ATOM__Int);
    // The list ends with an option of key 0 and no value.
    for (const LV2_Options_Option* o = options; o->key != 0 || o->value != nullptr; ++o) {
        if (o->key != scaleFactor || o->value == nullptr || scaleFactor == 0) continue;
        double factor = 0.0;
        if (o->type == floatType && o->size == sizeof(float)) {
            float v;
            std::memcpy(&v, o->value, sizeof v);
            factor = v;
        } else if (o->type == doubleType && o->size == sizeof(double)) {
            std::memcpy(&factor, o->value, sizeof factor);
        } else if (o->type == intType && o->size == sizeof(std::int32_t)) {
            std::int32_t v;
            std::memcpy(&v, o->value, sizeof v);
            factor = v;
        } else {
            continue;
        }
        if (!(factor > 0.0) || !std::isfinite(factor)) return std::nullopt;
        return pf::nearestSupportedScale(factor);
    }
    return std::nullopt;
}

Lv2Ui::Lv2Ui(LV2UI_Write_Function write, LV2UI_Controller controller,
             const LV2_Feature* const* features)
    : write(write), controller(controller) {
    resize = static_cast<const LV2UI_Resize*>(findFeature(features, LV2_UI__resize));
    if (resize != nullptr && resize->ui_resize == nullptr) resize = nullptr;
    touch = static_cast<const LV2UI_Touch*>(findFeature(features, LV2_UI__touch));
    if (touch != nullptr && touch->touch == nullptr) touch = nullptr;
    hostScale = hostScaleFactor(features);
}

Lv2Ui* Lv2Ui::create(const char* pluginUri, LV2UI_Write_Function write,
                     LV2UI_Controller controller, LV2UI_Widget* widget,
                     const LV2_Feature* const* features) {
    if (pluginUri == nullptr || std::strcmp(pluginUri, kPluginUri) != 0) return nullptr;
    // An X11 UI's parent is the window id itself, carried in the pointer: 0 is no window.
    bool hasParent = false;
    void* parent = const_cast<void*>(findFeature(features, LV2_UI__parent, hasParent));
    if (!hasParent || parent == nullptr) return nullptr;

    auto* ui = new (std::nothrow) Lv2Ui(write, controller, features);
    if (ui == nullptr) return nullptr;
    if (!ui->open(parent, widget)) {
        delete ui;
        return nullptr;
    }
    return ui;
}

bool Lv2Ui::open(void* parent, LV2UI_Widget* widget) {
    EffectBase* effect = createEffect(&Lv2Ui::hostCallback);
    if (effect == nullptr) return false;
    record = effect->effectRecord();
    record->hostUserData = this;
    dispatch(zyl::plugOpStartup);
    if (GuiEditorBase* editor = panelEditor(record); editor != nullptr && hostScale)
        editor->setHostDeviceScale(*hostScale);

    // The editor answers the open even when its window could not be made: only a window
    // counts.
    dispatch(zyl::plugOpEditorOpen, 0, 0, parent);
    pf::Window* window = panelWindow(record);
    if (window == nullptr || !pf::isWindow(window)) return false;
    if (widget != nullptr)
        *widget = reinterpret_cast<LV2UI_Widget>(pf::nativeHandleOf(window));

    zyl::EditorBounds* bounds = nullptr;
    if (resize != nullptr && dispatch(zyl::plugOpEditorRect, 0, 0, &bounds) != 0 &&
        bounds != nullptr)
        (void)resize->ui_resize(resize->handle, bounds->right - bounds->left,
                                bounds->bottom - bounds->top);
    // The first tick paints the panel.
    (void)idle();
    return true;
}

Lv2Ui::~Lv2Ui() {
    if (record != nullptr) {
        dispatch(zyl::plugOpEditorClose);
        // The record's shutdown runs the effect's close hook and deletes the effect.
        dispatch(zyl::plugOpShutdown);
    }
    // A failed open may have looked up the host's window without making one in it.
    pf::closeUnusedDisplay();
}

std::intptr_t Lv2Ui::dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                              void* pointer, float option) {
    return record->dispatchProc(record, opcode, index, value, pointer, option);
}

void Lv2Ui::portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format,
                      const void* buffer) {
    if (!isParameterPort(port) || format != kFloatProtocol || size != sizeof(float) ||
        buffer == nullptr)
        return;
    float value = 0.0f;
    std::memcpy(&value, buffer, sizeof value);
    // The plain store: the editor shows it, and nothing is reported back to the host.
    record->storeParameterProc(record, static_cast<std::int32_t>(port), value);
}

int Lv2Ui::idle() {
    pf::Window* window = panelWindow(record);
    if (window == nullptr || !pf::isWindow(window)) return 1;
    dispatch(zyl::plugOpEditorIdle);
    return 0;
}

EffectBase* Lv2Ui::panelModel() const { return EffectBase::fromRecord(record); }

std::intptr_t Lv2Ui::hostCallback(zyl::EffectRecord* record, std::int32_t opcode,
                                  std::int32_t index, std::intptr_t value, void*,
                                  float option) {
    // The effect asks its host's version before any UI owns it.
    if (opcode == zyl::hostOpVersion) return zyl::kInterfaceVersion;
    auto* ui = record != nullptr ? static_cast<Lv2Ui*>(record->hostUserData) : nullptr;
    return ui != nullptr ? ui->answer(opcode, index, value, option) : 0;
}

std::intptr_t Lv2Ui::answer(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                            float option) {
    const bool parameter = index >= 0 && isParameterPort(static_cast<std::uint32_t>(index));
    switch (opcode) {
    case zyl::hostOpAutomate:
        if (parameter && write != nullptr)
            write(controller, static_cast<std::uint32_t>(index), sizeof option, kFloatProtocol,
                  &option);
        return 0;
    case zyl::hostOpGestureBegin:
    case zyl::hostOpGestureEnd:
        if (!parameter || touch == nullptr) return 0;
        touch->touch(touch->handle, static_cast<std::uint32_t>(index),
                     opcode == zyl::hostOpGestureBegin);
        return 1;
    case zyl::hostOpResizeWindow:
        // The panel asking for another size (width, height): 1 when the host took it.
        if (resize == nullptr || index <= 0 || value <= 0 || value > INT32_MAX) return 0;
        return resize->ui_resize(resize->handle, index, static_cast<int>(value)) == 0 ? 1 : 0;
    default:
        // Idle requests while the mouse is held, and everything else a Zyl host would
        // answer: the LV2 host has no such service, and 0 is the answer of a host without
        // it.
        return 0;
    }
}

}  // namespace orbitone::lv2
