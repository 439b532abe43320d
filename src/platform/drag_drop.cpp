// The portable part of drag and drop: which windows are drop targets, how a drag's steps
// reach them, and shell links (symbolic links here).
#include <filesystem>
#include <unordered_map>
#include <utility>

#include "component_services.h"
#include "window_backend.h"

namespace orbitone::platform {
namespace detail {
namespace {

// Every link followed on the way to a target; more means a loop.
constexpr int kMostLinksFollowed = 40;

// Maps each window to its target, holding the one reference taken at registration. The map is
// created on first use and never destroyed, so lookups made while statics are torn down still find
// it.
std::unordered_map<const WindowObject*, DropTarget*>& registry() {
    static auto& targets = *new std::unordered_map<const WindowObject*, DropTarget*>;
    return targets;
}

}  // namespace

DropTarget* dropTargetOf(const WindowObject* window) {
    const auto& targets = registry();
    const auto it = targets.find(window);
    return it != targets.end() ? it->second : nullptr;
}

// The entry is erased before the reference is dropped, so the map never holds a pointer to a
// released target.
void forgetDropTarget(WindowObject& window) {
    auto& targets = registry();
    const auto it = targets.find(&window);
    if (it == targets.end()) return;
    DropTarget* target = it->second;
    targets.erase(it);
    target->releaseReference();
}

// Walks from the window up through its parents and stops at a dead window. A window that is not
// ours is still checked for a target, but the walk goes no higher than it. `holder` gets the
// window the target is registered on.
DropTarget* DragDelivery::targetFor(WindowObject* window, WindowObject*& holder) {
    for (WindowObject* w = window; w != nullptr; w = w->backend().parentOf(*w)) {
        if (!w->alive()) break;
        if (DropTarget* target = dropTargetOf(w)) {
            holder = w;
            return target;
        }
        if (!w->ours()) break;
    }
    holder = nullptr;
    return nullptr;
}

// Steps are tracked by the holding window: a new holder means dragLeave for the old target and
// dragEnter for the new one, while the same holder gets dragOver. Where no target holds the point,
// the effect is none.
void DragDelivery::moved(WindowObject* window, DragData* data, std::uint32_t keys, PixelPoint screen,
                         DropEffect& effect) {
    WindowObject* holder = nullptr;
    DropTarget* target = targetFor(window, holder);
    if (holder != current_) {
        left();
        current_ = holder;
        entered_ = target;
        if (target == nullptr) {
            effect = kDropEffectNone;
            return;
        }
        target->dragEnter(data, keys, screen, effect);
        return;
    }
    if (target == nullptr) {
        effect = kDropEffectNone;
        return;
    }
    target->dragOver(keys, screen, effect);
}

// A drop over a different holder first runs moved(), so the old target hears dragLeave and the new
// one dragEnter before drop. The effect from that step is discarded, and drop starts again from
// `offered`. The state is then cleared without dragLeave, since the drop ends the drag.
DropEffect DragDelivery::dropped(WindowObject* window, DragData* data, std::uint32_t keys, PixelPoint screen,
                                 DropEffect offered) {
    WindowObject* holder = nullptr;
    DropTarget* target = targetFor(window, holder);
    if (holder != current_) {
        // Let go over another target than the last step said: it enters first.
        DropEffect effect = offered;
        moved(window, data, keys, screen, effect);
    }
    current_ = nullptr;
    entered_ = nullptr;
    if (target == nullptr) return kDropEffectNone;
    DropEffect effect = offered;
    target->drop(data, keys, screen, effect);
    return effect;
}

void DragDelivery::left() {
    // Both fields are cleared before dragLeave runs, so a nested step sees no current target.
    WindowObject* was = std::exchange(current_, nullptr);
    DropTarget* target = std::exchange(entered_, nullptr);
    // The window may have gone, and its registration with it: only a target that is
    // still the one registered there hears of it.
    if (was != nullptr && target != nullptr && dropTargetOf(was) == target) target->dragLeave();
}

}  // namespace detail

// Refuses, in order: no component services, a dead or foreign window, a null target, and a second
// registration. A reference is taken only when the target is stored.
DropRegistration registerDropTarget(Window* handle, DropTarget* target) {
    if (!componentServicesReady()) return DropRegistration::NoComponentServices;
    detail::WindowObject* window = detail::liveWindow(handle);
    if (window == nullptr || !window->ours()) return DropRegistration::NotAWindow;
    if (target == nullptr) return DropRegistration::NoTarget;
    auto& targets = detail::registry();
    if (targets.contains(window)) return DropRegistration::AlreadyRegistered;
    target->addReference();
    targets[window] = target;
    window->backend().dropTargetChanged(*window, true);
    return DropRegistration::Done;
}

DropRegistration revokeDropTarget(Window* handle) {
    // findWindow rather than liveWindow, so a window that has died can still drop its
    // registration; its backend is told only while it lives.
    detail::WindowObject* window = detail::findWindow(handle);
    if (window == nullptr) return DropRegistration::NotAWindow;
    if (detail::dropTargetOf(window) == nullptr) return DropRegistration::NotRegistered;
    if (window->alive()) window->backend().dropTargetChanged(*window, false);
    detail::forgetDropTarget(*window);
    return DropRegistration::Done;
}

DropTarget* registeredDropTarget(const Window* handle) {
    return detail::dropTargetOf(detail::findWindow(handle));
}

// Answers nullopt when `path` is not a link. Each hop is normalised: a link /a/l to "../b" gives
// /a/../b, then /b. A missing target, a read error or more than kMostLinksFollowed hops also give
// nullopt.
std::optional<std::string> resolveShellLink(std::string_view path) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path at(path);
    if (!fs::is_symlink(fs::symlink_status(at, error))) return std::nullopt;
    // Each link's target, relative ones taken from the link's folder; the parts of the
    // path above the link stay as they are written.
    for (int followed = 0; followed < detail::kMostLinksFollowed; ++followed) {
        const fs::path target = fs::read_symlink(at, error);
        if (error) return std::nullopt;
        at = (target.is_absolute() ? target : at.parent_path() / target).lexically_normal();
        const fs::file_status status = fs::symlink_status(at, error);
        if (error || !fs::exists(status)) return std::nullopt;
        if (!fs::is_symlink(status)) return at.string();
    }
    return std::nullopt;
}

FileDialogResult runDesktopFileDialog(const FileDialogRequest& request, std::vector<std::string>& paths) {
    // `paths` starts empty before any backend runs, and the owner's backend is used when the owner
    // is alive, else the active one.
    paths.clear();
    detail::WindowObject* owner = detail::liveWindow(request.owner);
    detail::WindowBackend& backend = owner ? owner->backend() : detail::activeBackend();
    return backend.runFileDialog(request, paths);
}

bool inputMayArrive() { return detail::activeBackend().inputMayArrive(); }

// Compared by identity with the headless backend object.
bool headlessScreenActive() { return &detail::activeBackend() == &detail::headlessBackend(); }

}  // namespace orbitone::platform
