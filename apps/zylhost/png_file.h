// Pictures as PNG files, written the way every zylhost output is: into a temporary file
// beside the target that becomes the real one only when everything went well.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zylhost {

// 8-bit red, green and blue per pixel, rows from the top, no padding.
struct RgbPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgb;

    bool operator==(const RgbPicture&) const = default;
};

// Whether a file can be made at `path` (tried with a temporary file beside it, removed at
// once), so that a command fails before its work rather than after; false with a one-line
// `error` naming the file.
[[nodiscard]] bool canWritePng(const std::string& path, std::string& error);

// Writes the picture to a hidden temporary file beside `path` and renames it to `path`;
// false with a one-line `error`, and no file left behind, when that fails.
[[nodiscard]] bool writePng(const RgbPicture& picture, const std::string& path, std::string& error);

}  // namespace zylhost
