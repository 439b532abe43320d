// orbitone.so's panel in `zylhost edit` in a real X server, and `zylhost snapshot`
// pictures of it, for the panel's x11 tests at every scale. Needs ORBITONE_PLUGIN and
// TEST_PICTURE_DIR from the build.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "x11_test_host.h"
#include "zylhost_session.h"

namespace orbitone::testing {

// Where the panel's pictures are kept, to be looked at.
inline std::filesystem::path panelPictures() {
    return std::filesystem::path(TEST_PICTURE_DIR) / "orbitone";
}

// `zylhost snapshot` of the panel with the given options, written to panelPictures()/name.png.
inline std::optional<Picture> snapshotPanel(const std::string& name, std::vector<std::string> options) {
    std::filesystem::create_directories(panelPictures());
    const std::string path = (panelPictures() / (name + ".png")).string();
    options.insert(options.begin(), "snapshot");
    options.push_back(ORBITONE_PLUGIN);
    options.push_back(path);
    ZylhostSession run(options);
    if (run.finish() != 0) {
        ADD_FAILURE() << "zylhost snapshot failed: " << run.errors();
        return std::nullopt;
    }
    return readPng(path);
}

// The panel open in `zylhost edit` for one test; closed with SIGTERM after it.
class PanelInZylhostEdit : public ::testing::Test {
protected:
    // Starts `zylhost edit` with the options and the panel's plug-in, waits for the editor's
    // window and checks that it is `deviceScale` times the panel's size.
    void open(std::vector<std::string> options, int deviceScale,
              const std::map<std::string, std::optional<std::string>>& environment = {}) {
        static constexpr char kOpenLine[] = "editor open: window ";
        scale = deviceScale;
        options.insert(options.begin(), "edit");
        options.push_back(ORBITONE_PLUGIN);
        session = std::make_unique<ZylhostSession>(options, environment);
        ASSERT_TRUE(session->started());
        const auto opened = session->awaitLine(kOpenLine);
        ASSERT_TRUE(opened) << session->errors();
        windowId = opened->substr(sizeof kOpenLine - 1, opened->find(',') - (sizeof kOpenLine - 1));
        const std::string report = commandOutput("xwininfo -id " + windowId);
        origin = {xwininfoField(report, "Absolute upper-left X:"), xwininfoField(report, "Absolute upper-left Y:")};
        ASSERT_EQ(xwininfoField(report, "Width:"), 352 * scale);
        ASSERT_EQ(xwininfoField(report, "Height:"), 262 * scale);
    }
    void TearDown() override {
        if (session) {
            session->signal(SIGTERM);
            EXPECT_EQ(session->finish(), 0) << session->errors();
        }
    }

    // A point of the panel, in the window's device pixels on the screen, for xdotool.
    std::string at(double h, double v) const {
        return std::to_string(origin.first + int(std::lround(scale * h))) + " " +
               std::to_string(origin.second + int(std::lround(scale * v)));
    }

    // The window as the screen shows it, compared with a snapshot of the same values (kept
    // as <name>-window.png beside it).
    void expectWindowEquals(const Picture& expected, const std::string& name) {
        const std::string shot = (panelPictures() / (name + "-window.png")).string();
        expectWindowShows(windowId, expected, shot, 20, shot + " and the snapshot beside it");
    }

    std::unique_ptr<ZylhostSession> session;
    std::string windowId;
    std::pair<int, int> origin;
    int scale = 1;
};

}  // namespace orbitone::testing
