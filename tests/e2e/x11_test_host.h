// What the X11 end-to-end tests share: a test host program driven over pipes, the X
// tools that look at and drive the virtual server (xwininfo, xdotool, import), and PNGs
// read back as pixels.
#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace orbitone::testing {

constexpr int kLineTimeoutMs = 15000;  // only keeps a broken run from hanging

// The host program with a pipe to its input and one from its output.
class HostProcess {
public:
    explicit HostProcess(const std::string& program) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        toHost_ = in[1];
        fromHost_ = out[0];
    }
    ~HostProcess() {
        if (toHost_ >= 0) close(toHost_);
        if (fromHost_ >= 0) close(fromHost_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool running() const { return pid_ > 0; }

    void send(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(write(toHost_, text.data(), text.size()), ssize_t(text.size()));
    }

    // The next line of output, or nullopt when the host ends or falls silent.
    std::optional<std::string> nextLine() {
        for (;;) {
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                lines.push_back(line);
                return line;
            }
            pollfd p{fromHost_, POLLIN, 0};
            if (poll(&p, 1, kLineTimeoutMs) <= 0) return std::nullopt;
            char chunk[512];
            const ssize_t n = read(fromHost_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, std::size_t(n));
        }
    }

    // Reads until a line starting with `prefix`; nullopt when none comes.
    std::optional<std::string> awaitLine(const std::string& prefix) {
        while (auto line = nextLine())
            if (line->rfind(prefix, 0) == 0) return line;
        return std::nullopt;
    }

    int quit() {
        send("quit");
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<std::string> lines;  // everything read so far

private:
    pid_t pid_ = -1;
    int toHost_ = -1;
    int fromHost_ = -1;
    std::string buffer_;
};

inline std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[512];
        while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
        pclose(pipe);
    }
    return out;
}

// A number from xwininfo's report ("  Absolute upper-left X:  60").
inline int xwininfoField(const std::string& report, const std::string& field) {
    const auto at = report.find(field);
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + field.size());
}

struct Picture {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint32_t at(std::uint32_t x, std::uint32_t y) const {
        const std::uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
        return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
};

inline std::optional<Picture> readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    Picture picture{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return std::nullopt;
    return picture;
}

inline void xdotool(const std::string& arguments) {
    ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
}

// A screenshot of the window `windowId`, written to `shot`, compared pixel for pixel with
// `expected`. The server may still be drawing what was sent just before, so a difference
// is looked at again (up to `attempts` screenshots, 0.1 s apart) before it counts; a
// failure says `seeAlso`.
inline void expectWindowShows(const std::string& windowId, const Picture& expected, const std::string& shot,
                              int attempts, const std::string& seeAlso) {
    std::size_t differing = 0;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        ASSERT_EQ(std::system(("import -window " + windowId + " " + shot).c_str()), 0);
        const auto screen = readPng(shot);
        ASSERT_TRUE(screen);
        ASSERT_EQ(screen->width, expected.width);
        ASSERT_EQ(screen->height, expected.height);
        differing = 0;
        for (std::size_t i = 0; i < expected.rgb.size(); ++i) differing += expected.rgb[i] != screen->rgb[i];
        if (differing == 0) break;
        usleep(100000);
    }
    EXPECT_EQ(differing, 0u) << "see " << seeAlso;
}

// The host's back buffer (the host writes it for "dump <path>", answering "dumped <path>")
// and a screenshot of the window `windowId`, compared pixel for pixel; both are kept in
// `dir` as <name>-buffer.png and <name>-screen.png.
inline void expectScreenShowsBackBuffer(HostProcess& host, const std::string& windowId,
                                        const std::filesystem::path& dir, const std::string& name) {
    const std::string dump = (dir / (name + "-buffer.png")).string();
    const std::string shot = (dir / (name + "-screen.png")).string();
    host.send("dump " + dump);
    ASSERT_EQ(host.awaitLine("dumped "), "dumped " + dump);
    const auto buffer = readPng(dump);
    ASSERT_TRUE(buffer);
    expectWindowShows(windowId, *buffer, shot, 5, dump + " and " + shot);
}

}  // namespace orbitone::testing
