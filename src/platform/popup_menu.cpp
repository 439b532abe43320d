// The pop-up menu service (windowing.h): menus and their items, and the tracker every
// backend shows them with (menu_tracker.h): layout, placement, drawing and the rules of
// the pointer, the buttons and the keys.
#include <algorithm>
#include <unordered_set>

#include "menu_tracker.h"

namespace orbitone::platform {

// A menu: its items, and the item of another menu it hangs from.
class Menu {
public:
    // The live form of an item. Its sub-menu is a pointer to another registered menu, which the
    // tracker's copy turns into an index into its own list of menus.
    struct Entry {
        MenuItemKind kind = MenuItemKind::Command;
        MenuItemFlags flags = 0;
        std::uint32_t id = 0;
        std::string text;
        // Null for commands and separators. It is set back to null when the sub-menu is destroyed
        // on its own. appendMenuItem stores only a menu that is live and not yet held by another
        // item.
        Menu* subMenu = nullptr;
        std::uintptr_t itemData = 0;
    };
    std::vector<Entry> entries;
    // Set by appendMenuItem and cleared by destroyMenu, so a menu hangs from at most one item.
    // holds() walks this chain upward.
    Menu* holder = nullptr;  // the menu with an item that opens this one
};

namespace {

// Fixed colours. getSystemColor hands them out and the tracker draws with them, so what callers
// read back matches the panels.
constexpr PlatformColor kMenuColor = makePlatformColor(240, 240, 240);
constexpr PlatformColor kMenuTextColor = makePlatformColor(0, 0, 0);
constexpr PlatformColor kHighlightColor = makePlatformColor(51, 153, 255);
constexpr PlatformColor kHighlightTextColor = makePlatformColor(255, 255, 255);
constexpr PlatformColor kGrayTextColor = makePlatformColor(109, 109, 109);
constexpr PlatformColor kMenuFrameColor = makePlatformColor(128, 128, 128);
constexpr PlatformColor kMenuEdgeColor = makePlatformColor(255, 255, 255);
constexpr PlatformColor kSeparatorShadow = makePlatformColor(160, 160, 160);
// The face the tracker's menu font asks for.
constexpr char kMenuFace[] = "Arial";

// Owns every menu created. `live` lists the handles still valid and is checked before a caller's
// handle is used. `tracking` makes trackPopupMenu refuse a call while one is already running.
struct MenuRegistry {
    std::vector<std::unique_ptr<Menu>> menus;
    std::unordered_set<const Menu*> live;
    bool tracking = false;
};

// Never destroyed: menus may be destroyed by other objects' destructors at exit.
MenuRegistry& registry() {
    static MenuRegistry& r = *new MenuRegistry;
    return r;
}

// A handle becomes a usable pointer only if the registry still lists it. Null, unknown or
// destroyed handles give null.
Menu* liveMenu(const Menu* menu) {
    return menu != nullptr && registry().live.contains(menu) ? const_cast<Menu*>(menu) : nullptr;
}

// True when `outer` is `inner` itself or any menu above it on the holder chain. Example: A holds B
// and B holds C. Appending A as C's sub-menu walks C, B, A, finds A, and appendMenuItem refuses
// the loop.
bool holds(const Menu* outer, const Menu* inner) {
    for (const Menu* m = inner; m != nullptr; m = m->holder)
        if (m == outer) return true;
    return false;
}

void fill(DeviceContext& dc, const PixelRect& r, PlatformColor color) {
    // Draws nothing when the brush cannot be made.
    if (auto brush = Brush::create({BrushStyle::Solid, color})) dc.fillRect(r, *brush);
}

// Puts the previously selected pen back afterwards, so the context's pen is unchanged for the
// caller. Draws nothing if the pen cannot be made.
void line(DeviceContext& dc, PixelPoint from, PixelPoint to, PlatformColor color) {
    auto pen = Pen::create({PenStyle::Solid, 1, color});
    if (!pen) return;
    Pen* previous = dc.select(pen.get());
    dc.moveTo(from);
    dc.lineTo(to);
    dc.select(previous);
}

}  // namespace

// ---------------------------------------------------------------------------------
// System colours

PlatformColor getSystemColor(SystemColor color) {
    switch (color) {
        case SystemColor::Menu: return kMenuColor;
        case SystemColor::MenuText: return kMenuTextColor;
        case SystemColor::Highlight: return kHighlightColor;
        case SystemColor::HighlightText: return kHighlightTextColor;
        case SystemColor::GrayText: return kGrayTextColor;
        case SystemColor::MenuFrame: return kMenuFrameColor;
    }
    // Reached only for a value outside the enumerators listed above.
    return kMenuColor;
}

// ---------------------------------------------------------------------------------
// Menus

Menu* createPopupMenu() {
    // The registry keeps ownership. The caller gets a raw handle that stays valid until
    // destroyMenu removes it from `live`.
    MenuRegistry& r = registry();
    auto menu = std::make_unique<Menu>();
    Menu* raw = menu.get();
    r.menus.push_back(std::move(menu));
    r.live.insert(raw);
    return raw;
}

bool appendMenuItem(Menu* handle, const MenuItem& item) {
    Menu* menu = liveMenu(handle);
    // A sub-menu must be live, held by no other item and must not contain `menu`. Any failed check
    // returns false before either menu is changed.
    if (menu == nullptr || item.id > kMaxMenuCommandId) return false;
    Menu* sub = nullptr;
    if (item.kind == MenuItemKind::SubMenu) {
        sub = liveMenu(item.subMenu);
        if (sub == nullptr || sub->holder != nullptr || holds(sub, menu)) return false;
    }
    menu->entries.push_back({item.kind, item.flags, item.id, std::string(item.text), sub, item.itemData});
    // The sub-menu records its holder only once the entry is stored.
    if (sub != nullptr) sub->holder = menu;
    return true;
}

// Removes the menu and, recursively, every sub-menu still attached to it. A handle that is not
// live gives false, so destroying the same handle twice does nothing the second time.
bool destroyMenu(Menu* handle) {
    Menu* menu = liveMenu(handle);
    if (menu == nullptr) return false;
    MenuRegistry& r = registry();
    // It leaves the menu it is in.
    if (Menu* holder = menu->holder)
        for (Menu::Entry& e : holder->entries)
            if (e.subMenu == menu) e.subMenu = nullptr;
    // The sub-menus still in it go with it.
    for (Menu::Entry& e : menu->entries)
        if (e.subMenu != nullptr) {
            // Cleared before the recursive call, so that call skips its holder step and does not
            // walk this menu's entries while they are being visited.
            e.subMenu->holder = nullptr;
            destroyMenu(e.subMenu);
        }
    // The handle leaves `live` first. Erasing from `menus` then destroys the Menu itself, and
    // `menu` must not be used after that.
    r.live.erase(menu);
    std::erase_if(r.menus, [menu](const auto& m) { return m.get() == menu; });
    return true;
}

bool isMenu(const Menu* menu) { return liveMenu(menu) != nullptr; }

// Blocks until the backend's trackMenu returns. The result is true only when a command was chosen,
// the owner still exists and the Command message was posted. The choice reaches the owner later,
// through its queue.
bool trackPopupMenu(Menu* handle, PixelPoint screen, MenuButton button, Window* ownerHandle) {
    MenuRegistry& r = registry();
    Menu* menu = liveMenu(handle);
    detail::WindowObject* owner = detail::liveWindow(ownerHandle);
    if (menu == nullptr || owner == nullptr || r.tracking) return false;
    r.tracking = true;
    // The whole screen, from the system metrics, bounds where panels are placed.
    const PixelRect area{0, 0, getSystemMetric(SystemMetric::ScreenWidth), getSystemMetric(SystemMetric::ScreenHeight)};
    // The tracker copies the menu tree here. While tracking, it shows and chooses from that copy,
    // not from the live menus.
    detail::MenuTracker tracker(menu, screen, button, owner, area);
    tracker.open();
    owner->backend().trackMenu(tracker);
    // Cleared once the backend returns, whether or not anything was chosen.
    r.tracking = false;
    const std::optional<std::uint32_t> chosen = tracker.choice();
    // The owner may have been destroyed while the menu was up. In that case nothing is posted.
    if (!chosen || !tracker.ownerAlive()) return false;
    return postMessage(ownerHandle, Message::Command, packCommand(*chosen, 0), 0);
}

// ---------------------------------------------------------------------------------
// The tracker

namespace detail {

MenuTracker::MenuTracker(const Menu* root, PixelPoint at, MenuButton button, Window* owner, PixelRect screen)
    : at_(at), button_(button), owner_(owner), screen_(screen) {
    // Copied first, so the root is always menus_[0], which open() and choose() rely on.
    copyMenu(root, 0);
    FontDesc desc;
    desc.height = -kMenuFontHeight;
    desc.pitchAndFamily = kPitchVariable | kFamilySwiss;
    desc.faceName = kMenuFace;
    // Creating the font may fail. Each use checks font_ and otherwise keeps the context's current
    // font.
    font_ = Font::create(desc);
}

// Depth-first. A menu's index is taken before its sub-menus are copied. Example: root A with items
// [x, sub B, sub C] gives A 0, B 1 and C 2 (plus any of B's sub-menus before C).
std::int32_t MenuTracker::copyMenu(const Menu* menu, std::int32_t depth) {
    const auto index = std::int32_t(menus_.size());
    menus_.emplace_back();
    for (const Menu::Entry& e : menu->entries) {
        // Stays -1 when the live sub-menu was destroyed, and then opens() is false, so the item
        // never opens.
        TrackedItem item{e.kind, e.flags, e.id, e.text, e.itemData, -1};
        // A menu cannot hold itself (appendMenuItem sees to it); the depth is a second guard.
        if (e.kind == MenuItemKind::SubMenu && e.subMenu != nullptr && depth < 64)
            item.subMenu = copyMenu(e.subMenu, depth + 1);
        // Indexed again rather than held by reference, because the recursive copy can grow menus_
        // and move its elements.
        menus_[std::size_t(index)].items.push_back(std::move(item));
    }
    return index;
}

bool MenuTracker::ownerAlive() const { return liveWindow(owner_) != nullptr; }

// Layout comes before placement, because place() reads the size that layOut() leaves in screenRect
// at the origin.
void MenuTracker::open() {
    MenuPanel root;
    root.menu = 0;
    root.serial = nextSerial_++;
    layOut(root);
    place(root, nullptr, -1);
    panels_.push_back(std::move(root));
}

// ---- layout ---------------------------------------------------------------------------

PixelSize MenuTracker::measure(const TrackedItem& item) {
    // The owner is asked only while it exists. If it answers 0 or is gone, the item falls through
    // to the text measurement below.
    if ((item.flags & kMenuOwnerDrawn) && ownerAlive()) {
        MeasureItemRecord record{OwnerDrawType::Menu, 0, item.id, 0, 0, item.itemData};
        // The owner's width, and room for a sub-menu's arrow beside it.
        if (sendMessage(owner_, Message::MeasureItem, 0, reinterpret_cast<std::intptr_t>(&record)) != 0)
            return {std::clamp(record.itemWidth, 0, kMaxMeasuredItemSize) + kMenuArrowArea,
                    std::clamp(record.itemHeight, 0, kMaxMeasuredItemSize)};
    }
    // Separators have a fixed size, kMenuCheckArea wide so the column keeps some width.
    if (item.kind == MenuItemKind::Separator) return {kMenuCheckArea, kMenuSeparatorHeight};
    auto dc = createMemoryDC(nullptr);
    // Without a context the item gets zero height, and nothing can be pointed at in it.
    if (!dc) return {0, 0};
    if (font_) dc->select(font_.get());
    const std::string_view text(item.text);
    // Text after the first tab is the shortcut, placed after a gap. Example: "Open\tCtrl+O" with
    // widths 30 and 40 gives 30 + 16 + 40 = 86, so the item is 18 + 86 + 18 = 122 wide.
    const std::size_t tab = text.find('\t');
    std::int32_t width = dc->textExtent(text.substr(0, tab)).width;
    if (tab != std::string_view::npos) width += kMenuShortcutGap + dc->textExtent(text.substr(tab + 1)).width;
    // The empty string's height is the font's line height, so every text item is equally tall
    // whatever its text.
    const std::int32_t height = dc->textExtent({}).height + 2 * kMenuTextPadding;
    return {kMenuCheckArea + width + kMenuArrowArea, height};
}

void MenuTracker::layOut(MenuPanel& panel) {
    const TrackedMenu& menu = menus_[std::size_t(panel.menu)];
    std::vector<PixelSize> sizes;
    for (const TrackedItem& item : menu.items) sizes.push_back(measure(item));
    // Columns: each item below the previous one, a column break starting a new column.
    std::vector<std::int32_t> columnWidths{0};
    // y starts below the top border. `height` keeps the lowest bottom over all columns.
    std::int32_t column = 0, y = kMenuBorder, height = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // A break on the first item is ignored, so column 0 always has an item if the menu has
        // any.
        if (i > 0 && (menu.items[i].flags & kMenuColumnBreak)) {
            ++column;
            columnWidths.push_back(0);
            y = kMenuBorder;
        }
        panel.columns.push_back(column);
        panel.itemRects.push_back({0, y, 0, y + sizes[i].height});
        y += sizes[i].height;
        height = std::max(height, y);
        columnWidths.back() = std::max(columnWidths.back(), sizes[i].width);
    }
    // Columns sit side by side from the left border, and each item stretches to its column's
    // width. Example: columns 100 and 80 wide start at 2 and 102, and the panel is 2 + 180 + 2 =
    // 184 wide.
    std::vector<std::int32_t> columnLeft;
    std::int32_t x = kMenuBorder;
    for (std::int32_t w : columnWidths) {
        columnLeft.push_back(x);
        x += w;
    }
    for (std::size_t i = 0; i < panel.itemRects.size(); ++i) {
        const auto c = std::size_t(panel.columns[i]);
        panel.itemRects[i].left = columnLeft[c];
        panel.itemRects[i].right = columnLeft[c] + columnWidths[c];
    }
    const std::int32_t width = x + kMenuBorder;
    // An empty menu still gets 4 by 4 pixels, its two borders each way.
    height = std::max(height, kMenuBorder) + kMenuBorder;
    // Only the size, at the origin. place() moves it onto the screen.
    panel.screenRect = {0, 0, width, height};
}

void MenuTracker::place(MenuPanel& panel, const MenuPanel* parent, std::int32_t parentItem) {
    const std::int32_t w = std::int32_t(panel.screenRect.width());
    const std::int32_t h = std::int32_t(panel.screenRect.height());
    std::int32_t x, y;
    if (parent == nullptr) {
        // At the point; moved left, or flipped above it, where it would leave the screen.
        x = at_.x;
        // Example: a 200-wide panel opened at x 1800 on a 1920-wide screen starts at 1720.
        if (x + w > screen_.right) x = screen_.right - w;
        y = at_.y;
        // Above the point when it fits there, otherwise pushed up against the bottom edge.
        if (y + h > screen_.bottom) y = at_.y - h >= screen_.top ? at_.y - h : screen_.bottom - h;
    } else {
        // Beside its item, on the other side where it would leave the screen.
        const PixelRect& item = parent->itemRects[std::size_t(parentItem)];
        // Starts kSubMenuOverlap pixels inside the parent's right edge, so the two panels overlap.
        x = parent->screenRect.right - kSubMenuOverlap;
        if (x + w > screen_.right) {
            x = parent->screenRect.left + kSubMenuOverlap - w;
            // If neither side fits, it is right-aligned to the screen, and the clamp below keeps
            // its left edge on screen.
            if (x < screen_.left) x = screen_.right - w;
        }
        // Subtracting kMenuBorder lines the sub-menu's first item up with the parent's item, not
        // its top border.
        y = parent->screenRect.top + item.top - kMenuBorder;
        if (y + h > screen_.bottom) y = screen_.bottom - h;
    }
    // Clamped last, so a panel larger than the screen keeps its top-left corner on screen.
    x = std::max(x, screen_.left);
    y = std::max(y, screen_.top);
    panel.screenRect = {x, y, x + w, y + h};
}

// ---- input ----------------------------------------------------------------------------

std::pair<std::int32_t, std::int32_t> MenuTracker::hit(PixelPoint p) const {
    // The innermost panel first: sub-menus lie over their parents.
    for (std::size_t i = panels_.size(); i-- > 0;) {
        const MenuPanel& panel = panels_[i];
        if (!panel.screenRect.contains(p)) continue;
        const PixelPoint local{p.x - panel.screenRect.left, p.y - panel.screenRect.top};
        for (std::size_t k = 0; k < panel.itemRects.size(); ++k)
            if (panel.itemRects[k].contains(local)) return {std::int32_t(i), std::int32_t(k)};
        // Over a border, or over the empty part of a shorter column.
        return {std::int32_t(i), -1};
    }
    return {-1, -1};
}

// The panel is marked for redrawing only on a change, so repeated moves over one item redraw
// nothing.
void MenuTracker::setHot(std::size_t panel, std::int32_t item) {
    MenuPanel& p = panels_[panel];
    if (p.hot == item) return;
    p.hot = item;
    p.dirty = true;
}

void MenuTracker::closeAfter(std::size_t panel) {
    // Keeps panels 0 to `panel`. Dropped panels take their pixels with them.
    if (panels_.size() > panel + 1) panels_.resize(panel + 1);
}

bool MenuTracker::openSubMenu(std::size_t panel, std::int32_t item) {
    const TrackedItem& it = menus_[std::size_t(panels_[panel].menu)].items[std::size_t(item)];
    if (!it.opens()) return false;
    // Pointing at the same item again keeps its sub-menu and any deeper panels open.
    if (panels_.size() > panel + 1 && panels_[panel + 1].menu == it.subMenu) return true;  // open already
    closeAfter(panel);
    MenuPanel sub;
    sub.menu = it.subMenu;
    sub.serial = nextSerial_++;
    layOut(sub);
    // place() reads the parent through a reference into panels_. It finishes before the push_back
    // that may move the vector's elements.
    place(sub, &panels_[panel], item);
    panels_.push_back(std::move(sub));
    return true;
}

void MenuTracker::pointerStartsAt(PixelPoint p) {
    const bool armed = armed_;
    // With the last pointer forgotten, pointerMoved cannot arm on this position. armed_ is
    // restored around the call all the same.
    pointerKnown_ = false;
    pointerMoved(p);
    armed_ = armed;
}

void MenuTracker::pointerMoved(PixelPoint p) {
    if (done_) return;
    // Arms only when a later report differs from the last known point, so a repeated report of the
    // opening position does not arm.
    if (pointerKnown_ && p != lastPointer_) armed_ = true;
    pointerKnown_ = true;
    lastPointer_ = p;
    const auto [panel, item] = hit(p);
    if (panel < 0) {
        // Off every menu: the innermost one highlights nothing (unless a sub-menu is open
        // from it, which keeps its item highlighted).
        setHot(panels_.size() - 1, -1);
        return;
    }
    const auto index = std::size_t(panel);
    // Over a border, a gap or a separator: deeper panels close and the panel highlights nothing.
    if (item < 0 || menus_[std::size_t(panels_[index].menu)].items[std::size_t(item)].kind == MenuItemKind::Separator) {
        closeAfter(index);
        setHot(index, -1);
        return;
    }
    setHot(index, item);
    // A command or an item that cannot open closes any deeper panels.
    if (!openSubMenu(index, item)) closeAfter(index);
}

void MenuTracker::buttonPressed(std::int32_t, PixelPoint p) {
    if (done_) return;
    // Any button arms, even one that cannot select. A press inside a panel then highlights and
    // opens as a move does.
    armed_ = true;
    const auto [panel, item] = hit(p);
    if (panel < 0) {
        finish(std::nullopt);
        return;
    }
    pointerMoved(p);
}

void MenuTracker::buttonReleased(std::int32_t button, PixelPoint p) {
    if (done_ || !armed_) return;
    // Left always selects. Right selects only for a menu tracked with MenuButton::Right. A release
    // over a sub-menu item, a separator or a disabled item leaves the menu open.
    const bool selects = button == 0 || (button == 2 && button_ == MenuButton::Right);
    if (!selects) return;
    const auto [panel, item] = hit(p);
    if (panel < 0 || item < 0) return;
    const TrackedItem& it = menus_[std::size_t(panels_[std::size_t(panel)].menu)].items[std::size_t(item)];
    if (it.choosable()) finish(it.id);
}

void MenuTracker::moveHot(int direction) {
    const std::size_t index = panels_.size() - 1;
    MenuPanel& panel = panels_[index];
    const auto& items = menus_[std::size_t(panel.menu)].items;
    const auto n = std::int32_t(items.size());
    if (n == 0) return;
    std::int32_t at = panel.hot;
    // With nothing highlighted, Down starts before the first item and Up after the last. Example:
    // with 5 items, Up goes from 5 to 4.
    if (at < 0) at = direction > 0 ? -1 : n;
    // At most n steps, so a menu with no navigable item keeps its highlight unchanged.
    for (std::int32_t step = 0; step < n; ++step) {
        // Wraps both ways. (0 - 1) % 5 is -1 in C++, and adding n before a second % gives 4.
        at = ((at + direction) % n + n) % n;
        if (items[std::size_t(at)].navigable()) {
            setHot(index, at);
            return;
        }
    }
}

void MenuTracker::activate(std::size_t panel, std::int32_t item) {
    const TrackedItem& it = menus_[std::size_t(panels_[panel].menu)].items[std::size_t(item)];
    if (it.choosable()) {
        finish(it.id);
    } else if (openSubMenu(panel, item)) {
        moveHot(+1);  // into the sub-menu, on its first item
    }
}

void MenuTracker::keyPressed(KeyCode key) {
    if (done_) return;
    // open() has pushed the root, and closeAfter keeps at least one panel, so the deepest index is
    // valid.
    const std::size_t deepest = panels_.size() - 1;
    const std::int32_t hot = panels_[deepest].hot;
    switch (key) {
        case KeyCode::Down: moveHot(+1); break;
        case KeyCode::Up: moveHot(-1); break;
        case KeyCode::Right:
            // Ignored unless the highlighted item opens. The new panel then gets its first
            // navigable item.
            if (hot >= 0 && openSubMenu(deepest, hot)) moveHot(+1);
            break;
        case KeyCode::Left:
            // The parent keeps its item highlighted, since closing changes no hot item.
            if (deepest > 0) closeAfter(deepest - 1);
            break;
        case KeyCode::Return:
        case KeyCode::Space:
            if (hot >= 0) activate(deepest, hot);
            break;
        case KeyCode::Escape:
            if (deepest > 0)
                closeAfter(deepest - 1);
            else
                finish(std::nullopt);
            break;
        default: break;
    }
}

void MenuTracker::dismiss() { finish(std::nullopt); }

void MenuTracker::finish(std::optional<std::uint32_t> choice) {
    // The first outcome wins. Later presses, keys or choose() calls see done_ and do nothing.
    if (done_) return;
    done_ = true;
    choice_ = choice;
}

// Appends one item index per level, ending with the command's own index, and leaves path as it was
// on failure. Only commands match, and the first match wins even if it is disabled.
bool MenuTracker::findPath(std::int32_t menu, std::uint32_t id, std::vector<std::int32_t>& path) const {
    const auto& items = menus_[std::size_t(menu)].items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].kind == MenuItemKind::Command && items[i].id == id) {
            path.push_back(std::int32_t(i));
            return true;
        }
        if (items[i].subMenu >= 0) {
            path.push_back(std::int32_t(i));
            if (findPath(items[i].subMenu, id, path)) return true;
            path.pop_back();
        }
    }
    return false;
}

bool MenuTracker::choose(std::uint32_t id) {
    if (done_) return false;
    std::vector<std::int32_t> path;
    if (!findPath(0, id, path)) return false;
    // Starts from the root alone, so each level of the path is also a panel index.
    closeAfter(0);
    for (std::size_t level = 0; level < path.size(); ++level) {
        setHot(level, path[level]);
        // A disabled sub-menu on the path returns false here, leaving open the panels reached so
        // far.
        if (level + 1 < path.size() && !openSubMenu(level, path[level])) return false;
    }
    const TrackedItem& it = menus_[std::size_t(panels_.back().menu)].items[std::size_t(path.back())];
    if (!it.choosable()) return false;
    finish(it.id);
    return true;
}

// ---- drawing --------------------------------------------------------------------------

void MenuTracker::render() {
    // A panel is drawn when marked dirty or when it has no pixels yet. A panel whose bitmap cannot
    // be made is tried again on each call.
    for (MenuPanel& panel : panels_)
        if (panel.dirty || !panel.pixels) drawPanel(panel);
}

void MenuTracker::drawArrow(DeviceContext& dc, const PixelRect& r, PlatformColor color) {
    // A small triangle pointing right, centred in the arrow area.
    const std::int32_t cx = r.right - kMenuArrowArea / 2;
    const std::int32_t cy = r.top + std::int32_t(r.height()) / 2;
    // Four vertical strokes, each one pixel further right, with endpoint distances of 7, 5, 3 and
    // 1, form the triangle.
    for (std::int32_t d = 0; d <= 3; ++d) line(dc, {cx - 2 + d, cy - 3 + d}, {cx - 2 + d, cy + 4 - d}, color);
}

void MenuTracker::drawPlainItem(DeviceContext& dc, const TrackedItem& item, const PixelRect& r, bool hot) {
    if (item.kind == MenuItemKind::Separator) {
        // A dark line just above a light one, across the middle of the item.
        const std::int32_t mid = r.top + std::int32_t(r.height()) / 2;
        line(dc, {r.left + 1, mid - 1}, {r.right - 1, mid - 1}, kSeparatorShadow);
        line(dc, {r.left + 1, mid}, {r.right - 1, mid}, kMenuEdgeColor);
        return;
    }
    // Only kMenuGrayed changes the text colour. An item that is only disabled keeps the normal or
    // highlighted colour.
    const bool greyed = (item.flags & kMenuGrayed) != 0;
    if (hot) fill(dc, r, kHighlightColor);
    const PlatformColor text = greyed ? kGrayTextColor : hot ? kHighlightTextColor : kMenuTextColor;
    if (item.flags & kMenuChecked) {
        // A tick in the check area.
        const std::int32_t x = r.left + 5, y = r.top + std::int32_t(r.height()) / 2;
        for (std::int32_t t = 0; t < 2; ++t) {
            line(dc, {x, y - 1 + t}, {x + 3, y + 2 + t}, text);
            line(dc, {x + 3, y + 2 + t}, {x + 9, y - 4 + t}, text);
        }
    }
    if (font_) dc.select(font_.get());
    dc.setTextColor(text);
    dc.setBackgroundMode(BackgroundMode::Transparent);
    const std::string_view all(item.text);
    const std::size_t tab = all.find('\t');
    // The text lies between the check and arrow areas. The shortcut is right-aligned in the same
    // rectangle.
    const PixelRect textRect{r.left + kMenuCheckArea, r.top, r.right - kMenuArrowArea, r.bottom};
    dc.drawText(all.substr(0, tab), textRect, TextAlign::Left);
    if (tab != std::string_view::npos) dc.drawText(all.substr(tab + 1), textRect, TextAlign::Right);
}

void MenuTracker::drawPanel(MenuPanel& panel) {
    // Cleared and counted before anything can fail, so a failed drawing is not repeated until the
    // panel is marked again or still lacks pixels.
    panel.dirty = false;
    ++panel.drawings;
    const std::int32_t w = std::int32_t(panel.screenRect.width()), h = std::int32_t(panel.screenRect.height());
    // Made once per panel, at the size layOut gave it.
    if (!panel.pixels) panel.pixels = Bitmap::create(w, h, PixelFormat::Xrgb32);
    auto dc = createMemoryDC(nullptr);
    if (!panel.pixels || !dc) return;
    dc->select(panel.pixels.get());
    // 1. The background and the frame: a grey edge outside, a white one inside.
    fill(*dc, {0, 0, w, h}, kMenuColor);
    line(*dc, {0, 0}, {w - 1, 0}, kMenuFrameColor);
    line(*dc, {w - 1, 0}, {w - 1, h - 1}, kMenuFrameColor);
    line(*dc, {w - 1, h - 1}, {0, h - 1}, kMenuFrameColor);
    line(*dc, {0, h - 1}, {0, 0}, kMenuFrameColor);
    line(*dc, {1, 1}, {w - 2, 1}, kMenuEdgeColor);
    line(*dc, {1, 1}, {1, h - 2}, kMenuEdgeColor);
    // 2. Each item: the owner's drawing for owner-drawn ones, else our own.
    const auto& items = menus_[std::size_t(panel.menu)].items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TrackedItem& item = items[i];
        const PixelRect& r = panel.itemRects[i];
        if (r.isEmpty()) continue;
        // Separators are never drawn highlighted, even when hot.
        const bool hot = panel.hot == std::int32_t(i) && item.kind != MenuItemKind::Separator;
        bool drawn = false;
        if ((item.flags & kMenuOwnerDrawn) && ownerAlive()) {
            // The area is cleared and clipped for the owner. The state bits report checked,
            // disabled (greyed or disabled) and highlighted. An answer of 0 falls back to the
            // tracker's own drawing.
            fill(*dc, r, kMenuColor);
            dc->selectClipRect(r);
            std::uint32_t state = 0;
            if (item.flags & kMenuChecked) state |= kItemChecked;
            if (item.flags & (kMenuGrayed | kMenuDisabled)) state |= kItemDisabled;
            if (hot) state |= kItemSelected;
            DrawItemRecord record{OwnerDrawType::Menu, 0, item.id, state, nullptr, dc.get(), r, item.itemData};
            drawn = sendMessage(owner_, Message::DrawItem, 0, reinterpret_cast<std::intptr_t>(&record)) != 0;
            dc->selectClipRect(std::nullopt);
        }
        if (!drawn) {
            dc->selectClipRect(r);
            drawPlainItem(*dc, item, r, hot);
            dc->selectClipRect(std::nullopt);
        }
        // Drawn after the item, owner-drawn or not, and after the clip is removed, so every
        // sub-menu item shows its arrow.
        if (item.kind == MenuItemKind::SubMenu)
            drawArrow(*dc, r, (item.flags & kMenuGrayed) ? kGrayTextColor : hot ? kHighlightTextColor : kMenuTextColor);
    }
}

}  // namespace detail
}  // namespace orbitone::platform
