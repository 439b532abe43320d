// The single-line edit window: a built-in window class of the window services
// (windowing.h). It is the same on every backend: the backends deliver its keys, typed
// characters and presses as messages, and it draws into its client pixels like any
// window of ours.
#include <algorithm>
#include <cstring>
#include <string>

#include "window_backend.h"

namespace orbitone::platform {
namespace detail {
namespace {

// How often the selection follows the mouse while the button is held.
constexpr std::uint32_t kSelectPollWait = 10;
// Used when the parent's EditColor answer leaves the device context's colours as they are.
constexpr PlatformColor kDefaultTextColor = kPlatformBlack;
constexpr PlatformColor kDefaultBackground = kPlatformWhite;

// [ui thread]
class EditState final : public ClassState {
public:
    // Positions are byte indices; each typed character is one byte.
    std::string text;
    std::size_t anchor = 0;  // the selection runs from anchor to caret, either way round
    std::size_t caret = 0;
    // Only text that grows is checked against this, so deleting still works when the text is
    // already longer.
    std::uint32_t limit = kEditDefaultLimit;
    std::int32_t leftMargin = 0;
    std::int32_t rightMargin = 0;
    Font* font = nullptr;  // not owned; null: the stock font
    // Stays 0 unless kStyleEditAutoHorizontalScroll is set and the text is wider than the room.
    std::int32_t scroll = 0;  // pixels of the text hidden left of the text area
    bool focused = false;
    WindowStyle style = 0;

    std::size_t selectionStart() const { return std::min(anchor, caret); }
    std::size_t selectionEnd() const { return std::max(anchor, caret); }
    bool hasSelection() const { return anchor != caret; }
    void collapseTo(std::size_t position) { anchor = caret = position; }
};

// Null once the window is dead or holds another class's state. Callers fetch it again after
// anything that can run other windows' code.
EditState* stateOf(Window* window) {
    WindowObject* w = liveWindow(window);
    return w != nullptr ? dynamic_cast<EditState*>(w->classState.get()) : nullptr;
}

// Measures text in the window's font.
class Measure {
public:
    // When the memory DC cannot be made, every width and height measures 0.
    explicit Measure(const EditState& state) : dc_(createMemoryDC(nullptr)) {
        if (dc_) dc_->select(state.font != nullptr ? state.font : &stockFont());
    }
    std::int32_t width(std::string_view text) const { return dc_ ? dc_->textExtent(text).width : 0; }
    // The height comes from measuring empty text.
    std::int32_t lineHeight() const { return dc_ ? dc_->textExtent({}).height : 0; }

private:
    std::unique_ptr<DeviceContext> dc_;
};

// Where the text goes in the window.
struct Layout {
    PixelRect area;            // the client area between the margins
    std::int32_t textX = 0;    // where the text's first character starts
    std::int32_t lineTop = 0;  // the top of the line of text
    std::int32_t lineHeight = 0;
};

// The size is read from the client rectangle's right and bottom edges.
PixelSize clientSizeOf(Window* window) {
    PixelRect client;
    if (!getClientRect(window, client)) return {};
    return {client.right, client.bottom};
}

// The left margin is capped at the width and the right edge at 0 or more.
PixelRect textArea(const EditState& s, PixelSize client) {
    return {std::min(s.leftMargin, client.width), 0, std::max(client.width - s.rightMargin, 0), client.height};
}

// Keeps the caret in view (or the text where its alignment puts it) and answers the
// layout that follows.
Layout layOut(Window* window, EditState& s, const Measure& measure) {
    Layout layout;
    layout.area = textArea(s, clientSizeOf(window));
    // One pixel column fewer than the area, so the one-pixel caret after the last character still
    // shows.
    const std::int32_t room = std::max<std::int32_t>(std::int32_t(layout.area.width()) - 1, 0);
    const std::int32_t total = measure.width(s.text);
    // When the text fits, alignment decides its place: with room 99 and text 60 wide, centred text
    // starts (99 - 60) / 2 = 19 pixels in.
    if (total <= room || !(s.style & kStyleEditAutoHorizontalScroll)) {
        s.scroll = 0;
        layout.textX = layout.area.left;
        if (total <= room) {
            if (s.style & kStyleEditCenter) layout.textX += (room - total) / 2;
            else if (s.style & kStyleEditRight) layout.textX += room - total;
        }
    } else {
        // Scrolls just enough to show the caret. With room 100, text 300 and caret at 250 from
        // scroll 0, scroll becomes 150; it is then kept within 0 to 200.
        const std::int32_t caretX = measure.width(std::string_view(s.text).substr(0, s.caret));
        if (caretX - s.scroll < 0) s.scroll = caretX;
        if (caretX - s.scroll > room) s.scroll = caretX - room;
        s.scroll = std::clamp(s.scroll, 0, total - room);
        layout.textX = layout.area.left - s.scroll;
    }
    layout.lineHeight = measure.lineHeight();
    // The line is centred vertically, so it starts above 0 when the area is shorter than a line.
    layout.lineTop = (std::int32_t(layout.area.height()) - layout.lineHeight) / 2;
    return layout;
}

// The character boundary nearest to a client x.
std::size_t positionAt(Window* window, EditState& s, std::int32_t x) {
    const Measure measure(s);
    const Layout layout = layOut(window, s, measure);
    std::int32_t left = layout.textX;
    for (std::size_t i = 0; i < s.text.size(); ++i) {
        const std::int32_t advance = measure.width(std::string_view(s.text).substr(i, 1));
        if (x < left + (advance + 1) / 2) return i;
        left += advance;
    }
    return s.text.size();
}

// ---------------------------------------------------------------------------------
// Drawing

void fill(DeviceContext& dc, const PixelRect& r, PlatformColor color) {
    // Nothing is filled when the brush cannot be made.
    if (auto brush = Brush::create({BrushStyle::Solid, color})) dc.fillRect(r, *brush);
}

void draw(Window* window, DeviceContext& dc, EditState& s) {
    // 1. The colours: the parent's answer, else black on white. (The parent answers; it
    //    does not destroy the window meanwhile.)
    dc.setTextColor(kDefaultTextColor);
    dc.setBackgroundColor(kDefaultBackground);
    Brush* brush = nullptr;
    // The parent gets the device context and this window. It may set the colours there and answer
    // a brush for the background; the colours are read back afterwards.
    if (Window* parent = getParent(window))
        brush = reinterpret_cast<Brush*>(sendMessage(parent, Message::EditColor,
                                                     reinterpret_cast<std::uintptr_t>(&dc),
                                                     reinterpret_cast<std::intptr_t>(window)));
    const PlatformColor textColor = dc.textColor();
    const PlatformColor background = dc.backgroundColor();

    // 2. The background.
    const PixelSize client = clientSizeOf(window);
    const PixelRect whole{0, 0, client.width, client.height};
    if (brush != nullptr) dc.fillRect(whole, *brush);
    else fill(dc, whole, background);

    // 3. The text, between the margins.
    Font* previousFont = dc.select(s.font != nullptr ? s.font : &stockFont());
    const Measure measure(s);
    const Layout layout = layOut(window, s, measure);
    const std::optional<PixelRect> savedClip = dc.clipRect();
    // The text is clipped to the area between the margins, within any clip already set; the old
    // clip is put back at the end.
    const PixelRect clip = savedClip ? savedClip->intersect(layout.area) : layout.area;
    dc.selectClipRect(clip.isEmpty() ? PixelRect{} : clip);
    // Transparent, so the background filled in step 2 is the only fill under the text.
    dc.setBackgroundMode(BackgroundMode::Transparent);
    const std::int32_t total = measure.width(s.text);
    const PixelRect line{layout.textX, layout.lineTop, layout.textX + total, layout.lineTop + layout.lineHeight};
    dc.drawText(s.text, line, TextAlign::Left);

    // 4. The selection, colours swapped, or the caret; only while the window has the focus.
    if (s.focused && s.hasSelection()) {
        const std::string_view text(s.text);
        const std::int32_t x0 = layout.textX + measure.width(text.substr(0, s.selectionStart()));
        const std::int32_t x1 = layout.textX + measure.width(text.substr(0, s.selectionEnd()));
        // The selected bytes are drawn again over a box in the text colour, using the background
        // colour.
        fill(dc, {x0, line.top, x1, line.bottom}, textColor);
        dc.setTextColor(background);
        dc.drawText(text.substr(s.selectionStart(), s.selectionEnd() - s.selectionStart()),
                    {x0, line.top, x1, line.bottom}, TextAlign::Left);
        dc.setTextColor(textColor);
    } else if (s.focused) {
        const std::int32_t x = layout.textX + measure.width(std::string_view(s.text).substr(0, s.caret));
        fill(dc, {x, line.top, x + 1, line.bottom}, textColor);
    }
    // Clip and font are restored, leaving the device context as the paint or window DC handed it
    // over.
    dc.selectClipRect(savedClip);
    dc.select(previousFont);
}

void paint(Window* window, EditState& s) {
    PaintRecord record;
    // endPaint runs even when beginPaint fails.
    if (beginPaint(window, record)) draw(window, *record.dc, s);
    endPaint(window, record);
}

// Draws the window now, outside a paint (while the mouse selects).
void paintNow(Window* window, EditState& s) {
    validateWindow(window);
    if (DeviceContext* dc = getWindowDC(window)) {
        draw(window, *dc, s);
        releaseWindowDC(window, dc);
    }
}

// Marks the whole client area for a later paint rather than drawing now.
void changed(Window* window) { invalidateRect(window, nullptr); }

// ---------------------------------------------------------------------------------
// Editing

// Replaces the selection by `text`, unless the limit (or, without scrolling, the room)
// forbids it. True when the text changed.
bool replaceSelection(Window* window, EditState& s, std::string_view text) {
    // Growing text is refused past the limit, and without auto-scroll also when it would be wider
    // than the area less one pixel. With limit 5, text "abcde" and "bc" selected, typing "x" gives
    // length 4 and is kept. With no selection it would give 6 and be refused.
    const std::size_t start = s.selectionStart(), end = s.selectionEnd();
    const std::size_t length = s.text.size() - (end - start) + text.size();
    if (text.size() > end - start && length > s.limit) return false;
    std::string result = s.text;
    result.replace(start, end - start, text);
    if (!(s.style & kStyleEditAutoHorizontalScroll) && text.size() > end - start) {
        const Measure measure(s);
        const PixelRect area = textArea(s, clientSizeOf(window));
        if (measure.width(result) > std::int32_t(area.width()) - 1) return false;
    }
    s.text = std::move(result);
    // The caret lands after the inserted text, with no selection.
    s.collapseTo(start + text.size());
    return true;
}

void moveCaret(EditState& s, std::size_t to, bool extend) {
    s.caret = to;
    if (!extend) s.anchor = to;
}

std::intptr_t keyDown(Window* window, EditState& s, std::uintptr_t code, std::intptr_t second) {
    // The modifier keys held arrive in the high word of `second`.
    const std::uint32_t held = highWord(std::uintptr_t(second));
    const bool shift = (held & kHeldShift) != 0;
    const bool control = (held & kHeldControl) != 0;
    const std::size_t length = s.text.size();
    switch (static_cast<KeyCode>(code)) {
        case KeyCode::Left:
            // Without Shift, an existing selection collapses to its start instead of moving the
            // caret.
            if (s.hasSelection() && !shift) moveCaret(s, s.selectionStart(), false);
            else moveCaret(s, s.caret > 0 ? s.caret - 1 : 0, shift);
            break;
        case KeyCode::Right:
            if (s.hasSelection() && !shift) moveCaret(s, s.selectionEnd(), false);
            else moveCaret(s, std::min(s.caret + 1, length), shift);
            break;
        case KeyCode::Home: moveCaret(s, 0, shift); break;
        case KeyCode::End: moveCaret(s, length, shift); break;
        case KeyCode::Backspace:
            // An empty selection is widened by one byte before the caret and then deleted; at the
            // start it stays empty and nothing is removed.
            if (!s.hasSelection() && s.caret > 0) s.anchor = s.caret - 1;
            replaceSelection(window, s, {});
            break;
        case KeyCode::Delete:
            if (!s.hasSelection() && s.caret < length) s.anchor = s.caret + 1;
            replaceSelection(window, s, {});
            break;
        case KeyCode::Escape:
            // Editing ends as a focus loss; the window may be gone afterwards.
            if (getFocus() == window) setFocus(nullptr);
            return 0;
        default:
            // Control+A selects all, with the caret at the end.
            if (control && code == 'A') {
                s.anchor = 0;
                s.caret = length;
                break;
            }
            // Any other key is left alone, with no repaint.
            return 0;
    }
    changed(window);
    return 0;
}

std::intptr_t character(Window* window, EditState& s, std::uintptr_t code) {
    // Only single bytes from 0x20 to 0xFF, apart from 0x7F, are typed; control codes and wider
    // codes are ignored.
    if (code < 0x20 || code == 0x7F || code > 0xFF) return 0;
    const char c = static_cast<char>(code);
    if (replaceSelection(window, s, {&c, 1})) changed(window);
    return 0;
}

// The primary button, held now.
bool primaryHeld() {
    const InputState input = pollInput();
    // With buttons swapped, the right button is primary.
    return getSystemMetric(SystemMetric::SwapButtons) > 0 ? input.right : input.left;
}

std::intptr_t buttonDown(Window* window, std::uintptr_t held, std::intptr_t position) {
    // Taking the focus runs other windows' code, so the state is fetched only afterwards.
    if (getFocus() != window) setFocus(window);
    EditState* s = stateOf(window);
    if (s == nullptr) return 0;  // closed by whoever had the focus
    const auto packed = std::uintptr_t(position);
    // Only x matters on the single line; it is the signed low word, and Shift extends the
    // selection.
    moveCaret(*s, positionAt(window, *s, signedLowWord(packed)), (held & kHeldShift) != 0);
    paintNow(window, *s);
    // The selection follows the mouse until the button goes up.
    while (primaryHeld()) {
        sleepMilliseconds(kSelectPollWait);
        s = stateOf(window);
        if (s == nullptr) return 0;
        PixelPoint p[] = {getCursorPosition()};
        if (!mapWindowPoints(nullptr, window, p)) return 0;
        const std::size_t to = positionAt(window, *s, p[0].x);
        if (to != s->caret) {
            moveCaret(*s, to, true);
            paintNow(window, *s);
        }
    }
    return 0;
}

std::intptr_t getText(const EditState& s, std::uintptr_t size, std::intptr_t buffer) {
    auto* out = reinterpret_cast<char*>(buffer);
    if (out == nullptr || size == 0) return 0;
    // At most size - 1 bytes, always terminated; text "hello" into 4 bytes gives "hel" and answers
    // 3.
    const std::size_t n = std::min<std::size_t>(s.text.size(), size - 1);
    std::memcpy(out, s.text.data(), n);
    out[n] = '\0';
    return std::intptr_t(n);
}

std::intptr_t setSelection(Window* window, EditState& s, std::intptr_t anchor, std::intptr_t caret) {
    const std::size_t length = s.text.size();
    // A negative position means the end of the text; larger ones are cut to the length.
    const auto clampTo = [length](std::intptr_t v) { return v < 0 ? length : std::min(std::size_t(v), length); };
    // A negative anchor drops the selection at the caret and ignores `caret`.
    if (anchor < 0) {
        s.anchor = s.caret;
    } else {
        s.anchor = clampTo(anchor);
        s.caret = clampTo(caret);
    }
    changed(window);
    return 1;
}

}  // namespace

std::unique_ptr<ClassState> makeEditState(const WindowCreation& creation) {
    auto state = std::make_unique<EditState>();
    // The creation title becomes the starting text, with the caret at 0.
    state->text = std::string(creation.title);
    state->style = creation.style;
    return state;
}

}  // namespace detail

std::intptr_t editWindowProcedure(Window* window, Message message, std::uintptr_t first, std::intptr_t second) {
    detail::EditState* s = detail::stateOf(window);
    // A window without edit state is handled as a plain window.
    if (s == nullptr) return defaultWindowProcedure(window, message, first, second);
    switch (message) {
        case Message::Paint: detail::paint(window, *s); return 0;
        case Message::SetFocus:
            s->focused = true;
            detail::changed(window);
            return 0;
        case Message::KillFocus:
            s->focused = false;
            detail::changed(window);
            return 0;
        case Message::GetDialogCode: return kDialogCodeWantArrows | kDialogCodeWantChars;
        case Message::KeyDown: return detail::keyDown(window, *s, first, second);
        case Message::Character: return detail::character(window, *s, first);
        case Message::LeftButtonDown: return detail::buttonDown(window, first, second);
        case Message::SetText:
            // A null pointer clears the text; the length limit is not applied here.
            s->text = second != 0 ? reinterpret_cast<const char*>(second) : "";
            s->collapseTo(0);
            detail::changed(window);
            return 1;
        case Message::GetText: return detail::getText(*s, first, second);
        case Message::GetTextLength: return std::intptr_t(s->text.size());
        case Message::SetFont:
            s->font = reinterpret_cast<Font*>(first);
            // A nonzero `second` asks for a redraw.
            if (second != 0) detail::changed(window);
            return 0;
        case Message::GetFont: return reinterpret_cast<std::intptr_t>(s->font);
        case Message::EditGetSelection: {
            // Both ends are written through the pointers when given, and also answered packed as
            // low and high words.
            const auto start = std::uint32_t(s->selectionStart()), end = std::uint32_t(s->selectionEnd());
            if (first != 0) *reinterpret_cast<std::uint32_t*>(first) = start;
            if (second != 0) *reinterpret_cast<std::uint32_t*>(second) = end;
            return packPoint(std::int32_t(start), std::int32_t(end));
        }
        case Message::EditSetSelection:
            return detail::setSelection(window, *s, static_cast<std::intptr_t>(first), second);
        case Message::EditSetMargins: {
            const auto packed = std::uintptr_t(second);
            // The left margin comes from the low word and the right from the high word; negative
            // ones become 0.
            if (first & kEditLeftMargin) s->leftMargin = std::max<std::int32_t>(signedLowWord(packed), 0);
            if (first & kEditRightMargin) s->rightMargin = std::max<std::int32_t>(signedHighWord(packed), 0);
            detail::changed(window);
            return 0;
        }
        case Message::EditGetMargins: return packPoint(s->leftMargin, s->rightMargin);
        case Message::EditLimitText:
            // 0, or anything above kEditLargestLimit, sets the largest limit.
            s->limit = first == 0 || first > kEditLargestLimit ? kEditLargestLimit : std::uint32_t(first);
            return 0;
        case Message::EditGetLimitText: return std::intptr_t(s->limit);
        case Message::EditGetCaret: return std::intptr_t(s->caret);
        default: return defaultWindowProcedure(window, message, first, second);
    }
}

}  // namespace orbitone::platform
