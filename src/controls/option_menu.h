// COptionMenu: a value display showing its current entry, which opens a pop-up menu of its
// entries when clicked (left or right button). The entry chosen becomes the current one
// and the listener hears of it, with the menu that holds it (a sub-menu, when the entry
// lies in one) as the control.
//
// Entries are texts of at most 255 characters. Markers at their start make them special:
// exactly "-" is a separator, "-M" a sub-menu (added with addSubMenu; the label follows the
// marker), "-G" a greyed entry and "-T" a title (neither can be chosen). With a prefix
// width of 2, 3 or 4 entries are stored numbered ("1 Saw", "01 Saw", "001 Saw"); the menu
// shows the numbers, the control does not.
//
// While the pop-up is open the option menu is the frame's key-focus view, and its items
// are owner-drawn by its CMenuItemRenderer (or the module's default one) when it has one:
// the frame hands the menu's measure and draw requests to it (MenuItemRendererSource).
//
// [ui thread]
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "key_focus_services.h"
#include "param_display.h"
#include "ref_counted.h"

namespace orbitone {

namespace platform {
class Menu;
}

// Option-menu style bits (displayStyle, beside the display's own).
inline constexpr std::int32_t styleMultipleCheck = 1;        // every choice toggles its entry's check
inline constexpr std::int32_t stylePopupOverControl = 512;   // opens at the control's top edge
inline constexpr std::int32_t styleCheckCurrent = 1024;      // the current entry is checked

inline constexpr std::int32_t kMaxOptionMenuEntries = 1024;
// The arrays of entries and of sub-menus grow by so many at once.
inline constexpr std::int32_t kEntryGrowth = 32;
inline constexpr std::int32_t kSubMenuGrowth = 10;

// Entry markers.
inline constexpr char kSeparatorEntry[] = "-";
inline constexpr char kSubMenuMarker[] = "-M";
inline constexpr char kGreyedMarker[] = "-G";
inline constexpr char kTitleMarker[] = "-T";

// Draws owner-drawn menu items: a background, a check dot, the text (what follows a tab at
// the item's right), separators as an etched line. Reference-counted.
class CMenuItemRenderer : public CRefCounted, public MenuItemRenderer {
public:
    // Colours from the platform's system colours, font kMenuItemFontId.
    CMenuItemRenderer();
    ~CMenuItemRenderer() override;

    // A separator ("-") is 6 x 18, any other item its text's width in the font plus 18, by 18.
    void measureItem(const char* text, CPaintContext* context, Point& size) override;
    // State bits: kMenuItemChecked, kMenuItemDisabled, kMenuItemSelected.
    void drawItem(const char* text, std::int32_t itemId, std::int32_t state, CPaintContext* context,
                  const Rect& rect) override;
    // The highlight colour for the selected item, the menu colour otherwise.
    virtual void drawItemBackground(CPaintContext* context, const Rect& rect, bool selected);

    Color menuColor;
    Color highlightColor;
    Color menuTextColor;
    Color highlightTextColor;
    Color grayTextColor;
    std::int32_t fontId;
};

inline constexpr std::int32_t kMenuItemFontId = 4;
inline constexpr std::int32_t kMenuItemHeight = 18;
inline constexpr std::int32_t kMenuItemTextInset = 18;
inline constexpr std::int32_t kSeparatorItemWidth = 6;
// What follows a tab starts this far left of the item's right edge.
inline constexpr std::int32_t kMenuItemTabColumn = 50;

// The renderer of every option menu that has none of its own (null: plain items). The
// module takes a reference on it.
void setDefaultItemRenderer(CMenuItemRenderer* renderer);
CMenuItemRenderer* getDefaultItemRenderer();

class COptionMenu : public CParamDisplay, public MenuItemRendererSource {
public:
    // Takes a reference on the click image (drawn as the background while the menu is open;
    // may be null).
    COptionMenu(const Rect& size, CValueListener* listener, std::int32_t tag, CImage* background,
                CImage* clickImage, std::int32_t style);

    // ---- overrides ----------------------------------------------------------------------
    // Removes every entry and lets go of the click image and the renderer.
    ~COptionMenu() override;
    // The current entry's label (without marker and number) through drawDisplayText; only
    // the box without a current entry.
    void paint(CPaintContext* context) override;
    // A left or right click (not one a listener took) opens the pop-up.
    void onMouseDown(CPaintContext* context, Point where, std::int32_t buttons) override;
    // Opens the pop-up below the control (over it with stylePopupOverControl) and delivers
    // the choice, if any. `context` may be null.
    void onFocusGained(CPaintContext* context) override;
    void onFocusLost(CPaintContext* context) override;
    // The entry trunc(v) becomes the current one (its check toggles with
    // styleMultipleCheck) and the value v; a value naming no entry changes nothing.
    void setValue(float v) override;
    bool isOfKind(const char* name) override;

    // ---- virtual operations added, in slot order --------------------------------------
    // Adds an entry at `index` (-1, or past the end: at the end). False at
    // kMaxOptionMenuEntries entries. Null text: an empty entry.
    virtual bool appendItem(const char* text, std::int32_t index = -1);
    // Adds a "-M" entry opening `menu` (a reference is taken). False for a null menu or
    // text, at the limit, or for a menu that is this one or holds it.
    virtual bool addSubMenu(COptionMenu* menu, const char* text);
    // The current entry (its whole text into `buffer` of kDisplayTextSize characters when
    // given): its index, or with countAll false the number of entries before it that are
    // neither separators nor titles. -1 without a current entry.
    virtual std::int32_t getSelectedIndex(char* buffer, bool countAll);
    // Makes an entry the current one: with countAll, `index` is the entry's own index (a
    // separator is refused), else it counts only entries that are neither separators nor
    // titles. Its check toggles with styleMultipleCheck.
    virtual bool setSelectedIndex(std::int32_t index, bool countAll);
    virtual bool getItemText(std::int32_t index, char* buffer);
    virtual bool setItemText(std::int32_t index, const char* text);
    // The entries after it move down, with their check flags; a sub-menu entry lets go of
    // its sub-menu.
    virtual bool removeItem(std::int32_t index);
    virtual bool removeAllEntries();
    virtual std::int32_t getEntryCount();
    // The first entry whose whole text is `text`, else -1.
    virtual std::int32_t getIndexOf(const char* text);
    virtual bool markItem(std::int32_t index, bool state);
    // Clears every check, then checks the one entry.
    virtual bool markOnlyItem(std::int32_t index);
    virtual bool isEntryChecked(std::int32_t index);
    // A column break every `n` entries (not positive: none).
    virtual void setItemsPerColumn(std::int32_t n);
    virtual std::int32_t getItemsPerColumn();
    // The menu's own renderer, else the default one (either may be null).
    virtual CMenuItemRenderer* getItemRenderer();
    // 2, 3 or 4: entries added from now on are numbered; anything else: not.
    virtual void setPrefixWidth(std::int32_t n);
    // -----------------------------------------------------------------------------------

    // A renderer of this menu's own (a reference is taken; null: the default one).
    void setItemRenderer(CMenuItemRenderer* renderer);
    MenuItemRenderer* getMenuItemRenderer() override { return getItemRenderer(); }

    std::int32_t getCurrentIndex() const { return currentIndex; }
    std::int32_t getLastResult() const { return lastResult; }
    COptionMenu* getLastMenu() const { return lastMenu; }
    std::int32_t getSubMenuCount() const { return std::int32_t(subMenus.size()); }
    // The sub-menu of the entry at `index`, or null.
    COptionMenu* getSubMenuOf(std::int32_t index) const;
    platform::Menu* getMenuHandle() const { return menuHandle; }

    // The pop-up menu of the entries, its items taking the ids from `counter` on (this
    // menu's entries first, then the sub-menus', depth first); `counter` ends past the last
    // id given. The menu (and its sub-menus) stays until destroyNativeMenus.
    platform::Menu* buildNativeMenu(std::int32_t& counter);
    // The menu, this one or a sub-menu, whose entry got `id` when the pop-up was built from
    // `counter` on, and that entry's index; null for an id no entry had.
    COptionMenu* findMenuForId(std::int32_t id, std::int32_t& index, std::int32_t& counter);
    void destroyNativeMenus();

private:
    struct Entry {
        std::unique_ptr<std::array<char, kDisplayTextSize>> text;
        bool checked = false;
        std::int32_t prefixLength = 0;  // characters of number before the label
        COptionMenu* subMenu = nullptr; // retained; "-M" entries made by addSubMenu
        const char* chars() const { return text->data(); }
    };

    [[nodiscard]] bool makeRoom();
    Entry makeEntry(const char* marker, const char* label, std::int32_t number);
    // The text shown for an entry: without its marker and its number.
    const char* labelOf(const Entry& entry) const;
    bool holdsMenu(const COptionMenu* menu) const;
    static bool counted(const Entry& entry);  // neither a separator nor a title

    platform::Menu* menuHandle = nullptr;
    std::vector<Entry> entries;
    std::vector<COptionMenu*> subMenus;  // in the order they were added, retained by their entries
    std::int32_t currentIndex = -1;
    CImage* clickImage = nullptr;  // retained
    std::int32_t lastButtons = 0;  // the buttons of the click that opened it (right at first)
    std::int32_t itemsPerColumn = -1;
    std::int32_t entryCapacity = 0;
    std::int32_t subMenuCapacity = 0;
    std::int32_t lastResult = -1;
    std::int32_t prefixWidth = 0;
    COptionMenu* lastMenu = nullptr;
    CMenuItemRenderer* itemRenderer = nullptr;  // retained
    bool tracking = false;
};

}  // namespace orbitone
