/*
 * Implements a value-display control whose entries are fixed-size text buffers (plain, numbered,
 * or starting with a marker), plus an owner-draw renderer for its pop-up items. appendItem and
 * addSubMenu store entries, and addSubMenu links child option menus. On a click, onMouseDown hands
 * over to onFocusGained. That method builds a native menu tree with buildNativeMenu, which gives
 * every entry a consecutive id, this menu's entries first and then each sub-menu's, depth first.
 * After tracking, findMenuForId walks the same layout to turn the posted command id back into a
 * menu and index, and destroyNativeMenus frees every native handle. The tracking flag keeps a
 * second pop-up from opening, and keeps onFocusLost from freeing the menus while one is open.
 */
#include "option_menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "frame.h"
#include "image.h"
#include "paint_context.h"
#include "windowing.h"

namespace orbitone {
namespace {

namespace pf = platform;

// Menus with this many entries or more get no column breaks.
constexpr std::int32_t kMaxEntriesForColumns = 160;
// onMouseDown opens the pop-up only when the click's button bits share at least one bit with this
// mask.
constexpr std::int32_t kButtonsThatOpen = buttonLeft | buttonRight | 64;
// The marker's length at the start of a "-M", "-G" or "-T" entry.
constexpr std::size_t kMarkerLength = 2;
// The etched separator's two lines.
constexpr Color kEtchShadow{0, 0, 0, 150};
constexpr Color kEtchLight{255, 255, 255, 150};
// Each separator line starts and ends this many pixels inside the item's left and right edges.
constexpr std::int32_t kSeparatorInset = 2;
// drawItem shifts this rectangle by the item's top-left corner before filling and stroking it.
constexpr Rect kCheckDot{6, 4, 14, 12};  // relative to the item's top-left

// Holds one reference, taken by setDefaultItemRenderer and given up when another renderer replaces
// it.
CMenuItemRenderer* defaultItemRenderer = nullptr;

// Compares only strlen(marker) characters, so any text that begins with the marker matches,
// whatever follows it.
bool startsWith(const char* text, const char* marker) {
    return std::strncmp(text, marker, std::strlen(marker)) == 0;
}

bool isSeparator(const char* text) { return std::strcmp(text, kSeparatorEntry) == 0; }

// A separator must be exactly "-", but the other markers only need to begin the text; a label such
// as "-Gain" therefore counts as a greyed entry.
bool hasMarker(const char* text) {
    return isSeparator(text) || startsWith(text, kSubMenuMarker) || startsWith(text, kGreyedMarker) ||
           startsWith(text, kTitleMarker);
}

// The number prefix of an entry: "%1d ", "%02d " or "%03d " for prefix widths 2 to 4.
const char* numberFormat(std::int32_t prefixWidth) {
    // For any other width the result is null, and makeEntry then adds no number.
    switch (prefixWidth) {
        case 2: return "%1d ";
        case 3: return "%02d ";
        case 4: return "%03d ";
        default: return nullptr;
    }
}

// Copies the red, green and blue channels and sets alpha to 0.
Color systemColor(pf::SystemColor which) {
    const pf::PlatformColor c = pf::getSystemColor(which);
    return {pf::redOf(c), pf::greenOf(c), pf::blueOf(c), 0};
}

}  // namespace

// The new renderer is retained before the old one is released, so passing the renderer already
// installed never drops its count to zero on the way.
void setDefaultItemRenderer(CMenuItemRenderer* renderer) {
    if (renderer != nullptr) renderer->retain();
    if (defaultItemRenderer != nullptr) defaultItemRenderer->release();
    defaultItemRenderer = renderer;
}

// No reference is taken for the caller.
CMenuItemRenderer* getDefaultItemRenderer() { return defaultItemRenderer; }

// ---------------------------------------------------------------------------------
// CMenuItemRenderer

CMenuItemRenderer::CMenuItemRenderer()
    : menuColor(systemColor(pf::SystemColor::Menu)), highlightColor(systemColor(pf::SystemColor::Highlight)),
      menuTextColor(systemColor(pf::SystemColor::MenuText)),
      highlightTextColor(systemColor(pf::SystemColor::HighlightText)),
      grayTextColor(systemColor(pf::SystemColor::GrayText)), fontId(kMenuItemFontId) {}

CMenuItemRenderer::~CMenuItemRenderer() = default;

// A separator gets a fixed size. Any other item is its text's width in fontId plus the left inset;
// with a null context that width is 0, giving 18 by 18.
void CMenuItemRenderer::measureItem(const char* text, CPaintContext* context, Point& size) {
    if (text != nullptr && isSeparator(text)) {
        size = {kSeparatorItemWidth, kMenuItemHeight};
        return;
    }
    std::int32_t width = 0;
    if (context != nullptr) {
        context->selectFont(fontId);
        width = context->measureText(text);
    }
    size = {width + kMenuItemTextInset, kMenuItemHeight};
}

void CMenuItemRenderer::drawItemBackground(CPaintContext* context, const Rect& rect, bool selected) {
    if (context == nullptr) return;
    context->setBrushColor(selected ? highlightColor : menuColor);
    context->fillRectInterior(rect);
}

// The item id is not used. The background is always drawn first, so a null text leaves only the
// background.
void CMenuItemRenderer::drawItem(const char* text, std::int32_t, std::int32_t state, CPaintContext* context,
                                 const Rect& rect) {
    if (context == nullptr) return;
    const bool selected = (state & kMenuItemSelected) != 0;
    drawItemBackground(context, rect, selected);
    if (text == nullptr) return;
    // A separator gets the background and the two etched lines but no text or check dot.
    if (isSeparator(text)) {
        // An etched line across the middle: dark above, light below.
        const std::int32_t mid = rect.top + (rect.bottom - rect.top) / 2;
        context->setStrokeColor(kEtchShadow);
        context->movePenTo({rect.left + kSeparatorInset, mid - 1});
        context->drawLineTo({rect.right - kSeparatorInset, mid - 1});
        context->setStrokeColor(kEtchLight);
        context->movePenTo({rect.left + kSeparatorInset, mid});
        context->drawLineTo({rect.right - kSeparatorInset, mid});
        return;
    }
    // Selection picks the ink. The disabled state greys only the text; the check dot keeps the ink
    // colour.
    const Color ink = selected ? highlightTextColor : menuTextColor;
    if (state & kMenuItemChecked) {
        Rect dot = kCheckDot;
        dot.offsetBy(rect.left, rect.top);
        context->setBrushColor(ink);
        context->setStrokeColor(ink);
        context->fillEllipseInterior(dot);
        context->strokeEllipse(dot);
    }
    context->selectFont(fontId);
    context->setTextColor((state & kMenuItemDisabled) ? grayTextColor : ink);
    // The text starts after the inset, which leaves room for the check dot at the item's left.
    const Rect textRect{rect.left + kMenuItemTextInset, rect.top, rect.right, rect.bottom};
    // Text before a tab is drawn at the left. Text after it starts kMenuItemTabColumn pixels left
    // of the right edge: "Copy\tC" draws "Copy", then "C" at rect.right - 50.
    const char* tab = std::strchr(text, '\t');
    if (tab == nullptr) {
        context->drawText(text, textRect, false, alignLeft);
        return;
    }
    char before[kDisplayTextSize] = {};
    // Copies at most kDisplayTextSize - 1 characters; the zeroed buffer supplies the terminator.
    std::memcpy(before, text, std::min<std::size_t>(std::size_t(tab - text), sizeof before - 1));
    context->drawText(before, textRect, false, alignLeft);
    context->drawText(tab + 1, {rect.right - kMenuItemTabColumn, rect.top, rect.right, rect.bottom}, false,
                      alignLeft);
}

// ---------------------------------------------------------------------------------
// Life

COptionMenu::COptionMenu(const Rect& size, CValueListener* valueListener, std::int32_t controlTag,
                         CImage* background, CImage* image, std::int32_t style)
    : CParamDisplay(size, background, style), clickImage(image), lastButtons(buttonRight) {
    // listener and tag belong to the base display and are set here, after its constructor.
    listener = valueListener;
    tag = controlTag;
    // Released in the destructor.
    if (clickImage != nullptr) clickImage->retain();
}

COptionMenu::~COptionMenu() {
    // The native menus are destroyed while the entries still hold their sub-menu pointers, because
    // destroyNativeMenus walks those pointers; removeAllEntries then releases the sub-menus.
    destroyNativeMenus();
    removeAllEntries();
    if (clickImage != nullptr) clickImage->release();
    if (itemRenderer != nullptr) itemRenderer->release();
}

bool COptionMenu::isOfKind(const char* name) {
    // A null name is never a match. Otherwise the name must be this class's or one the base class
    // accepts.
    return name != nullptr && (std::strcmp(name, "COptionMenu") == 0 || CParamDisplay::isOfKind(name));
}

// Retains before releasing, so setting the same renderer twice keeps it alive.
void COptionMenu::setItemRenderer(CMenuItemRenderer* renderer) {
    if (renderer != nullptr) renderer->retain();
    if (itemRenderer != nullptr) itemRenderer->release();
    itemRenderer = renderer;
}

CMenuItemRenderer* COptionMenu::getItemRenderer() {
    // The menu's own renderer wins over the module default; a null result makes buildNativeMenu
    // add plain items.
    return itemRenderer != nullptr ? itemRenderer : defaultItemRenderer;
}

// Only entries added from now on are affected, because makeEntry writes the number into the stored
// text.
void COptionMenu::setPrefixWidth(std::int32_t n) { prefixWidth = n; }
void COptionMenu::setItemsPerColumn(std::int32_t n) { itemsPerColumn = n; }
std::int32_t COptionMenu::getItemsPerColumn() { return itemsPerColumn; }

// ---------------------------------------------------------------------------------
// Entries

bool COptionMenu::counted(const Entry& entry) {
    // Greyed and sub-menu entries count; separators and titles do not. getSelectedIndex and
    // setSelectedIndex use this rule to map between counted and absolute indices.
    return !isSeparator(entry.chars()) && !startsWith(entry.chars(), kTitleMarker);
}

// entryCapacity follows the reserved size in steps of kEntryGrowth. With 32 entries and a capacity
// of 32, the call reserves 64; if that throws bad_alloc, the function answers false and the
// capacity stays 32.
bool COptionMenu::makeRoom() {
    if (std::int32_t(entries.size()) < entryCapacity) return true;
    try {
        entries.reserve(std::size_t(entryCapacity + kEntryGrowth));
    } catch (const std::bad_alloc&) {
        return false;
    }
    entryCapacity += kEntryGrowth;
    return true;
}

// Writes marker, number prefix and label into a heap buffer, cut to kDisplayTextSize - 1
// characters. The buffer lives on the heap so its address survives vector moves, and
// buildNativeMenu relies on that address.
COptionMenu::Entry COptionMenu::makeEntry(const char* marker, const char* label, std::int32_t number) {
    Entry entry;
    entry.text = std::make_unique<std::array<char, kDisplayTextSize>>();
    char* out = entry.text->data();
    char prefix[16] = {};
    if (const char* format = numberFormat(prefixWidth)) std::snprintf(prefix, sizeof prefix, format, int(number));
    std::snprintf(out, kDisplayTextSize, "%s%s%s", marker, prefix, label != nullptr ? label : "");
    const std::size_t stored = std::strlen(out), markerLength = std::strlen(marker);
    // prefixLength is the prefix's length, but no more than what survived after the marker. With
    // prefix width 3, number 7 and label "Saw", the text is "07 Saw" and prefixLength is 3.
    entry.prefixLength = std::int32_t(std::min(std::strlen(prefix), stored > markerLength ? stored - markerLength : 0));
    return entry;
}

// Skips the two marker characters unless the entry is a separator, then skips prefixLength
// characters, clamped to the text left. A sub-menu entry "-M2 Saw" with prefixLength 2 yields
// "Saw".
const char* COptionMenu::labelOf(const Entry& entry) const {
    const char* text = entry.chars();
    if (!isSeparator(text) && hasMarker(text)) text += kMarkerLength;
    return text + std::min(std::strlen(text), std::size_t(entry.prefixLength));
}

bool COptionMenu::appendItem(const char* text, std::int32_t index) {
    const auto count = std::int32_t(entries.size());
    if (count >= kMaxOptionMenuEntries) return false;
    try {
        if (!makeRoom()) return false;
        // A negative index or one past the end appends at the end.
        const std::int32_t at = index < 0 || index > count ? count : index;
        // Entries with a marker are stored as they are; only plain ones are numbered.
        const bool plain = text == nullptr || !hasMarker(text);
        // The number is the entry's position when inserted, and later insertions do not renumber.
        // Appending "Saw" to two entries with prefix width 2 stores "3 Saw".
        Entry entry = plain ? makeEntry("", text, at + 1) : makeEntry("", nullptr, 0);
        if (!plain) {
            // Marked text replaces the blank entry's text as it is, with no number.
            std::snprintf(entry.text->data(), kDisplayTextSize, "%s", text);
            entry.prefixLength = 0;
        }
        entries.insert(entries.begin() + at, std::move(entry));
        // If the insertion lands at or before the current entry, the index moves with that entry.
        // A current index of -1 never moves, since at is never negative.
        if (currentIndex >= at) ++currentIndex;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The first entry added becomes the current one.
    if (currentIndex == -1) currentIndex = 0;
    return true;
}

// Searches depth first through every sub-menu's sub-menus.
bool COptionMenu::holdsMenu(const COptionMenu* menu) const {
    for (const Entry& e : entries)
        if (e.subMenu != nullptr && (e.subMenu == menu || e.subMenu->holdsMenu(menu))) return true;
    return false;
}

bool COptionMenu::addSubMenu(COptionMenu* menu, const char* text) {
    if (menu == nullptr || text == nullptr || std::int32_t(entries.size()) >= kMaxOptionMenuEntries) return false;
    // A menu inside itself would open without end.
    if (menu == this || menu->holdsMenu(this)) return false;
    try {
        if (!makeRoom()) return false;
        // The sub-menu list grows in steps of kSubMenuGrowth; a failed reserve throws and is
        // caught below.
        if (std::int32_t(subMenus.size()) >= subMenuCapacity) {
            subMenus.reserve(std::size_t(subMenuCapacity + kSubMenuGrowth));
            subMenuCapacity += kSubMenuGrowth;
        }
        // The "-M" marker comes first, so labelOf strips both the marker and the number.
        Entry entry = makeEntry(kSubMenuMarker, text, std::int32_t(entries.size()) + 1);
        entry.subMenu = menu;
        entries.push_back(std::move(entry));
        subMenus.push_back(menu);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The reference is taken only after both pushes succeed, so a failure leaves nothing retained.
    menu->retain();
    if (currentIndex == -1) currentIndex = 0;
    return true;
}

COptionMenu* COptionMenu::getSubMenuOf(std::int32_t index) const {
    return index >= 0 && index < std::int32_t(entries.size()) ? entries[std::size_t(index)].subMenu : nullptr;
}

// With entries [title, A, separator, B] and B current, countAll gives 3. Without countAll the
// answer is 1, because only A counts before B. The buffer gets the whole stored text, marker and
// number included.
std::int32_t COptionMenu::getSelectedIndex(char* buffer, bool countAll) {
    if (currentIndex < 0 || currentIndex >= std::int32_t(entries.size())) return -1;
    if (buffer != nullptr) std::memcpy(buffer, entries[std::size_t(currentIndex)].chars(), kDisplayTextSize);
    if (countAll) return currentIndex;
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < currentIndex; ++i) n += counted(entries[std::size_t(i)]) ? 1 : 0;
    return n;
}

bool COptionMenu::setSelectedIndex(std::int32_t index, bool countAll) {
    const auto count = std::int32_t(entries.size());
    std::int32_t absolute = -1;
    if (countAll) {
        // A separator is refused but a title is accepted.
        if (index < 0 || index >= count || isSeparator(entries[std::size_t(index)].chars())) return false;
        absolute = index;
    } else {
        for (std::int32_t i = 0, n = 0; i < count && absolute < 0; ++i)
            if (counted(entries[std::size_t(i)]) && n++ == index) absolute = i;
        if (absolute < 0) return false;
    }
    currentIndex = absolute;
    // The check is toggled, so choosing the same entry twice clears it again.
    if (displayStyle & styleMultipleCheck) entries[std::size_t(absolute)].checked ^= true;
    setNeedsRedraw(true);
    return true;
}

bool COptionMenu::getItemText(std::int32_t index, char* buffer) {
    if (index < 0 || index >= std::int32_t(entries.size())) return false;
    // Copies the full kDisplayTextSize buffer, including any marker and number.
    if (buffer != nullptr) std::memcpy(buffer, entries[std::size_t(index)].chars(), kDisplayTextSize);
    return true;
}

bool COptionMenu::setItemText(std::int32_t index, const char* text) {
    if (index < 0 || index >= std::int32_t(entries.size())) return false;
    Entry& entry = entries[std::size_t(index)];
    // The entry keeps its subMenu pointer and checked flag; only the text changes.
    std::snprintf(entry.text->data(), kDisplayTextSize, "%s", text != nullptr ? text : "");
    entry.prefixLength = 0;  // the text is taken as it is
    setNeedsRedraw(true);
    return true;
}

bool COptionMenu::removeItem(std::int32_t index) {
    if (index < 0 || index >= std::int32_t(entries.size())) return false;
    Entry& entry = entries[std::size_t(index)];
    if (COptionMenu* sub = entry.subMenu) {
        // Every entry with a subMenu was pushed onto subMenus by addSubMenu. If the same menu was
        // added twice, the first occurrence is removed.
        subMenus.erase(std::find(subMenus.begin(), subMenus.end(), sub));
        sub->release();
    }
    entries.erase(entries.begin() + index);
    // The current index follows the entries that shift down. With current 3, removing entry 1 or
    // entry 3 both leave 2.
    if (currentIndex >= index) --currentIndex;
    if (entries.empty()) currentIndex = -1;
    setNeedsRedraw(true);
    return true;
}

bool COptionMenu::removeAllEntries() {
    // Releases each sub-menu once per entry that holds it.
    for (Entry& e : entries)
        if (e.subMenu != nullptr) e.subMenu->release();
    entries.clear();
    entries.shrink_to_fit();
    subMenus.clear();
    subMenus.shrink_to_fit();
    // Zeroed capacities make makeRoom reserve afresh on the next add.
    entryCapacity = 0;
    subMenuCapacity = 0;
    currentIndex = -1;
    return true;
}

std::int32_t COptionMenu::getEntryCount() { return std::int32_t(entries.size()); }

// Compares whole stored texts, so with numbering on, "Saw" does not match "1 Saw".
std::int32_t COptionMenu::getIndexOf(const char* text) {
    if (text == nullptr) return -1;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (std::strcmp(entries[i].chars(), text) == 0) return std::int32_t(i);
    return -1;
}

bool COptionMenu::markItem(std::int32_t index, bool state) {
    if (index < 0 || index >= std::int32_t(entries.size())) return false;
    // Sets the flag without asking for a redraw.
    entries[std::size_t(index)].checked = state;
    return true;
}

bool COptionMenu::markOnlyItem(std::int32_t index) {
    if (index < 0 || index >= std::int32_t(entries.size())) return false;
    for (Entry& e : entries) e.checked = false;
    entries[std::size_t(index)].checked = true;
    return true;
}

bool COptionMenu::isEntryChecked(std::int32_t index) {
    return index >= 0 && index < std::int32_t(entries.size()) && entries[std::size_t(index)].checked;
}

void COptionMenu::setValue(float v) {
    // trunc(v) must name an entry; NaN and values past the int range name none.
    if (!(v > -1.0f && v < float(entries.size()))) return;
    // Truncates toward zero: 2.7 selects entry 2 while value keeps 2.7, and -0.5 selects entry 0.
    const auto index = std::int32_t(v);
    currentIndex = index;
    if (displayStyle & styleMultipleCheck) entries[std::size_t(index)].checked ^= true;
    value = v;
    setNeedsRedraw(true);
}

// ---------------------------------------------------------------------------------
// Drawing

void COptionMenu::paint(CPaintContext* context) {
    // Shows the label without its marker and number.
    if (currentIndex >= 0 && currentIndex < std::int32_t(entries.size()))
        drawDisplayText(context, labelOf(entries[std::size_t(currentIndex)]), nullptr);
    else
        drawDisplayText(context, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------
// The pop-up

namespace {

bool isSubMenuEntry(const char* text, const COptionMenu* sub) {
    // An entry opens a sub-menu only when it both has the "-M" marker and has a pointer from
    // addSubMenu; buildNativeMenu and findMenuForId use the same test.
    return sub != nullptr && startsWith(text, kSubMenuMarker);
}

}  // namespace

// The counter is advanced past all of this menu's entries before any recursion, so sub-menus take
// the following ranges. Example: three entries whose second opens a two-entry sub-menu, starting
// at 0, gives this menu ids 0 to 2, the sub-menu 3 to 4, and the counter ends at 5.
pf::Menu* COptionMenu::buildNativeMenu(std::int32_t& counter) {
    const std::int32_t first = counter;
    const auto count = std::int32_t(entries.size());
    counter += count;
    pf::Menu* menu = pf::createPopupMenu();
    if (menu == nullptr) {
        // The ids stay as findMenuForId counts them: the sub-menus' are passed over too.
        for (const Entry& e : entries)
            if (isSubMenuEntry(e.chars(), e.subMenu)) {
                // Id -1 matches no entry, so this call only advances the counter past the
                // sub-menu's ids.
                std::int32_t ignored = 0;
                e.subMenu->findMenuForId(-1, ignored, counter);
            }
        return nullptr;
    }
    // Every item is flagged owner-drawn whenever a renderer is available.
    const bool ownerDrawn = getItemRenderer() != nullptr;
    for (std::int32_t i = 0; i < count; ++i) {
        const Entry& e = entries[std::size_t(i)];
        const char* text = e.chars();
        pf::MenuItem item;
        item.id = std::uint32_t(first + i);
        item.flags = ownerDrawn ? pf::kMenuOwnerDrawn : 0;
        if (isSeparator(text)) {
            item.kind = pf::MenuItemKind::Separator;
            item.text = text;
            // itemData points into the entry's heap buffer, which stays put while the entry
            // exists.
            item.itemData = reinterpret_cast<std::uintptr_t>(text);
            (void)pf::appendMenuItem(menu, item);
            continue;
        }
        // Breaks fall before items at multiples of itemsPerColumn, counting separators by their
        // index. There is no break before the first item, and menus with kMaxEntriesForColumns
        // entries or more get none at all.
        if (count < kMaxEntriesForColumns && itemsPerColumn > 0 && i > 0 && i % itemsPerColumn == 0)
            item.flags |= pf::kMenuColumnBreak;
        const char* label = text;
        if (startsWith(text, kSubMenuMarker)) {
            // A "-M" entry that addSubMenu did not make opens nothing: it is left out.
            if (e.subMenu == nullptr) continue;
            label = text + kMarkerLength;
            pf::Menu* sub = e.subMenu->buildNativeMenu(counter);
            // A sub-menu that could not be created drops its entry, but the ids it used stay
            // consumed.
            if (sub == nullptr) continue;
            item.kind = pf::MenuItemKind::SubMenu;
            item.subMenu = sub;
        } else if (startsWith(text, kGreyedMarker)) {
            label = text + kMarkerLength;
            item.flags |= pf::kMenuGrayed;
        } else if (startsWith(text, kTitleMarker)) {
            label = text + kMarkerLength;
            item.flags |= pf::kMenuDisabled;
        } else {
            // With styleMultipleCheck the stored flags decide; otherwise only the current entry is
            // checked, and only under styleCheckCurrent.
            const bool checked = (displayStyle & styleMultipleCheck)
                                     ? e.checked
                                     : (displayStyle & styleCheckCurrent) != 0 && i == currentIndex;
            if (checked) item.flags |= pf::kMenuChecked;
        }
        item.text = label;
        item.itemData = reinterpret_cast<std::uintptr_t>(label);
        if (!pf::appendMenuItem(menu, item) && item.subMenu != nullptr) {
            // An id past what a command carries: the sub-menu is not shown.
            e.subMenu->destroyNativeMenus();
        }
    }
    // Each menu stores its own handle, so destroyNativeMenus frees each one.
    menuHandle = menu;
    return menu;
}

// Follows buildNativeMenu's layout: first this menu's range [counter, counter + count), then each
// sub-menu entry in order, recursively. In the example above, id 4 falls outside 0 to 2 and then
// maps to index 1 of the sub-menu.
COptionMenu* COptionMenu::findMenuForId(std::int32_t id, std::int32_t& index, std::int32_t& counter) {
    const auto count = std::int32_t(entries.size());
    const std::int32_t end = counter + count;
    counter = end;
    if (id >= end - count && id < end) {
        index = id - (end - count);
        return this;
    }
    for (const Entry& e : entries)
        if (isSubMenuEntry(e.chars(), e.subMenu))
            if (COptionMenu* found = e.subMenu->findMenuForId(id, index, counter)) return found;
    return nullptr;
}

// Sub-menus are destroyed before the parent's own handle.
void COptionMenu::destroyNativeMenus() {
    for (const Entry& e : entries)
        if (e.subMenu != nullptr) e.subMenu->destroyNativeMenus();
    if (menuHandle != nullptr) pf::destroyMenu(menuHandle);
    menuHandle = nullptr;
}

void COptionMenu::onMouseDown(CPaintContext* context, Point, std::int32_t buttons) {
    CFrame* frame = liveFrame();
    if (!isMouseActive() || frame == nullptr || context == nullptr) return;
    // kPollButtonState asks the context for the buttons held now.
    lastButtons = buttons == kPollButtonState ? context->getButtonState() : buttons;
    // A listener answering nonzero to a modifier click keeps the pop-up closed.
    if (listener != nullptr && (lastButtons & kModifierMask) != 0 &&
        listener->modifierClicked(context, this, lastButtons) != 0)
        return;
    if ((lastButtons & kButtonsThatOpen) == 0) return;
    TrackingHold hold(this);
    if (clickImage != nullptr) {
        const bool current = currentIndex >= 0 && currentIndex < std::int32_t(entries.size());
        // While the menu opens, the click image is drawn as the background behind the current
        // label.
        drawDisplayText(context, current ? labelOf(entries[std::size_t(currentIndex)]) : nullptr, clickImage);
    }
    frame->setKeyFocusView(this);
    onFocusGained(context);
}

void COptionMenu::onFocusGained(CPaintContext* context) {
    // 1.
    CFrame* frame = liveFrame();
    // Returns while a pop-up is being tracked, so a second focus call cannot open another.
    if (frame == nullptr || tracking) return;
    TrackingHold hold(this);
    // Cleared first so a dismissed pop-up leaves -1 and null.
    lastResult = -1;
    lastMenu = nullptr;
    pf::Window* window = frame->getWindow();
    // 2. The screen position of the frame window's origin, then of the control's parent.
    Point origin;
    if (context != nullptr) {
        origin = context->windowOrigin;
    } else if (pf::PixelRect place; pf::getWindowRect(window, place)) {
        origin = {place.left, place.top};
    }
    for (CView* ancestor = parent; ancestor != nullptr; ancestor = ancestor->getParent()) {
        // Only views that answer 1 to the container query add their offsets, and the walk stops at
        // the frame.
        if (ancestor->onMessage(this, kMsgCheckIfViewContainer) != 1) continue;
        Rect ancestorBounds;
        ancestor->getBounds(ancestorBounds);
        origin.h += ancestorBounds.left;
        origin.v += ancestorBounds.top;
        if (ancestor == static_cast<CView*>(frame)) break;  // the frame is its own top
    }
    // 3., 4. The menu, below the control (over it), following the button that opened it.
    std::int32_t counter = 0;
    // The ids start at 0; findMenuForId below also starts from 0, and the two must agree.
    buildNativeMenu(counter);
    bool chosen = false;
    if (menuHandle != nullptr && window != nullptr) {
        const Point corner{origin.h + bounds.left,
                           origin.v + ((displayStyle & stylePopupOverControl) ? bounds.top : bounds.bottom)};
        // The corner in the screen's device pixels (itself at 1x).
        pf::PixelPoint at{corner.h, corner.v};
        // Without a context the point is scaled only when the frame's device scale is not 1.
        if (context != nullptr) {
            at = context->screenPointOf(corner);
        } else if (pf::PixelRect place; !frame->frameDeviceScale().isOne() && pf::getWindowRect(window, place)) {
            const pf::PixelRect inWindow = frame->toDeviceRect({corner.h - place.left, corner.v - place.top, 0, 0});
            at = {place.left + inWindow.left, place.top + inWindow.top};
        }
        // The flag is set only around trackPopupMenu, which keeps onFocusLost from destroying the
        // menus during tracking.
        tracking = true;
        chosen = pf::trackPopupMenu(menuHandle, at,
                                    (lastButtons & buttonRight) ? pf::MenuButton::Right : pf::MenuButton::Left, window);
        tracking = false;
    }
    // 5. The command the menu posted.
    std::int32_t result = -1;
    pf::MessageRecord command;
    // The Command message is removed from the queue. It counts only when its high word is 0, and
    // its low word is the chosen id.
    if (chosen && pf::peekMessage(command, window, pf::MessageRange::only(pf::Message::Command), pf::PeekMode::Remove) &&
        pf::highWord(command.first) == 0)
        result = pf::lowWord(command.first);
    lastResult = result;
    // 6.
    destroyNativeMenus();
    // The frame is looked up again rather than reusing the pointer from before tracking.
    frame = liveFrame();
    if (frame != nullptr && frame->getKeyFocusView() == this) frame->setKeyFocusView(nullptr);
    // 7.
    if (result < 0 && clickImage == nullptr) return;
    CPaintContext* made = nullptr;
    // A context is acquired only when a choice must be delivered and none was given; step 9
    // releases it.
    if (result >= 0 && context == nullptr && frame != nullptr) context = made = frame->acquirePaintContext();
    // Redrawing removes the click image.
    if (clickImage != nullptr) setNeedsRedraw(true);
    // 8.
    if (result >= 0) {
        std::int32_t index = 0, from = 0;
        if (COptionMenu* menu = findMenuForId(result, index, from)) {
            lastMenu = menu;
            // The menu that holds the entry, possibly a sub-menu, takes the value, and the
            // listener gets that menu as the control.
            menu->setValue(float(index));
            if (listener != nullptr) listener->controlChanged(context, menu);
        }
    }
    // 9.
    if (made != nullptr) made->release();
}

// Called while a pop-up is open, this leaves the menus to onFocusGained, which destroys them after
// tracking.
void COptionMenu::onFocusLost(CPaintContext*) {
    // The pop-up's menus live only while it is open.
    if (!tracking) destroyNativeMenus();
}

}  // namespace orbitone
