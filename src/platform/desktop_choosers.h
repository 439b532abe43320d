// Inside the X11 backend: the desktop's own file choosers, run as programs of their own
// (zenity, else kdialog, found on PATH) with the request turned into their arguments, and
// their answer read back exactly (names with spaces, quotes and any bytes but the
// separator). While one runs, the windows waiting to be painted are painted.
//
// [ui thread]
#pragma once

#include <string>
#include <vector>

#include "windowing.h"

namespace orbitone::platform::detail {

// `ownerId`: the X window the chooser is kept above, 0 for none. Unavailable when no
// chooser program is there or none of them ran.
FileDialogResult runDesktopChooser(const FileDialogRequest& request, std::vector<std::string>& paths,
                                   unsigned long ownerId);

// The arguments each program gets for a request (without the program's name).
std::vector<std::string> zenityArguments(const FileDialogRequest& request, unsigned long ownerId);
std::vector<std::string> kdialogArguments(const FileDialogRequest& request, unsigned long ownerId);

// Between the paths zenity answers with for several files: '/' twice cannot be inside
// a path it gives.
inline constexpr char kZenitySeparator[] = "//";

}  // namespace orbitone::platform::detail
