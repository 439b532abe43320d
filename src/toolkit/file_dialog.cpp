/*
 * A modal file dialog built from the toolkit's own views, used where the desktop has no chooser.
 * runOwnFileDialog makes a FileDialog whose run calls open, pumps messages until the outcome
 * leaves Pending, then calls close. open makes a platform window holding a CFrame with a folder
 * label, a folder list, a file list, OK and Cancel buttons, and, where the request calls for them,
 * a type button and a name field. The lists and buttons call back into FileDialog: folderClicked
 * and nextType refill the lists, fileClicked marks the selection, and okPressed or Cancel sets the
 * outcome that ends the loop. The request is held by reference for the whole run.
 */
#include "file_dialog.h"

#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "frame.h"
#include "paint_context.h"
#include "view.h"

namespace orbitone {
namespace {

namespace pf = platform;
namespace fs = std::filesystem;

constexpr Color kDialogFace{212, 208, 200, 255};
constexpr Color kListFace = colorWhite;
constexpr Color kSelectedFace{10, 36, 106, 255};
constexpr std::int32_t kTextFont = 3;
constexpr char kParentRow[] = "..";

enum class Outcome : std::uint8_t { Pending, Chosen, Cancelled };

// A text on the dialog's face.
class CLabel final : public CView {
public:
    // Size
    explicit CLabel(const Rect& size) : CView(size) {}
    void setText(std::string value) {
        text = std::move(value);
        setNeedsRedraw(true);
    }
    void paint(CPaintContext* context) override {
        context->setBrushColor(kDialogFace);
        // Fills one pixel beyond the top and left edges so the previous text is covered before the
        // new text is drawn.
        context->fillRectInterior({bounds.left - 1, bounds.top - 1, bounds.right, bounds.bottom});
        context->selectFont(kTextFont);
        context->setTextColor(colorBlack);
        context->drawText(text.c_str(), bounds);
        // Marks the view as painted, so it is painted again only after another setText.
        setNeedsRedraw(false);
    }
    std::string text;
};

// A push button: a press runs its action.
class CPushButton final : public CView {
public:
    CPushButton(const Rect& size, std::string label, std::function<void()> action)
        : CView(size), label(std::move(label)), action(std::move(action)) {}
    void setLabel(std::string value) {
        label = std::move(value);
        setNeedsRedraw(true);
    }
    void paint(CPaintContext* context) override {
        context->setBrushColor(kDialogFace);
        context->setStrokeColor(colorBlack);
        context->fillRectInterior(bounds);
        // The outline is drawn one pixel inside the right and bottom edges, so it stays within the
        // bounds.
        context->strokeRect({bounds.left, bounds.top, bounds.right - 1, bounds.bottom - 1});
        context->selectFont(kTextFont);
        context->setTextColor(colorBlack);
        context->drawText(label.c_str(), bounds, false, alignCenter);
        setNeedsRedraw(false);
    }
    void onMouseDown(CPaintContext*, Point, std::int32_t buttons) override {
        // Only the left button presses the button, and a button without an action does nothing.
        if ((buttons & buttonLeft) && action) action();
    }
    std::string label;

private:
    std::function<void()> action;
};

// Rows of names; a click on a row runs the action with its index, the wheel scrolls.
class CNameList final : public CView {
public:
    CNameList(const Rect& size, std::function<void(std::size_t)> action) : CView(size), action(std::move(action)) {}
    void setRows(std::vector<std::string> names) {
        rows = std::move(names);
        // A new list clears every selection and scrolls back to the first row.
        selected.assign(rows.size(), false);
        first = 0;
        setNeedsRedraw(true);
    }
    void paint(CPaintContext* context) override {
        context->setBrushColor(kListFace);
        context->setStrokeColor(colorGrey);
        context->fillRectInterior(bounds);
        context->strokeRect({bounds.left, bounds.top, bounds.right - 1, bounds.bottom - 1});
        context->selectFont(kTextFont);
        for (std::size_t i = first; i < rows.size(); ++i) {
            const std::int32_t top = bounds.top + 1 + std::int32_t(i - first) * kFileDialogRowHeight;
            // Drawing stops at the first row that would cross the bottom border. A row that does
            // not fit is not drawn at all.
            if (top + kFileDialogRowHeight > bounds.bottom - 1) break;
            const Rect row{bounds.left + 1, top, bounds.right - 1, top + kFileDialogRowHeight};
            if (selected[i]) {
                context->setBrushColor(kSelectedFace);
                context->fillRectInterior({row.left - 1, row.top - 1, row.right, row.bottom});
            }
            context->setTextColor(selected[i] ? colorWhite : colorBlack);
            context->drawText(rows[i].c_str(), {row.left + 2, row.top, row.right, row.bottom});
        }
        setNeedsRedraw(false);
    }
    void onMouseDown(CPaintContext*, Point where, std::int32_t buttons) override {
        if (!(buttons & buttonLeft)) return;
        // The row is found from the click's height below the border. With a row height of 16 and
        // first at 2, a click 40 pixels below the top gives 2 + 39/16 = 4. A click on the top
        // border counts as the first visible row.
        const std::size_t index = first + std::size_t(std::max(0, where.v - bounds.top - 1) / kFileDialogRowHeight);
        if (index < rows.size() && action) action(index);
    }
    bool onWheelTurn(CPaintContext*, Point, float distance) override {
        const std::size_t visible = std::size_t(std::max(1, (bounds.getHeight() - 2) / kFileDialogRowHeight));
        const std::size_t last = rows.size() > visible ? rows.size() - visible : 0;
        // Each wheel unit scrolls three rows, and a positive distance moves toward the first row.
        // With 20 rows and 8 visible, last is 12, so first at 10 with a distance of -1 becomes 13
        // and is clamped to 12.
        const long moved = long(first) - long(distance * 3.0f);
        first = std::size_t(std::clamp<long>(moved, 0, long(last)));
        setNeedsRedraw(true);
        return true;
    }
    std::vector<std::string> rows;
    std::vector<bool> selected;

private:
    std::size_t first = 0;
    std::function<void(std::size_t)> action;
};

// Whether a name matches a pattern of the type list; "*.*" (any type) matches every name.
bool matches(const std::string& name, const std::vector<std::string>& patterns) {
    for (const std::string& pattern : patterns)
        if (pattern == "*.*" || fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
    return false;
}

std::string startFolder(const std::string& wanted) {
    std::error_code error;
    // A wanted folder that exists is made absolute and normalized. Without one, the folder falls
    // back to HOME, then to the current folder. If that fails too, the result is an empty string.
    if (!wanted.empty() && fs::is_directory(wanted, error)) return fs::absolute(wanted, error).lexically_normal().string();
    if (const char* home = std::getenv("HOME"); home != nullptr && fs::is_directory(home, error)) return home;
    return fs::current_path(error).string();
}

std::string joinPath(const std::string& folder, const std::string& name) {
    // An absolute name is taken as it is. Otherwise a '/' is added only when the folder does not
    // already end with one, so "/" and "a" give "/a".
    if (!name.empty() && name.front() == '/') return name;
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

class FileDialog {
public:
    FileDialog(const pf::FileDialogRequest& request) : request(request) {}

    pf::FileDialogResult run(std::vector<std::string>& paths);

private:
    static std::intptr_t windowProcedure(pf::Window* w, pf::Message message, std::uintptr_t first,
                                         std::intptr_t second);
    bool open();
    void close();
    void showFolder(const std::string& folder);
    void showFiles();
    void folderClicked(std::size_t index);
    void fileClicked(std::size_t index);
    void okPressed();
    void nextType();
    std::string nameFieldText() const;

    const pf::FileDialogRequest& request;
    pf::Window* window = nullptr;
    pf::Window* nameField = nullptr;
    CFrame* frame = nullptr;
    CLabel* folderText = nullptr;
    CNameList* folders = nullptr;
    CNameList* files = nullptr;
    CPushButton* typeButton = nullptr;
    std::string folder;
    std::size_t filter = 0;
    Outcome outcome = Outcome::Pending;
    std::vector<std::string> chosen;
};

std::intptr_t FileDialog::windowProcedure(pf::Window* w, pf::Message message, std::uintptr_t first,
                                          std::intptr_t second) {
    // The user data is this FileDialog from setWindowUserData in open until close clears it. A
    // Close message after that gets the default handling.
    auto* dialog = static_cast<FileDialog*>(pf::windowUserData(w));
    if (dialog != nullptr && message == pf::Message::Close) {
        // Closing the window only cancels. The window itself is destroyed later by close, after
        // the loop in run ends.
        dialog->outcome = Outcome::Cancelled;
        return 0;
    }
    return pf::defaultWindowProcedure(w, message, first, second);
}

bool FileDialog::open() {
    // Without an owner the dialog would land on the headless screen, where nobody on a
    // display could answer it.
    if (request.owner == nullptr && !pf::headlessScreenActive()) return false;
    // The class is registered on the first open only, and later dialogs reuse it.
    if (!pf::isWindowClassRegistered(kFileDialogClassName) &&
        !pf::registerWindowClass({kFileDialogClassName, &FileDialog::windowProcedure, pf::Cursor::Arrow,
                                  pf::kClassGlobal}))
        return false;
    const char* caption = request.kind == pf::FileDialogKind::Save        ? kFileDialogSaveCaption
                          : request.kind == pf::FileDialogKind::Directory ? kFileDialogFolderCaption
                                                                          : kFileDialogOpenCaption;
    const std::string title = request.title.empty() ? caption : request.title;
    const std::int32_t frameWidth = pf::getSystemMetric(pf::SystemMetric::DialogFrameWidth);
    const std::int32_t frameHeight = pf::getSystemMetric(pf::SystemMetric::DialogFrameHeight);
    const std::int32_t captionHeight = pf::getSystemMetric(pf::SystemMetric::CaptionHeight);
    // The outer size adds the dialog frames and caption, so the client area is exactly
    // kFileDialogWidth by kFileDialogHeight for the CFrame.
    window = pf::createWindow({kFileDialogClassName, title,
                               pf::kStyleVisible | pf::kStyleCaption | pf::kStyleDialogFrame, kFileDialogPosition,
                               {kFileDialogWidth + 2 * frameWidth, kFileDialogHeight + 2 * frameHeight + captionHeight},
                               nullptr, request.owner});
    if (window == nullptr) return false;
    pf::setWindowUserData(window, this);
    frame = new CFrame({0, 0, kFileDialogWidth, kFileDialogHeight},
                       reinterpret_cast<void*>(pf::nativeHandleOf(window)), nullptr);
    // A false return here leaves a partly built dialog, which run hands to close. close checks
    // each part for null, so it handles a dialog built only partway.
    if (frame->getWindow() == nullptr) return false;
    frame->setBackgroundFill(kDialogFace);
    folderText = new CLabel(kFileDialogFolderText);
    folders = new CNameList(kFileDialogFolderList, [this](std::size_t i) { folderClicked(i); });
    files = new CNameList(kFileDialogFileList, [this](std::size_t i) { fileClicked(i); });
    const char* okLabel = request.kind == pf::FileDialogKind::Save        ? "Save"
                          : request.kind == pf::FileDialogKind::Directory ? "Select"
                                                                          : "Open";
    frame->addChild(folderText);
    frame->addChild(folders);
    frame->addChild(files);
    frame->addChild(new CPushButton(kFileDialogOkButton, okLabel, [this] { okPressed(); }));
    frame->addChild(new CPushButton(kFileDialogCancelButton, "Cancel", [this] { outcome = Outcome::Cancelled; }));
    if (request.kind != pf::FileDialogKind::Directory && !request.filters.empty()) {
        // A filterIndex past the end selects the last filter. For example, index 5 with 3 filters
        // selects filter 2.
        filter = std::min(request.filterIndex, request.filters.size() - 1);
        // The type button exists only when there are filters. This keeps nextType's modulo away
        // from zero.
        typeButton = new CPushButton(kFileDialogTypeButton, request.filters[filter].label, [this] { nextType(); });
        frame->addChild(typeButton);
    }
    if (request.kind == pf::FileDialogKind::Save) {
        const Rect r = kFileDialogNameField;
        // The name field is a child of the frame's window. If it cannot be made, the dialog still
        // opens, but Save can never be chosen.
        nameField = pf::createWindow({pf::kEditClassName, "", pf::kStyleChild | pf::kStyleVisible | pf::kStyleEditAutoHorizontalScroll,
                                      {r.left, r.top}, {r.getWidth(), r.getHeight()}, frame->getWindow()});
        if (nameField != nullptr) pf::setFocus(nameField);
    }
    showFolder(startFolder(request.initialDirectory));
    return true;
}

void FileDialog::close() {
    if (nameField != nullptr) {
        // Focus is moved away before the field is destroyed, so focus is not left on a destroyed
        // window.
        if (pf::getFocus() == nameField) pf::setFocus(nullptr);
        pf::destroyWindow(nameField);
    }
    if (frame != nullptr) frame->release();
    if (window != nullptr) {
        // The user data is cleared before the window is destroyed, so windowProcedure never
        // reaches this FileDialog after it ends.
        pf::setWindowUserData(window, nullptr);
        pf::destroyWindow(window);
    }
}

void FileDialog::showFolder(const std::string& path) {
    folder = path;
    folderText->setText(folder);
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Names starting with '.' are hidden, in both lists.
        if (name.empty() || name.front() == '.') continue;
        if (it->is_directory(error)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    // ".." is placed above the sorted names except at the root, which has no parent.
    if (folder != "/") names.insert(names.begin(), kParentRow);
    folders->setRows(std::move(names));
    showFiles();
    // The hook runs after both lists are filled, with the dialog's window and the new folder.
    if (request.folderChanged) request.folderChanged(window, folder);
}

void FileDialog::showFiles() {
    std::vector<std::string> names;
    // A folder dialog lists no files, so its file list stays empty.
    if (request.kind != pf::FileDialogKind::Directory) {
        std::error_code error;
        for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (name.empty() || name.front() == '.' || it->is_directory(error)) continue;
            // Without filters every file is listed. Otherwise only files matching the selected
            // filter's patterns are listed.
            if (request.filters.empty() || matches(name, request.filters[filter].patterns)) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
    }
    files->setRows(std::move(names));
}

void FileDialog::folderClicked(std::size_t index) {
    const std::string name = folders->rows[index];
    if (name == kParentRow) {
        const fs::path up = fs::path(folder).parent_path();
        // For a folder of "/home", the parent is "/". An empty parent also leads to the root.
        showFolder(up.empty() ? "/" : up.string());
    } else {
        showFolder(joinPath(folder, name));
    }
}

void FileDialog::fileClicked(std::size_t index) {
    if (request.kind == pf::FileDialogKind::OpenMultiple) {
        // A multiple open toggles each row clicked. The other kinds keep a single selected row.
        files->selected[index] = !files->selected[index];
    } else {
        files->selected.assign(files->rows.size(), false);
        files->selected[index] = true;
        // In a Save dialog, the clicked name is copied into the name field so OK can save over
        // that file.
        if (nameField != nullptr)
            pf::sendMessage(nameField, pf::Message::SetText, 0, reinterpret_cast<std::intptr_t>(files->rows[index].c_str()));
    }
    files->setNeedsRedraw(true);
}

void FileDialog::nextType() {
    // Cycles through the filters and wraps from the last back to the first, then lists the files
    // again under the new filter.
    filter = (filter + 1) % request.filters.size();
    typeButton->setLabel(request.filters[filter].label);
    showFiles();
}

std::string FileDialog::nameFieldText() const {
    const auto length = pf::sendMessage(nameField, pf::Message::GetTextLength);
    // One extra byte leaves room for the zero that GetText writes.
    std::string text(std::size_t(std::max<std::intptr_t>(length, 0)) + 1, '\0');
    const auto copied = pf::sendMessage(nameField, pf::Message::GetText, text.size(), reinterpret_cast<std::intptr_t>(text.data()));
    // Keeps only the characters copied, and a negative answer gives an empty name.
    text.resize(std::size_t(std::max<std::intptr_t>(copied, 0)));
    return text;
}

void FileDialog::okPressed() {
    chosen.clear();
    switch (request.kind) {
        case pf::FileDialogKind::Directory: chosen.push_back(folder); break;
        case pf::FileDialogKind::Save: {
            std::string name = nameField != nullptr ? nameFieldText() : std::string();
            // An empty name keeps the dialog open, as does an open with nothing selected.
            if (name.empty()) return;
            // The default extension is added only to a name with no dot. For example, "take1" with
            // "wav" becomes "take1.wav", while "take1.aif" is kept as it is.
            if (name.find('.') == std::string::npos && !request.defaultExtension.empty())
                name += "." + request.defaultExtension;
            chosen.push_back(joinPath(folder, name));
            break;
        }
        default:
            for (std::size_t i = 0; i < files->rows.size(); ++i)
                if (files->selected[i]) chosen.push_back(joinPath(folder, files->rows[i]));
            if (chosen.empty()) return;
            break;
    }
    outcome = Outcome::Chosen;
}

// Input for windows other than the dialog's waits: the dialog is modal.
bool isInput(pf::Message message) {
    // The two ranges depend on the order of the platform's Message values: the key messages up to
    // Character, then the mouse messages up to MouseWheel.
    return (message >= pf::Message::KeyDown && message <= pf::Message::Character) ||
           (message >= pf::Message::LeftButtonDown && message <= pf::Message::MouseWheel);
}

pf::FileDialogResult FileDialog::run(std::vector<std::string>& paths) {
    if (!open()) {
        close();
        return pf::FileDialogResult::Unavailable;
    }
    pf::Window* dialogFrame = frame->getWindow();
    const auto ofDialog = [&](pf::Window* w) {
        // A window belongs to the dialog when it, or any of its parents, is the dialog's window or
        // its frame's window. The name field and the views count through this.
        for (; w != nullptr; w = pf::getParent(w))
            if (w == window || w == dialogFrame) return true;
        return false;
    };
    while (outcome == Outcome::Pending) {
        // A window destroyed from outside cancels the dialog.
        if (!pf::isWindow(window)) {
            outcome = Outcome::Cancelled;
            break;
        }
        pf::MessageRecord message;
        if (pf::peekMessage(message, nullptr, pf::MessageRange::all(), pf::PeekMode::Remove)) {
            // Input for any other window is taken from the queue and dropped, so it never reaches
            // its window. Other messages are dispatched as usual.
            if (!isInput(message.message) || ofDialog(message.window)) {
                // Return in the name field is OK, Escape is Cancel.
                if (message.window == nameField && message.message == pf::Message::KeyDown &&
                    message.first == std::uintptr_t(pf::KeyCode::Return))
                    okPressed();
                else if (message.window == nameField && message.message == pf::Message::KeyDown &&
                         message.first == std::uintptr_t(pf::KeyCode::Escape))
                    outcome = Outcome::Cancelled;
                else
                    pf::dispatchMessage(message);
            }
        } else if (!pf::inputMayArrive()) {
            // When no input can arrive any more, waiting would never end, so the dialog cancels.
            outcome = Outcome::Cancelled;
        }
        // Runs on every pass, whether or not a message was handled, so the views marked for redraw
        // get painted.
        frame->onIdle();
    }
    close();
    if (outcome != Outcome::Chosen) return pf::FileDialogResult::Cancelled;
    // The caller's paths are set only on Chosen, and runOwnFileDialog has already cleared them.
    paths = chosen;
    return pf::FileDialogResult::Chosen;
}

}  // namespace

pf::FileDialogResult runOwnFileDialog(const pf::FileDialogRequest& request, std::vector<std::string>& paths) {
    // Cleared first, so the caller sees no paths after a cancel or when the dialog is unavailable.
    paths.clear();
    FileDialog dialog(request);
    return dialog.run(paths);
}

}  // namespace orbitone
