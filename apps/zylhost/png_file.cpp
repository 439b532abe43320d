/*
 * Writes an RGB picture as a PNG with libpng's simplified API. The bytes go to a hidden temporary
 * file beside the destination, which is renamed over it only once fully written and synced, so a
 * failed write leaves any existing file as it was. canWritePng goes through the same
 * temporary-file creation and removes the file, which checks up front that the picture could be
 * written there. Both report failures as one line that names the path.
 */
#include "png_file.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zylhost {
namespace {

// "pic.png" gives ".", "/pic.png" gives "/" and "out/pic.png" gives "out".
std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new hidden file beside `path` with the permissions a new file gets; -1 with `error`.
int makeTemporary(const std::string& path, std::string& temporary, std::string& error) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        error = path + ": is a directory; give a file name for the picture";
        return -1;
    }
    // "out/pic.png" gives "out/.pic.png.partXXXXXX", whose last six characters mkstemp replaces.
    // Staying in the same directory keeps the later rename on one file system.
    std::string pattern = directoryOf(path) + "/." + baseName(path) + ".partXXXXXX";
    // mkstemp rewrites the name in place, so it needs a writable zero-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        error = path + ": cannot be written: " + std::strerror(errno);
        return -1;
    }
    // mkstemp makes the file private; give it the permissions a new file would get.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    temporary = name.data();
    return fd;
}

}  // namespace

bool canWritePng(const std::string& path, std::string& error) {
    std::string temporary;
    const int fd = makeTemporary(path, temporary, error);
    if (fd < 0) return false;
    close(fd);
    std::remove(temporary.c_str());
    return true;
}

bool writePng(const RgbPicture& picture, const std::string& path, std::string& error) {
    std::string temporary;
    const int fd = makeTemporary(path, temporary, error);
    if (fd < 0) return false;
    FILE* out = fdopen(fd, "wb");
    if (out == nullptr) {
        error = path + ": cannot be written: " + std::strerror(errno);
        close(fd);
        std::remove(temporary.c_str());
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    const bool written =
        png_image_write_to_stdio(&image, out, 0, picture.rgb.data(), 0, nullptr) != 0;
    if (!written) error = path + ": cannot be written: " + image.message;
    png_image_free(&image);
    // Flushing and syncing before the rename keeps the file's contents from being missing when its
    // name appears.
    bool stored = written && std::fflush(out) == 0 && fsync(fileno(out)) == 0;
    if (written && !stored) error = path + ": cannot be written: " + std::strerror(errno);
    // fclose also closes fd. A close failure only replaces the error when nothing failed before
    // it.
    if (std::fclose(out) != 0 && stored) {
        error = path + ": cannot be written: " + std::strerror(errno);
        stored = false;
    }
    // rename replaces any existing file at `path` in one step.
    if (stored && std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = path + ": cannot be written: " + std::strerror(errno);
        stored = false;
    }
    // On any failure the temporary file is removed and the destination is left as it was.
    if (!stored) std::remove(temporary.c_str());
    return stored;
}

}  // namespace zylhost
