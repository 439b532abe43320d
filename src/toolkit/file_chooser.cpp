/*
 * Fills a file selector record with the person's answer. runChooser first gives back what the
 * previous run left in its record, then resets the record's result and takes one of two routes. If
 * the host has both capabilities, the host's selector fills the record. Otherwise
 * runPlatformDialog builds a platform::FileDialogRequest from the record and shows the desktop's
 * dialog. If the desktop has none, it shows runOwnFileDialog instead. The paths that come back are
 * copied into returnPath or a new returnPaths array. The record, the hostChose flag and the
 * allocated buffers live from one run to the next, until the next run or the destructor frees
 * them.
 */
#include "file_chooser.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "editor_base.h"
#include "effect_base_ex.h"
#include "file_dialog.h"
#include "frame.h"
#include "frame_editor.h"

namespace orbitone {
namespace {

namespace pf = platform;

constexpr char kOpenSelectorCapability[] = "openFileSelector";
constexpr char kCloseSelectorCapability[] = "closeFileSelector";

// A zero-terminated text in a fixed field, which need not hold its zero.
std::string fieldText(const char* field, std::size_t size) {
    // strnlen stops at `size` when the field has no zero, so a full field gives all `size`
    // characters and nothing beyond it.
    return std::string(field, strnlen(field, size));
}

// The record's type entries; none for a count below 1 or no array.
std::vector<const zyl::FileTypeRecord*> typesOf(const zyl::FileSelectorRecord& record) {
    std::vector<const zyl::FileTypeRecord*> types;
    if (record.fileTypes == nullptr) return types;
    // A negative or zero count never enters the loop, which is why such a count gives no entries.
    for (std::int32_t i = 0; i < record.fileTypeCount; ++i) types.push_back(&record.fileTypes[i]);
    return types;
}

std::string typeLabel(const zyl::FileTypeRecord& type, const std::string& extension) {
    // For a type named "Wave" with extension "wav", this gives "Wave (.wav)".
    return fieldText(type.typeName, sizeof type.typeName) + " (." + extension + ")";
}

char* heapCopy(const std::string& text) {
    // Holds the terminating zero too, and is freed with delete[] by releaseResults.
    auto* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace

CFileChooser::~CFileChooser() {
    // With no record there was never a run, so there is nothing to give back.
    if (record == nullptr) return;
    // The host chose: the host gives back what it allocated.
    if (hostChose) {
        if (effect != nullptr && effect->askHostForCapability(kCloseSelectorCapability))
            effect->askHostCloseFileSelector(record);
        return;
    }
    // A host run allocates nothing here, because runChooser frees everything before asking the
    // host. Only a run through the platform dialog leaves buffers to free.
    releaseResults();
}

void CFileChooser::releaseResults() {
    if (record != nullptr && !hostChose) {
        // The record's fields are cleared only while they still point at this chooser's buffers,
        // so a caller that replaced them keeps its own pointers. Freeing the buffers below does
        // not leave the record pointing at freed memory.
        if (allocatedPath != nullptr && record->returnPath == allocatedPath) {
            record->returnPath = nullptr;
            record->returnPathSize = 0;
            record->chooserAllocated = 0;
        }
        if (allocatedPaths != nullptr && record->returnPaths == allocatedPaths) record->returnPaths = nullptr;
    }
    delete[] allocatedPath;
    allocatedPath = nullptr;
    // Each entry of the array is its own heapCopy, so the entries are freed before the array.
    for (std::int32_t i = 0; i < allocatedPathCount; ++i) delete[] allocatedPaths[i];
    delete[] allocatedPaths;
    allocatedPaths = nullptr;
    allocatedPathCount = 0;
}

std::int32_t CFileChooser::runChooser(zyl::FileSelectorRecord* selector) {
    if (selector == nullptr) return 0;
    // What an earlier run left behind goes first: its buffers are no place for new results.
    if (record != nullptr && hostChose && record != selector && effect != nullptr &&
        effect->askHostForCapability(kCloseSelectorCapability))
        effect->askHostCloseFileSelector(record);
    releaseResults();
    // 1.
    record = selector;
    hostChose = false;
    // Clears a caller's buffer first, so any run that ends with 0 leaves an empty path and no
    // count.
    if (record->returnPath != nullptr) record->returnPath[0] = '\0';
    record->returnPathCount = 0;
    // 2. The host's own selector.
    if (effect != nullptr && effect->askHostForCapability(kOpenSelectorCapability) &&
        effect->askHostForCapability(kCloseSelectorCapability)) {
        hostChose = true;
        // The host fills returnPathCount itself. A refused request answers 0, and hostChose stays
        // set so the destructor still closes the selector.
        return effect->askHostOpenFileSelector(record) ? record->returnPathCount : 0;
    }
    // 3.
    if (record->command < zyl::chooseOpenFile || record->command > zyl::chooseDirectory) return 0;
    return runPlatformDialog(*record);
}

std::vector<pf::FileTypeFilter> CFileChooser::saveFilters(const zyl::FileSelectorRecord& record) {
    std::vector<pf::FileTypeFilter> filters;
    for (const zyl::FileTypeRecord* type : typesOf(record)) {
        const std::string extension = fieldText(type->extension, sizeof type->extension);
        // One entry per type, with only the first extension as its pattern.
        filters.push_back({typeLabel(*type, extension), {"*." + extension}});
    }
    return filters;
}

std::vector<pf::FileTypeFilter> CFileChooser::openFilters(const zyl::FileSelectorRecord& record) {
    std::vector<pf::FileTypeFilter> filters;
    std::vector<std::string> gathered;
    const auto gather = [&](const std::string& extension) {
        // Keeps the first kMostGatheredExtensions distinct extensions and skips duplicates. For
        // example, two types that share "wav" add it once.
        if (gathered.size() < kMostGatheredExtensions &&
            std::find(gathered.begin(), gathered.end(), extension) == gathered.end())
            gathered.push_back(extension);
    };
    for (const zyl::FileTypeRecord* type : typesOf(record)) {
        const std::string extension = fieldText(type->extension, sizeof type->extension);
        const std::string extension2 = fieldText(type->extension2, sizeof type->extension2);
        pf::FileTypeFilter filter{typeLabel(*type, extension), {"*." + extension}};
        gather(extension);
        // A second extension is added only when it is set and differs from the first. For example,
        // {Wave, wav, aif} gives the patterns *.wav and *.aif.
        if (!extension2.empty() && extension2 != extension) {
            filter.patterns.push_back("*." + extension2);
            gather(extension2);
        }
        filters.push_back(std::move(filter));
    }
    // With types {Wave, wav, aif} and {Text, txt}, this makes the entry "All Types:
    // (*.wav;*.aif;*.txt)". A single distinct extension adds no such entry.
    if (gathered.size() > 1) {
        pf::FileTypeFilter all{kAllTypesLabel, {}};
        std::string joined;
        for (const std::string& e : gathered) {
            all.patterns.push_back("*." + e);
            joined += (joined.empty() ? "*." : ";*.") + e;
        }
        all.label += joined + ")";
        filters.push_back(std::move(all));
    }
    filters.push_back({kAnyTypeLabel, {kAnyTypePattern}});
    return filters;
}

std::string CFileChooser::folderCaption(const std::string& title, const std::string& currentCaption,
                                        const std::string& folder) {
    std::string text = title;
    if (text.empty()) {
        // The dialog's own caption, without what an earlier folder added: up to the
        // character before its first "-" (the space that goes with it).
        text = currentCaption.substr(0, kCaptionLimit);
        // For the caption "Open - [/home]", the dash is at index 5, so the text is cut from index
        // 4 and becomes "Open". A caption that starts with "-" becomes empty.
        if (const auto dash = text.find('-'); dash != std::string::npos) text.erase(dash == 0 ? 0 : dash - 1);
    }
    text += " - [";
    // The folder is cut so the whole caption stays within kCaptionFolderLimit. For "Open - [",
    // which is 8 characters, that leaves 313 characters of folder.
    const std::size_t room = kCaptionFolderLimit > text.size() + 1 ? kCaptionFolderLimit - text.size() - 1 : 0;
    return text + folder.substr(0, room) + "]";
}

pf::Window* CFileChooser::ownerWindow() const {
    if (effect == nullptr) return nullptr;
    // Any link that is missing gives a null owner: no effect, an editor that is not a FrameEditor,
    // or a frame that is not found.
    auto* editor = dynamic_cast<FrameEditor*>(effect->editor());
    CFrame* frame = editor != nullptr ? CFrame::frameOfEditor(editor) : nullptr;
    return frame != nullptr ? frame->getWindow() : nullptr;
}

bool CFileChooser::storeSinglePath(zyl::FileSelectorRecord& selector, const std::string& path) {
    // Without a caller's buffer, the path is copied to a buffer of exactly its size.
    // chooserAllocated tells the caller who owns it.
    if (selector.returnPath == nullptr) {
        allocatedPath = heapCopy(path);
        selector.returnPath = allocatedPath;
        selector.returnPathSize = std::int32_t(path.size() + 1);
        selector.chooserAllocated = 1;
    } else {
        // A caller's buffer holds kReturnPathBufferSize bytes: a longer path is no answer.
        if (path.size() >= kReturnPathBufferSize) return false;
        std::memcpy(selector.returnPath, path.c_str(), path.size() + 1);
    }
    selector.returnPathCount = 1;
    return true;
}

std::int32_t CFileChooser::runPlatformDialog(zyl::FileSelectorRecord& selector) {
    pf::FileDialogRequest request;
    const std::string title = fieldText(selector.title, sizeof selector.title);
    request.owner = ownerWindow();
    request.title = title;
    if (selector.initialDirectory != nullptr) request.initialDirectory = selector.initialDirectory;
    switch (selector.command) {
        case zyl::chooseSaveFile:
            request.kind = pf::FileDialogKind::Save;
            request.filters = saveFilters(selector);
            // The first type's extension is what a Save dialog appends to a name given without
            // one.
            if (selector.fileTypeCount > 0 && selector.fileTypes != nullptr)
                request.defaultExtension =
                    fieldText(selector.fileTypes[0].extension, sizeof selector.fileTypes[0].extension);
            break;
        case zyl::chooseOpenFiles:
            request.kind = pf::FileDialogKind::OpenMultiple;
            request.filters = openFilters(selector);
            break;
        case zyl::chooseDirectory: request.kind = pf::FileDialogKind::Directory; break;
        // chooseOpenFile and any other command that got past runChooser's check land here, as a
        // single open.
        default:
            request.kind = pf::FileDialogKind::Open;
            request.filters = openFilters(selector);
            break;
    }
    // The folder-title hook: the caption names the folder shown.
    request.folderChanged = [title](pf::Window* dialog, std::string_view folder) {
        if (dialog == nullptr) return;
        // The buffer is zero-initialized and sized for kCaptionLimit characters, so a caption that
        // is cut still ends in a zero.
        char current[kCaptionLimit + 1] = {};
        pf::sendMessage(dialog, pf::Message::GetText, sizeof current, reinterpret_cast<std::intptr_t>(current));
        const std::string caption = folderCaption(title, current, std::string(folder));
        pf::sendMessage(dialog, pf::Message::SetText, 0, reinterpret_cast<std::intptr_t>(caption.c_str()));
    };

    std::vector<std::string> paths;
    pf::FileDialogResult result = pf::runDesktopFileDialog(request, paths);
    // The toolkit's own dialog is used only when the desktop reports that it has no dialog. A
    // cancel from the desktop is final.
    if (result == pf::FileDialogResult::Unavailable) result = runOwnFileDialog(request, paths);
    // A cancel or an empty answer returns 0, and the record is left as runChooser reset it.
    if (result != pf::FileDialogResult::Chosen || paths.empty()) return 0;

    if (selector.command != zyl::chooseOpenFiles) return storeSinglePath(selector, paths.front()) ? 1 : 0;
    // Several files: a new array of results, each a copy of its own.
    allocatedPaths = new char*[kMostReturnPaths]();
    selector.returnPaths = allocatedPaths;
    for (const std::string& path : paths) {
        if (std::size_t(allocatedPathCount) == kMostReturnPaths) break;
        allocatedPaths[allocatedPathCount++] = heapCopy(path);
    }
    selector.returnPathCount = allocatedPathCount;
    return selector.returnPathCount;
}

}  // namespace orbitone
