// Inside the X11 backend: the desktop portal's file chooser, asked over the session bus.
//
// The portal (the bus name org.freedesktop.portal.Desktop, its object
// /org/freedesktop/portal/desktop) is used only when the session bus can be reached, the
// name has an owner or can be started, and the object offers the FileChooser interface
// (it answers that interface's "version"); a folder needs version 3 or later. Otherwise
// nothing is shown and the answer is Unavailable, so the next chooser is tried.
//
// The request goes over a private connection of our own, opened for the one dialog and
// closed afterwards, so nothing of ours stays on the bus. The answer comes as the Response
// signal of the request object whose path the portal derives from our connection's name
// and the token we give it; we listen for it before asking, and also on the path the
// portal returns when that differs. While the person chooses, the windows of ours that
// wait to be painted are painted. The wait ends with the answer, when the portal leaves
// the bus or the bus goes, or when the call fails; only an answer of "chosen" or
// "cancelled" is an answer, anything else is Unavailable.
//
// [ui thread]
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "windowing.h"

namespace orbitone::platform::detail {

// `ownerId`: the top-level X window the chooser is kept above ("x11:<hex id>" to the
// portal), 0 for none. Chosen answers hold local paths, percent escapes decoded.
FileDialogResult runPortalChooser(const FileDialogRequest& request, std::vector<std::string>& paths,
                                  unsigned long ownerId);

// The object path of the request the portal makes for `token` when the connection
// `uniqueName` asks (":1.42" and "t" give .../request/1_42/t).
std::string portalRequestPath(std::string_view uniqueName, std::string_view token);

inline constexpr char kPortalBusName[] = "org.freedesktop.portal.Desktop";
inline constexpr char kPortalObjectPath[] = "/org/freedesktop/portal/desktop";
inline constexpr char kPortalFileChooser[] = "org.freedesktop.portal.FileChooser";
inline constexpr char kPortalRequest[] = "org.freedesktop.portal.Request";

}  // namespace orbitone::platform::detail
