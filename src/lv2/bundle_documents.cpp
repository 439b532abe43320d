#include "bundle_documents.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string_view>

#include "coefficients.h"
#include "lv2_ports.h"
#include "modulator_effect.h"
#include "parameters.h"
#include "programs.h"
#include "waveform_tables.h"

namespace orbitone::lv2 {
namespace {

constexpr char kDefaultProgram[] = "Default";
constexpr char kGeneratedNote[] =
    "# Made by the build from the engine's tables (orbitone_lv2_ttl); do not edit.\n\n";

// Values a waveform or range choice starts at: the integer part of 4 * value picks it,
// so each choice is the lowest value that picks it, and a value between two of them
// rounds down to the choice it selects, as hosts round enumerations.
constexpr int kChoiceCount = 4;
constexpr float kChoiceStep = 1.0f / kChoiceCount;

enum class PortKind { continuous, toggled, waveform, range };

PortKind kindOf(std::int32_t index) {
    switch (index) {
    case paramEnvLock:
    case paramLfoPhaseInvert:
        return PortKind::toggled;
    case paramOscWave:
    case paramLfoWave:
        return PortKind::waveform;
    case paramOscBase:
        return PortKind::range;
    default:
        return PortKind::continuous;
    }
}

// A float as a Turtle decimal that reads back (through a double, as LV2 hosts read
// numbers) as the very same float; false for a non-finite value.
bool formatNumber(float value, std::string& out, std::string& error) {
    if (!std::isfinite(value)) {
        error = "a value is not finite";
        return false;
    }
    char text[64];
    auto [end, problem] = std::to_chars(text, text + sizeof text, value);
    std::string number(text, end);
    auto readsBack = [value](const std::string& n) {
        return std::bit_cast<std::uint32_t>(static_cast<float>(std::strtod(n.c_str(), nullptr))) ==
               std::bit_cast<std::uint32_t>(value);
    };
    if (problem != std::errc() || !readsBack(number)) {
        std::snprintf(text, sizeof text, "%.17g", static_cast<double>(value));
        number = text;
    }
    if (number.find_first_of(".eE") == std::string::npos) number += ".0";
    if (!readsBack(number)) {
        error = "the value " + number + " does not read back as the same float";
        return false;
    }
    out = number;
    return true;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string uri(std::string_view text) { return "<" + std::string(text) + ">"; }

std::string presetUri(const FactoryProgram& program) {
    return uri(kPresetUriPrefix + programSlug(program.name));
}

std::string waveformName(const float* table) {
    const WaveformTables& tables = sharedWaveformTables();
    if (table == tables.waveSquare) return "Square";
    if (table == tables.waveSine) return "Sine";
    if (table == tables.waveSaw) return "Saw";
    return "Triangle";
}

std::string choiceLabel(PortKind kind, float value) {
    if (kind == PortKind::waveform)
        return waveformName(selectWaveform(sharedWaveformTables(), value));
    char text[32];
    std::snprintf(text, sizeof text, "%g Hz", oscillatorRange(value));
    return text;
}

const FactoryProgram* findProgram(std::string_view name) {
    for (const FactoryProgram& program : kFactoryPrograms)
        if (name == program.name) return &program;
    return nullptr;
}

constexpr char kPrefixes[] =
    "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

std::string manifest(const std::string& dspBinary, const std::string& uiBinary) {
    std::string t = kGeneratedNote;
    t += kPrefixes;
    t += uri(kPluginUri) + "\n    a lv2:Plugin ;\n    lv2:binary " + uri(dspBinary) +
         " ;\n    rdfs:seeAlso " + uri(kPluginFile) + " .\n";
    // The panel: embedded in the host's window, driven by the host's idle tick; it tells
    // the host its size and its gestures where the host lets it, and keeps its size. It
    // is drawn at the host's scale factor, given as an option.
    t += "\n" + uri(kUiUri) + "\n    a ui:X11UI ;\n    ui:binary " + uri(uiBinary) +
         " ;\n    lv2:requiredFeature ui:parent , ui:idleInterface ;\n"
         "    lv2:optionalFeature ui:resize , ui:touch , ui:noUserResize , opts:options , urid:map ;\n"
         "    opts:supportedOption ui:scaleFactor ;\n"
         "    lv2:extensionData ui:idleInterface .\n";
    for (const FactoryProgram& program : kFactoryPrograms) {
        t += "\n" + presetUri(program) + "\n    a pset:Preset ;\n    lv2:appliesTo " +
             uri(kPluginUri) + " ;\n    rdfs:label " + quoted(program.name) +
             " ;\n    rdfs:seeAlso " + uri(kPresetsFile) + " .\n";
    }
    return t;
}

bool parameterPort(std::int32_t index, const FactoryProgram& defaults, std::string& t,
                   std::string& error) {
    std::string value, lowest, highest;
    if (!formatNumber(defaults.values[index], value, error) ||
        !formatNumber(0.0f, lowest, error) || !formatNumber(1.0f, highest, error))
        return false;
    t += "        a lv2:InputPort , lv2:ControlPort ;\n";
    t += "        lv2:index " + std::to_string(index) + " ;\n";
    t += "        lv2:symbol " + quoted(parameterSymbol(index)) + " ;\n";
    t += "        lv2:name " + quoted(kParameterShortNames[index]) + " ;\n";
    t += "        lv2:default " + value + " ;\n";
    t += "        lv2:minimum " + lowest + " ;\n";
    t += "        lv2:maximum " + highest;
    const PortKind kind = kindOf(index);
    if (kind == PortKind::toggled) t += " ;\n        lv2:portProperty lv2:toggled";
    if (kind == PortKind::waveform || kind == PortKind::range) {
        t += " ;\n        lv2:portProperty lv2:enumeration ;\n        lv2:scalePoint ";
        for (int choice = 0; choice < kChoiceCount; ++choice) {
            const float start = static_cast<float>(choice) * kChoiceStep;
            if (!formatNumber(start, value, error)) return false;
            if (choice > 0) t += " , ";
            t += "[\n            rdfs:label " + quoted(choiceLabel(kind, start)) +
                 " ;\n            rdf:value " + value + "\n        ]";
        }
    }
    t += "\n";
    return true;
}

struct AudioPort {
    PortIndex index;
    const char* symbol;
    const char* name;
    bool input;
    const char* channel;
};

constexpr AudioPort kAudioPorts[] = {
    {portInputLeft, "in_left", "Left In", true, "pg:left"},
    {portInputRight, "in_right", "Right In", true, "pg:right"},
    {portOutputLeft, "out_left", "Left Out", false, "pg:left"},
    {portOutputRight, "out_right", "Right Out", false, "pg:right"},
};

void audioPort(const AudioPort& port, std::string& t) {
    t += std::string("        a lv2:AudioPort , ") +
         (port.input ? "lv2:InputPort" : "lv2:OutputPort") + " ;\n";
    t += "        lv2:index " + std::to_string(port.index) + " ;\n";
    t += "        lv2:symbol " + quoted(port.symbol) + " ;\n";
    t += "        lv2:name " + quoted(port.name) + " ;\n";
    t += "        pg:group " + uri(std::string(kPluginUri) + (port.input ? "#in" : "#out")) +
         " ;\n";
    t += std::string("        lv2:designation ") + port.channel + "\n";
}

bool plugin(std::string& t, std::string& error) {
    const FactoryProgram* defaults = findProgram(kDefaultProgram);
    if (defaults == nullptr) {
        error = std::string("no factory program is named \"") + kDefaultProgram + "\"";
        return false;
    }
    // The names the effect gives itself to any host.
    const auto effect = std::make_unique<ModulatorEffect>(nullptr);
    char product[kProgramNameLength + 1] = {}, vendor[kProgramNameLength + 1] = {};
    (void)effect->copyProductName(product);
    (void)effect->copyVendorName(vendor);

    t = kGeneratedNote;
    t += kPrefixes;
    const std::string in = uri(std::string(kPluginUri) + "#in");
    const std::string out = uri(std::string(kPluginUri) + "#out");
    t += in + "\n    a pg:StereoGroup , pg:InputGroup ;\n    lv2:symbol \"in\" ;\n"
              "    lv2:name \"Input\" .\n\n";
    t += out + "\n    a pg:StereoGroup , pg:OutputGroup ;\n    lv2:symbol \"out\" ;\n"
               "    lv2:name \"Output\" ;\n    pg:source " + in + " .\n\n";
    t += uri(kPluginUri) + "\n    a lv2:Plugin , lv2:ModulatorPlugin ;\n";
    t += "    doap:name " + quoted(product) + " ;\n";
    t += "    doap:maintainer [\n        foaf:name " + quoted(vendor) + "\n    ] ;\n";
    t += "    lv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options ;\n";
    t += "    opts:supportedOption bufsz:maxBlockLength , bufsz:nominalBlockLength ;\n";
    t += "    ui:ui " + uri(kUiUri) + " ;\n";
    t += "    lv2:port [\n";
    for (std::int32_t index = 0; index < kParameterCount; ++index) {
        if (index > 0) t += "    ] , [\n";
        if (!parameterPort(index, *defaults, t, error)) return false;
    }
    for (const AudioPort& port : kAudioPorts) {
        t += "    ] , [\n";
        audioPort(port, t);
    }
    t += "    ] .\n";
    return true;
}

bool presets(std::string& t, std::string& error) {
    t = kGeneratedNote;
    t += kPrefixes;
    std::set<std::string> uris;
    for (const FactoryProgram& program : kFactoryPrograms) {
        const std::string preset = presetUri(program);
        if (!uris.insert(preset).second) {
            error = "two programs have the preset URI " + preset;
            return false;
        }
        t += preset + "\n    a pset:Preset ;\n    lv2:appliesTo " + uri(kPluginUri) +
             " ;\n    rdfs:label " + quoted(program.name) + " ;\n    lv2:port ";
        for (std::int32_t index = 0; index < kParameterCount; ++index) {
            std::string value;
            if (!formatNumber(program.values[index], value, error)) return false;
            if (index > 0) t += " , ";
            t += "[\n        lv2:symbol " + quoted(parameterSymbol(index)) +
                 " ;\n        pset:value " + value + "\n    ]";
        }
        t += " .\n\n";
    }
    return true;
}

}  // namespace

bool makeBundleDocuments(const std::string& dspBinary, const std::string& uiBinary,
                         std::vector<BundleDocument>& documents, std::string& error) {
    std::string pluginText, presetsText;
    if (!plugin(pluginText, error) || !presets(presetsText, error)) return false;
    documents = {{kManifestFile, manifest(dspBinary, uiBinary)},
                 {kPluginFile, pluginText},
                 {kPresetsFile, presetsText}};
    return true;
}

}  // namespace orbitone::lv2
