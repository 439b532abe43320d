// The plug-in's face to LV2 hosts: its URIs and the layout of its ports. Shared by the
// DSP binary, the generator of the bundle's documents and the tests.
#pragma once

#include <cstdint>
#include <string>

#include "parameters.h"

namespace orbitone::lv2 {

inline constexpr char kPluginUri[] = "urn:tarvane:orbitone";
// The plug-in's panel, an X11 UI.
inline constexpr char kUiUri[] = "urn:tarvane:orbitone#ui";
// Preset URIs are this prefix and the program's name as a slug ("l-r-move").
inline constexpr char kPresetUriPrefix[] = "urn:tarvane:orbitone:preset:";

// Ports 0 to 16 are the parameters, each at its parameter index; the four audio ports
// follow.
enum PortIndex : std::uint32_t {
    portFirstParameter = 0,
    portInputLeft = kParameterCount,
    portInputRight,
    portOutputLeft,
    portOutputRight,
};

inline constexpr std::uint32_t kPortCount = portOutputRight + 1;
inline constexpr std::uint32_t kAudioPortCount = kPortCount - kParameterCount;

inline constexpr bool isParameterPort(std::uint32_t port) { return port < kParameterCount; }

// The port symbol of a parameter: its short name in lower case with the dot as an
// underscore ("Osc.Freq" -> "osc_freq"). Empty for an index outside 0..16.
std::string parameterSymbol(std::int32_t index);

// The slug of a program name in preset URIs: lower-case letters and digits, every other
// run of characters one '-' ("L - R Move" -> "l-r-move").
std::string programSlug(const char* name);

}  // namespace orbitone::lv2
