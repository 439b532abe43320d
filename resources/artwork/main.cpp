// orbitone_artwork OUTPUT_DIRECTORY: draws the panel's bitmaps at every supported device
// scale and writes them there as BMP files (names in artwork.cpp: "name.bmp" at 1x,
// "name@2x.bmp" and so on), each under a temporary name first and renamed into place, so
// a failed run leaves no half-written file. Run by the build.
#include <cstdio>
#include <string>

#include "artwork.h"

namespace {

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::string temporary = path + ".partial";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orbitone_artwork OUTPUT_DIRECTORY\n");
        return 2;
    }
    for (const orbitone::platform::DeviceScale scale : orbitone::platform::kSupportedScales) {
        std::string error;
        const auto bitmaps = orbitone::artwork::generateArtwork(error, scale);
        if (!bitmaps) {
            std::fprintf(stderr, "orbitone_artwork: %s\n", error.c_str());
            return 1;
        }
        for (const auto& bitmap : *bitmaps) {
            const std::string path = std::string(argv[1]) + "/" + bitmap.fileName;
            if (!writeFile(path, bitmap.bmp)) {
                std::fprintf(stderr, "orbitone_artwork: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
