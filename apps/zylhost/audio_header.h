// The frame count an audio file's header announces, read from the header itself.
//
// libsndfile quietly shortens its own count to what a truncated WAV, AIFF, AU or Wave64
// file still holds, so a file cut short would read as a shorter, whole file. The header's
// own count tells the two apart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zylhost {

// The frames the header of the file at `path` announces, for RIFF and RIFX WAV, RF64,
// Sony Wave64, AIFF and AIFC, and Sun/NeXT AU. nullopt for any other format, for a header
// that keeps no count (a stream written without going back to fill it in, or an encoding
// whose frames the header's sizes do not give), and for a file that cannot be read.
std::optional<std::int64_t> headerFrameCount(const std::string& path);

}  // namespace zylhost
