// The toolkit's own file dialog, for where the desktop has no chooser: a top-level window
// above the owner with a frame of views in it. The folder list (".." first, then the
// folders) opens a folder with one click; the file list shows the files the chosen type
// matches (case does not matter), a click choosing one (or, for several files, adding or
// taking it away); a name field for saving; the type button steps through the types; OK
// (reading "Open", "Save" or "Select") and Cancel. For a folder the list of files is empty
// and OK answers the folder shown. Closing the window cancels.
//
// [ui thread] Modal: runOwnFileDialog returns when the person has answered. Meanwhile
// the owner's windows are repainted but take no input. On the headless screen, a dialog
// that waits when no input is scripted any more is cancelled. Without an owner window the
// dialog is shown only on the headless screen (Unavailable elsewhere).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry.h"
#include "windowing.h"

namespace orbitone {

[[nodiscard]] platform::FileDialogResult runOwnFileDialog(const platform::FileDialogRequest& request,
                                                          std::vector<std::string>& paths);

// Where the dialog's window is made (screen coordinates; a window manager may move it),
// its size, and where its parts sit in its client area.
inline constexpr platform::PixelPoint kFileDialogPosition{80, 60};
inline constexpr std::int32_t kFileDialogWidth = 520;
inline constexpr std::int32_t kFileDialogHeight = 380;
inline constexpr Rect kFileDialogFolderText{10, 8, 510, 26};
inline constexpr Rect kFileDialogFolderList{10, 32, 200, 296};
inline constexpr Rect kFileDialogFileList{210, 32, 510, 296};
inline constexpr Rect kFileDialogNameField{10, 304, 300, 326};
inline constexpr Rect kFileDialogTypeButton{310, 304, 510, 326};
inline constexpr Rect kFileDialogOkButton{310, 340, 400, 366};
inline constexpr Rect kFileDialogCancelButton{420, 340, 510, 366};
inline constexpr std::int32_t kFileDialogRowHeight = 16;

inline constexpr char kFileDialogOpenCaption[] = "Open";
inline constexpr char kFileDialogSaveCaption[] = "Save As";
inline constexpr char kFileDialogFolderCaption[] = "Select Folder";
inline constexpr char kFileDialogClassName[] = "OrbitoneFileDialog";

}  // namespace orbitone
