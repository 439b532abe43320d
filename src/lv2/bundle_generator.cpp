// orbitone_lv2_ttl BUNDLE_DIR DSP_BINARY UI_BINARY: writes the bundle's Turtle documents
// into BUNDLE_DIR, naming DSP_BINARY and UI_BINARY (files in the same folder) as the DSP
// binary and the UI binary. Run by the build; exit status 0 done, 1 a document could not
// be made or written, 2 usage.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bundle_documents.h"

namespace {

// Writes through a temporary file renamed at the end, so a failed run leaves no
// half-written document behind.
bool writeFile(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: orbitone_lv2_ttl BUNDLE_DIR DSP_BINARY UI_BINARY\n");
        return 2;
    }
    const std::string directory = argv[1];
    std::vector<orbitone::lv2::BundleDocument> documents;
    std::string error;
    if (!orbitone::lv2::makeBundleDocuments(argv[2], argv[3], documents, error)) {
        std::fprintf(stderr, "orbitone_lv2_ttl: %s\n", error.c_str());
        return 1;
    }
    for (const auto& document : documents) {
        const std::string path = directory + "/" + document.fileName;
        if (!writeFile(path, document.text)) {
            std::fprintf(stderr, "orbitone_lv2_ttl: %s: cannot be written\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
