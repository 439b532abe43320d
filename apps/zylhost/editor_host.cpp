/*
 * Checks and exports the `--scale` value, turns a callback into one printable line, and answers an
 * editor's requests to its host. applyEditorScale accepts only plain decimals and puts the text
 * into the environment. EditorHost::observe prints each callback through callbackLine.
 * EditorHost::answer forwards window resizes to the EditorWindow set by attach, but only on the
 * thread that constructed the host.
 */
#include "editor_host.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "editor_window.h"

namespace zylhost {

bool applyEditorScale(const std::string& text, std::string& error) {
    // Digits, then optionally a point and more digits.
    std::size_t i = 0, digits = 0;
    // The scan counts digits on both sides of one optional point; a sign, exponent or second point
    // stops it before the end, so "1e3" or "-1" give 0 and are refused.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++digits;
    const double value = digits > 0 && i == text.size() ? std::strtod(text.c_str(), nullptr) : 0.0;
    // The negated test also refuses NaN and zero; "2." passes with the value 2.
    if (!(value > 0.0) || value > kLargestEditorScale) {
        error = "--scale '" + text + "': give a number above 0 and at most 8, such as 2 or 1.5";
        return false;
    }
    if (setenv(kEditorScaleVariable, text.c_str(), 1) != 0) {
        error = "--scale: cannot set " + std::string(kEditorScaleVariable);
        return false;
    }
    return true;
}

std::string callbackLine(const HostCall& call) {
    switch (call.opcode) {
    case zyl::hostOpAutomate: {
        char value[32];
        // to_chars with no format writes the shortest text that reads back to the same value.
        const auto end = std::to_chars(value, value + sizeof value, call.option).ptr;
        return "automate " + std::to_string(call.index) + " " + std::string(value, end);
    }
    case zyl::hostOpGestureBegin:
        return "gesture begin " + std::to_string(call.index);
    case zyl::hostOpGestureEnd:
        return "gesture end " + std::to_string(call.index);
    case zyl::hostOpIdle:
        return "idle";
    default:
        return "call " + describe(call);
    }
}

EditorHost::EditorHost(std::FILE* out) : lines(out) { keepCalls(false); }

std::intptr_t EditorHost::answer(const HostCall& call) {
    switch (call.opcode) {
    case zyl::hostOpIdle:
    case zyl::hostOpNeedIdle:
        return 1;
    case zyl::hostOpResizeWindow:
        // editorThread is the thread that constructed this host, so it must be built on the thread
        // that drives the editor; index carries the width and value the height.
        if (std::this_thread::get_id() != editorThread || editorWindow == nullptr) return 0;
        return editorWindow->resize(call.index, static_cast<std::int32_t>(call.value)) ? 1 : 0;
    case zyl::hostOpCapability: {
        const auto* name = static_cast<const char*>(call.pointer);
        return name != nullptr &&
               (std::strcmp(name, "sizeWindow") == 0 || std::strcmp(name, "supplyIdle") == 0);
    }
    default:
        return Host::answer(call);
    }
}

void EditorHost::observe(const HostCall& call) {
    if (lines == nullptr) return;
    const std::string line = callbackLine(call) + "\n";
    std::fputs(line.c_str(), lines);
    // Flushed per line so that a reader of `out` sees each callback as it arrives.
    std::fflush(lines);
}

}  // namespace zylhost
