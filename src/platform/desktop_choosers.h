// Inside the X11 backend: the desktop's own file choosers. The desktop portal's chooser
// on the session bus comes first where a portal runs (desktop_portal.h); else zenity or
// kdialog, found on PATH, run as programs of their own with the request turned into their
// arguments, and their answer read back exactly (names with spaces, quotes and any bytes
// but the separator). While one is up, the windows waiting to be painted are painted.
//
// [ui thread]
#pragma once

#include <string>
#include <vector>

#include "windowing.h"

namespace orbitone::platform::detail {

// `ownerId`: the X window the chooser is kept above, 0 for none. Unavailable when no
// portal, no chooser program is there or none of them could show itself.
FileDialogResult runDesktopChooser(const FileDialogRequest& request, std::vector<std::string>& paths,
                                   unsigned long ownerId);

// The arguments each program gets for a request (without the program's name).
std::vector<std::string> zenityArguments(const FileDialogRequest& request, unsigned long ownerId);
std::vector<std::string> kdialogArguments(const FileDialogRequest& request, unsigned long ownerId);

// A pattern of the type list as the choosers take it: "*.*" (any type) matches every file,
// and letters match either case ("*.[wW][aA][vV]"), as they do where the types come from.
std::string caseless(const std::string& pattern);

// Saving: a name without an extension gets the request's default one.
void addDefaultExtension(const FileDialogRequest& request, std::vector<std::string>& paths);

// Paints the windows of ours that wait to be painted; called over and over while a chooser
// is up.
void paintWaitingWindows();

// How long a chooser's wait sleeps between two paints, in milliseconds.
inline constexpr int kChooserPaintWait = 50;

// Between the paths zenity answers with for several files: '/' twice cannot be inside
// a path it gives.
inline constexpr char kZenitySeparator[] = "//";

}  // namespace orbitone::platform::detail
