// Inside the pop-up menu service (windowing.h): the part every backend shares. A tracker
// holds a copy of the menu tree being shown, lays out each open panel (the root menu and
// the sub-menus opened from it), draws the panels into pixels of their own (asking the
// owner window to measure and draw owner-drawn items) and follows the user's pointer,
// buttons and keys until a command is chosen or the menu is dismissed. A backend shows the
// panels where the tracker places them and feeds it input (menu_tracker.h's events); the
// headless screen answers from a script instead.
//
// Thread: the user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "window_backend.h"

namespace orbitone::platform::detail {

// Looks of the menus the service draws itself.
inline constexpr std::int32_t kMenuBorder = 2;         // the frame around a panel
inline constexpr std::int32_t kMenuCheckArea = 18;     // left of the text: the check mark
inline constexpr std::int32_t kMenuArrowArea = 18;     // right of the text: a sub-menu's arrow
inline constexpr std::int32_t kMenuTextPadding = 3;    // above and below a line of text
inline constexpr std::int32_t kMenuShortcutGap = 16;   // between the text and what follows a tab
inline constexpr std::int32_t kMenuSeparatorHeight = 8;
inline constexpr std::int32_t kSubMenuOverlap = 3;     // a sub-menu covers this much of its parent
inline constexpr std::int32_t kMenuFontHeight = 12;    // character height of the menu font
inline constexpr std::int32_t kMaxMeasuredItemSize = 4096;  // an owner's answer is held to this

// One item as the tracker keeps it.
struct TrackedItem {
    MenuItemKind kind = MenuItemKind::Command;
    MenuItemFlags flags = 0;
    std::uint32_t id = 0;
    std::string text;
    std::uintptr_t itemData = 0;
    std::int32_t subMenu = -1;  // index into the tracker's menus, or -1
    // Chosen by a click or Return: an enabled command.
    bool choosable() const {
        return kind == MenuItemKind::Command && (flags & (kMenuGrayed | kMenuDisabled)) == 0;
    }
    // Opens its sub-menu when pointed at or entered.
    bool opens() const { return kind == MenuItemKind::SubMenu && subMenu >= 0 && (flags & (kMenuGrayed | kMenuDisabled)) == 0; }
    // Reached with the arrow keys.
    bool navigable() const { return choosable() || opens(); }
};

struct TrackedMenu {
    std::vector<TrackedItem> items;
};

// One open panel: a menu at its place on the screen.
struct MenuPanel {
    std::int32_t menu = 0;             // index into the tracker's menus
    PixelRect screenRect;              // the whole panel
    std::vector<PixelRect> itemRects;  // each item, in the panel's own coordinates
    std::vector<std::int32_t> columns; // the column of each item, from 0
    std::int32_t hot = -1;             // the highlighted item, or -1
    std::unique_ptr<Bitmap> pixels;    // what the panel shows, once drawn
    bool dirty = true;                 // to be drawn again
    std::uint64_t drawings = 0;        // how often it was drawn
    std::uint64_t serial = 0;          // different for every panel opened
};

class MenuTracker {
public:
    // Copies the menu tree of `root` (a live menu); `owner` gets the owner-drawn requests.
    // `screen` is the area panels stay in.
    MenuTracker(const Menu* root, PixelPoint at, MenuButton button, Window* owner, PixelRect screen);

    // Lays out and places the root panel. Call once before anything else.
    void open();

    // ---- input -------------------------------------------------------------------------
    // Where the pointer is when the menu opens: highlights as a move does, without arming.
    void pointerStartsAt(PixelPoint screen);
    // The pointer moved (screen coordinates): the item under it is highlighted, a sub-menu
    // item opens its sub-menu, panels off the path to it close.
    void pointerMoved(PixelPoint screen);
    // A button went down or up: 0 left, 1 middle, 2 right (the user's buttons). A press
    // outside every panel dismisses the menu; the release of a selecting button over a
    // command chooses it, once the menu is armed (a press or a move since it opened).
    void buttonPressed(std::int32_t button, PixelPoint screen);
    void buttonReleased(std::int32_t button, PixelPoint screen);
    // Up and Down move through the deepest panel's items, Right (or Return) opens a
    // sub-menu, Left closes the deepest sub-menu, Return (or Space) chooses, Escape closes
    // the deepest panel and dismisses the menu at the root.
    void keyPressed(KeyCode key);
    // Ends tracking without a choice.
    void dismiss();
    // For scripted answers: opens the sub-menus down to the item with the id (the first in
    // depth-first order) and chooses it. False (nothing chosen) when there is no such item
    // or it cannot be chosen.
    bool choose(std::uint32_t id);

    // ---- state -------------------------------------------------------------------------
    bool done() const { return done_; }
    std::optional<std::uint32_t> choice() const { return choice_; }
    // The owner is known by its handle: it may be destroyed (and released) meanwhile.
    bool ownerAlive() const;
    Window* owner() const { return owner_; }
    std::vector<MenuPanel>& panels() { return panels_; }
    const std::vector<TrackedMenu>& menus() const { return menus_; }
    MenuButton button() const { return button_; }
    PixelPoint openedAt() const { return at_; }

    // Draws every panel marked dirty into its pixels.
    void render();

private:
    std::int32_t copyMenu(const Menu* menu, std::int32_t depth);
    void layOut(MenuPanel& panel);
    PixelSize measure(const TrackedItem& item);
    void place(MenuPanel& panel, const MenuPanel* parent, std::int32_t parentItem);
    // The panel and item at a screen point; item -1 over a panel but no item; panel -1
    // outside every panel.
    std::pair<std::int32_t, std::int32_t> hit(PixelPoint screen) const;
    void setHot(std::size_t panel, std::int32_t item);
    void closeAfter(std::size_t panel);
    // Opens the sub-menu of the panel's item as the next panel (after closing deeper ones).
    bool openSubMenu(std::size_t panel, std::int32_t item);
    void moveHot(int direction);
    void activate(std::size_t panel, std::int32_t item);
    void finish(std::optional<std::uint32_t> choice);
    bool findPath(std::int32_t menu, std::uint32_t id, std::vector<std::int32_t>& path) const;
    void drawPanel(MenuPanel& panel);
    void drawPlainItem(DeviceContext& dc, const TrackedItem& item, const PixelRect& r, bool hot);
    void drawArrow(DeviceContext& dc, const PixelRect& r, PlatformColor color);

    std::vector<TrackedMenu> menus_;
    std::vector<MenuPanel> panels_;
    PixelPoint at_;
    MenuButton button_;
    Window* owner_;
    PixelRect screen_;
    std::unique_ptr<Font> font_;
    std::uint64_t nextSerial_ = 1;
    PixelPoint lastPointer_;
    bool pointerKnown_ = false;
    bool armed_ = false;
    bool done_ = false;
    std::optional<std::uint32_t> choice_;
};

// The headless screen's answer to a menu (headless_menus.cpp): the next scripted choice.
void trackHeadlessMenu(MenuTracker& tracker);
// A fresh headless screen forgets its scripted answers and the menus shown.
void resetHeadlessMenus();

}  // namespace orbitone::platform::detail
