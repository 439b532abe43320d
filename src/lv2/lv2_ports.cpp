/*
 * Turns parameter short names and program names into the lower-case identifiers that port symbols
 * and preset URIs use, with letters and digits kept as they are.
 */
#include "lv2_ports.h"

#include <cctype>

namespace orbitone::lv2 {

std::string parameterSymbol(std::int32_t index) {
    if (!isParameterIndex(index)) return {};
    std::string symbol;
    for (const char* c = kParameterShortNames[index]; *c != '\0'; ++c) {
        const auto u = static_cast<unsigned char>(*c);
        // Each other character becomes its own underscore, so two in a row give two underscores.
        symbol += std::isalnum(u) ? static_cast<char>(std::tolower(u)) : '_';
    }
    return symbol;
}

std::string programSlug(const char* name) {
    std::string slug;
    bool separated = false;
    for (const char* c = name; *c != '\0'; ++c) {
        const auto u = static_cast<unsigned char>(*c);
        if (std::isalnum(u)) {
            // A dash only joins two runs of letters and digits, so separators at either end
            // vanish: "  A!!b " gives "a-b".
            if (separated && !slug.empty()) slug += '-';
            slug += static_cast<char>(std::tolower(u));
            separated = false;
        } else {
            separated = true;
        }
    }
    return slug;
}

}  // namespace orbitone::lv2
