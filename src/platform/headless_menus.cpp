// Pop-up menus on the headless screen (headless.h): a menu is laid out and drawn as on any
// backend, then answered from the script, and recorded as it was at its answer.
#include <algorithm>
#include <deque>
#include <utility>

#include "headless.h"
#include "menu_tracker.h"
#include "png_writer.h"

namespace orbitone::platform {
namespace {

// Shared by every menu: answers are used one per menu, in the order menus open; onOpen fires for
// the next menu only; shown gathers one record per tracked menu.
struct MenuScript {
    std::deque<std::optional<std::uint32_t>> answers;
    std::function<void()> onOpen;
    std::vector<headless::ShownMenu> shown;
};

MenuScript& menuScript() {
    // Created on first use and never destroyed, so it stays reachable for the rest of the program.
    static MenuScript& s = *new MenuScript;
    return s;
}

// Copies row by row as 32-bit pixels into a new Xrgb32 bitmap of the same size. A null source or a
// failed create gives null, and the panel then has no picture.
std::shared_ptr<Bitmap> copyOf(const Bitmap* bitmap) {
    if (bitmap == nullptr) return nullptr;
    std::shared_ptr<Bitmap> copy = Bitmap::create(bitmap->width(), bitmap->height(), PixelFormat::Xrgb32);
    if (!copy) return nullptr;
    for (std::int32_t y = 0; y < bitmap->height(); ++y)
        std::copy_n(bitmap->surface().row32(y), bitmap->width(), copy->surface().row32(y));
    return copy;
}

// Reads the tracker after it was dismissed and rendered. Item rects are panel-relative and become
// screen rects by adding the panel's top-left: item {2,4,50,20} in a panel at (100,200) becomes
// {102,204,150,220}.
headless::ShownMenu record(detail::MenuTracker& tracker) {
    headless::ShownMenu shown;
    shown.owner = tracker.owner();
    shown.position = tracker.openedAt();
    shown.button = tracker.button();
    shown.chosen = tracker.choice();
    for (detail::MenuPanel& panel : tracker.panels()) {
        headless::ShownMenuPanel p;
        p.rect = panel.screenRect;
        // itemRects and columns are read at the same index as items, so each panel needs at least
        // as many entries as its menu has items.
        const auto& items = tracker.menus()[std::size_t(panel.menu)].items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            PixelRect r = panel.itemRects[i];
            r = {r.left + panel.screenRect.left, r.top + panel.screenRect.top, r.right + panel.screenRect.left,
                 r.bottom + panel.screenRect.top};
            p.items.push_back({items[i].kind, items[i].flags, items[i].id, items[i].text, items[i].itemData, r,
                               panel.columns[i], panel.hot == std::int32_t(i)});
        }
        p.picture = copyOf(panel.pixels.get());
        shown.panels.push_back(std::move(p));
    }
    return shown;
}

}  // namespace

namespace detail {

// Renders before onOpen so the panels have pixels when the action runs. std::exchange clears
// onOpen before the call, so it fires once and a new action set inside it waits for the next menu.
// An empty queue, or a scripted empty answer, chooses nothing.
void trackHeadlessMenu(MenuTracker& tracker) {
    MenuScript& s = menuScript();
    tracker.render();
    if (std::function<void()> action = std::exchange(s.onOpen, nullptr)) action();
    std::optional<std::uint32_t> answer;
    if (!s.answers.empty()) {
        answer = s.answers.front();
        s.answers.pop_front();
    }
    // The owner gone while the menu was open: nothing is chosen.
    if (answer && tracker.ownerAlive()) tracker.choose(*answer);
    tracker.dismiss();
    // Rendering again after dismiss makes the record show the menu as it stood at its answer.
    tracker.render();
    s.shown.push_back(record(tracker));
}

void resetHeadlessMenus() {
    MenuScript& s = menuScript();
    s.answers.clear();
    s.onOpen = nullptr;
    s.shown.clear();
}

}  // namespace detail

namespace headless {

void scriptMenuChoice(std::optional<std::uint32_t> id) { menuScript().answers.push_back(id); }

void onNextMenuOpen(std::function<void()> action) { menuScript().onOpen = std::move(action); }

const std::vector<ShownMenu>& shownMenus() { return menuScript().shown; }

// False when either index is out of range or the panel has no picture; otherwise whatever writePng
// returns.
bool writeMenuPng(std::size_t menu, std::size_t panel, const std::string& path) {
    const auto& shown = menuScript().shown;
    if (menu >= shown.size() || panel >= shown[menu].panels.size() || !shown[menu].panels[panel].picture) return false;
    return writePng(shown[menu].panels[panel].picture->surface(), path);
}

}  // namespace headless
}  // namespace orbitone::platform
