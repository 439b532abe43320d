// A private virtual X server for one command that needs a display when none is set.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace zylhost {

// Xvfb on a display number it picks itself among the free ones, listening on no TCP port,
// with one screen of the given size at 24 bits. It is stopped (and waited for) when this
// object goes, and it also ends if zylhost dies without stopping it.
class VirtualDisplay {
public:
    // Null with a one-line `error` when Xvfb is missing or does not come up.
    [[nodiscard]] static std::unique_ptr<VirtualDisplay> start(int width, int height,
                                                              std::string& error);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", as DISPLAY names it.
    const std::string& name() const { return displayName; }

private:
    VirtualDisplay() = default;
    pid_t server = -1;
    std::string displayName;
};

}  // namespace zylhost
