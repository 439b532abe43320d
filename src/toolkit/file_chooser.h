// CFileChooser: asks the person for a file to open, a file to save, several files to open
// or a folder, through a file selector record (zyl_abi.h). When the host offers both
// "openFileSelector" and "closeFileSelector" the host shows its own selector for the
// record; otherwise the desktop's chooser is shown (windowing.h), or, where the desktop
// has none, the toolkit's own file dialog (file_dialog.h), and the results are written
// into the same record. Paths use '/'.
//
// The chooser owns what it allocated into the record (returnPath when it was null, the
// returnPaths array and its entries) and frees it when it is destroyed or runs again; what
// the host chose is given back to the host (hostOpCloseFileSelector) instead.
//
// [ui thread] The dialogs are modal: runChooser returns when the person has answered.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "windowing.h"
#include "zyl_abi.h"

namespace orbitone {

class EffectBaseEx;

// The type list entries. Every type's entry is its name with "(.ext)" and its patterns.
inline constexpr char kAllTypesLabel[] = "All Types: (";
inline constexpr char kAnyTypeLabel[] = "Any Type (*.*)";
inline constexpr char kAnyTypePattern[] = "*.*";
// The most distinct extensions gathered for the "All Types" entry.
inline constexpr std::size_t kMostGatheredExtensions = 100;
// The most results of chooseOpenFiles.
inline constexpr std::size_t kMostReturnPaths = 1024;
// The size of a caller's returnPath buffer: a path must leave room for its zero.
inline constexpr std::size_t kReturnPathBufferSize = 1024;
// A dialog's caption, and the folder shown in it, are cut to fit this.
inline constexpr std::size_t kCaptionLimit = 324;
inline constexpr std::size_t kCaptionFolderLimit = 322;

class CFileChooser {
public:
    // `effect` (not owned, may be null) is the one whose host is asked, and whose editor's
    // frame window owns the dialogs.
    explicit CFileChooser(EffectBaseEx* effect) : effect(effect) {}
    CFileChooser(const CFileChooser&) = delete;
    CFileChooser& operator=(const CFileChooser&) = delete;
    // Gives back what the last run left in its record (see above).
    virtual ~CFileChooser();

    // Shows the selector for the record's command and answers returnPathCount: 0 when
    // the person gave up, nothing could be shown, or the command is not 0..3.
    std::int32_t runChooser(zyl::FileSelectorRecord* record);

    // The type lists the dialogs get for a record: for saving one entry per type; for
    // opening also "All Types" (when the types have more than one distinct extension)
    // and "Any Type (*.*)"; none for a folder.
    static std::vector<platform::FileTypeFilter> saveFilters(const zyl::FileSelectorRecord& record);
    static std::vector<platform::FileTypeFilter> openFilters(const zyl::FileSelectorRecord& record);
    // The caption a dialog shows for `folder`: the record's title (else the dialog's
    // caption up to its first "-") followed by " - [folder]".
    static std::string folderCaption(const std::string& title, const std::string& currentCaption,
                                     const std::string& folder);

private:
    // What the last run allocated into its record, freed by the next run or the end.
    void releaseResults();
    std::int32_t runPlatformDialog(zyl::FileSelectorRecord& record);
    // Puts a single result into returnPath; false when a caller's buffer cannot hold it.
    bool storeSinglePath(zyl::FileSelectorRecord& record, const std::string& path);
    platform::Window* ownerWindow() const;

    EffectBaseEx* effect;                          // not owned
    zyl::FileSelectorRecord* record = nullptr;     // the last run's; not owned
    bool hostChose = false;                        // the host's selector answered it
    char* allocatedPath = nullptr;                 // returnPath, when allocated here
    char** allocatedPaths = nullptr;               // returnPaths, allocated here
    std::int32_t allocatedPathCount = 0;
};

}  // namespace orbitone
