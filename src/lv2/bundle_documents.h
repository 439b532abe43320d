// The bundle's Turtle documents, written from the engine's own tables: names, defaults,
// ranges and presets come from the code the DSP binary runs, so they cannot drift from
// it.
#pragma once

#include <string>
#include <vector>

namespace orbitone::lv2 {

inline constexpr char kManifestFile[] = "manifest.ttl";
inline constexpr char kPluginFile[] = "orbitone.ttl";
inline constexpr char kPresetsFile[] = "presets.ttl";

struct BundleDocument {
    std::string fileName;
    std::string text;
};

// manifest.ttl (the plug-in with its DSP binary `dspBinary`, its X11 UI in `uiBinary`, and
// the presets), orbitone.ttl (ports, features and the UI) and presets.ttl (one preset per
// factory program, named as the program). The binaries are files of the bundle's folder.
// False with a one-line `error` when the tables cannot be written faithfully: no program
// "Default", two programs with the same preset URI, a value that does not read back as the
// same float.
[[nodiscard]] bool makeBundleDocuments(const std::string& dspBinary, const std::string& uiBinary,
                                       std::vector<BundleDocument>& documents,
                                       std::string& error);

}  // namespace orbitone::lv2
