/*
 * Reads the frame count that a WAV-family, Wave64, AIFF or AU header states, without going through
 * libsndfile. headerFrameCount recognises the container by its leading tags and hands a FileBytes
 * reader to the walker for that family. The RIFF and Wave64 walkers step from chunk to chunk,
 * gathering the format tag, block alignment, fact count and data size into WaveFacts until they
 * reach the data chunk; framesOf turns those facts into a count. Every walker returns nullopt on a
 * failed read, an unrecognised layout or after kMostChunks chunks.
 */
#include "audio_header.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace zylhost {
namespace {

// A size field that means "not known" (a header written before the data's end was).
constexpr std::uint32_t kUnknownSize = 0xFFFFFFFF;
// How many chunks are walked before the data's chunk, at most.
constexpr int kMostChunks = 4096;

// WAV encodings: their frames are the data's bytes over the block size.
constexpr std::uint16_t kWavePcm = 0x0001;
constexpr std::uint16_t kWaveFloat = 0x0003;
constexpr std::uint16_t kWaveALaw = 0x0006;
constexpr std::uint16_t kWaveMuLaw = 0x0007;
constexpr std::uint16_t kWaveExtensible = 0xFFFE;

// The rest of the identifiers of Wave64's chunks after their four letters.
constexpr unsigned char kW64RiffTail[12] = {0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6,
                                            0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
constexpr unsigned char kW64ChunkTail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1,
                                             0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
constexpr std::uint64_t kW64ChunkHeader = 24;

// Reads of the file at any offset; every read past the end answers nullopt.
class FileBytes {
public:
    explicit FileBytes(std::FILE* file) : file(file) {}

    bool read(std::uint64_t offset, void* out, std::size_t n) const {
        // fseeko takes a signed offset, so larger offsets fail the same way as a read past the
        // end.
        if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
        if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
        // A short read at the end of the file counts as failure, which the walkers turn into "no
        // count".
        return std::fread(out, 1, n, file) == n;
    }
    bool hasTag(std::uint64_t offset, const char (&tag)[5]) const {
        char found[4];
        return read(offset, found, 4) && std::memcmp(found, tag, 4) == 0;
    }
    // Builds an unsigned value from N bytes. For big-endian the bytes are taken from the end, so
    // the bytes 01 02 give 0x0102 big-endian and 0x0201 little-endian.
    template <int N>
    std::optional<std::uint64_t> number(std::uint64_t offset, bool bigEndian) const {
        unsigned char b[N];
        if (!read(offset, b, N)) return std::nullopt;
        std::uint64_t value = 0;
        for (int i = 0; i < N; ++i) value |= std::uint64_t(b[bigEndian ? N - 1 - i : i]) << (8 * i);
        return value;
    }

private:
    std::FILE* file;
};

// Encodings whose data are fixed-size blocks, so data bytes over blockAlign give the frames; other
// encodings fall back to the fact chunk.
bool countsByBlock(std::uint64_t tag) {
    return tag == kWavePcm || tag == kWaveFloat || tag == kWaveALaw || tag == kWaveMuLaw ||
           tag == kWaveExtensible;
}

struct WaveFacts {
    std::optional<std::uint64_t> tag, blockAlign, factFrames, dataBytes;
};

// Example: 16-bit stereo PCM has blockAlign 4, so 40000 data bytes give 10000 frames. nullopt when
// the data size is unknown, or for other encodings that have no fact chunk.
std::optional<std::int64_t> framesOf(const WaveFacts& facts) {
    if (!facts.dataBytes) return std::nullopt;
    if (facts.tag && countsByBlock(*facts.tag) && facts.blockAlign && *facts.blockAlign > 0)
        return static_cast<std::int64_t>(*facts.dataBytes / *facts.blockAlign);
    if (facts.factFrames) return static_cast<std::int64_t>(*facts.factFrames);
    return std::nullopt;
}

// RIFF (little-endian), RIFX (big-endian) and RF64, whose sizes beyond 32 bits are in
// its ds64 chunk.
std::optional<std::int64_t> riffFrames(const FileBytes& f, bool bigEndian, bool rf64) {
    WaveFacts facts;
    std::optional<std::uint64_t> ds64Data;
    // Chunks start after the 12-byte header: tag, size and form type.
    std::uint64_t at = 12;
    for (int chunk = 0; chunk < kMostChunks; ++chunk) {
        // Sizes follow the file's byte order, so RIFX sizes are read big-endian.
        const auto size = f.number<4>(at + 4, bigEndian);
        if (!size) return std::nullopt;
        const std::uint64_t body = at + 8;
        if (f.hasTag(at, "ds64")) {
            // The data size is 8 bytes into the ds64 body, after the RIFF size, and is read
            // little-endian.
            ds64Data = f.number<8>(body + 8, false);
        } else if (f.hasTag(at, "fmt ")) {
            // The format tag opens the body, and the block alignment is 12 bytes in, after
            // channels, rate and byte rate.
            facts.tag = f.number<2>(body, bigEndian);
            facts.blockAlign = f.number<2>(body + 12, bigEndian);
        } else if (f.hasTag(at, "fact")) {
            facts.factFrames = f.number<4>(body, bigEndian);
        } else if (f.hasTag(at, "data")) {
            // An RF64 data chunk that carries the unknown-size marker takes its size from ds64. In
            // plain RIFF, a size of 0 or the marker leaves dataBytes unset, so framesOf returns
            // nullopt.
            if (rf64 && *size == kUnknownSize) {
                facts.dataBytes = ds64Data;
            } else if (*size != 0 && *size != kUnknownSize) {
                facts.dataBytes = size;
            }
            // The walk stops at the data chunk, so chunks after it are never read.
            return framesOf(facts);
        }
        // Bodies are padded to even length: a 7-byte chunk at 12 is followed by the next at 12 + 8
        // + 7 + 1 = 28.
        at = body + *size + (*size & 1);
    }
    return std::nullopt;
}

std::optional<std::int64_t> wave64Frames(const FileBytes& f) {
    WaveFacts facts;
    // The file header is 40 bytes: the 16-byte identifier, an 8-byte size, and a 16-byte
    // identifier that starts with "wave".
    std::uint64_t at = 40;
    for (int chunk = 0; chunk < kMostChunks; ++chunk) {
        unsigned char tail[12];
        const auto size = f.number<8>(at + 16, false);
        // Each chunk has a 16-byte identifier (four letters, then kW64ChunkTail) and an 8-byte
        // size that includes those 24 bytes, so a size below 24 or a foreign identifier ends the
        // walk.
        if (!size || *size < kW64ChunkHeader || !f.read(at + 4, tail, sizeof tail) ||
            std::memcmp(tail, kW64ChunkTail, sizeof tail) != 0)
            return std::nullopt;
        const std::uint64_t body = at + kW64ChunkHeader;
        if (f.hasTag(at, "fmt ")) {
            facts.tag = f.number<2>(body, false);
            facts.blockAlign = f.number<2>(body + 12, false);
        } else if (f.hasTag(at, "data")) {
            // The size includes the chunk header, hence the subtraction.
            facts.dataBytes = *size - kW64ChunkHeader;
            return framesOf(facts);
        }
        // Keeps the rounding below from overflowing; chunks are 8-byte aligned, so a 30-byte chunk
        // moves at on by 32.
        if (*size > UINT64_MAX - at - 7) return std::nullopt;
        at += (*size + 7) / 8 * 8;
    }
    return std::nullopt;
}

// AIFF and AIFC: the COMM chunk counts the frames itself.
std::optional<std::int64_t> aiffFrames(const FileBytes& f) {
    std::uint64_t at = 12;
    for (int chunk = 0; chunk < kMostChunks; ++chunk) {
        const auto size = f.number<4>(at + 4, true);
        if (!size) return std::nullopt;
        if (f.hasTag(at, "COMM")) {
            // The COMM body holds a 2-byte channel count and then the 4-byte frame count, hence
            // the offset at + 8 + 2.
            const auto frames = f.number<4>(at + 8 + 2, true);
            if (!frames) return std::nullopt;
            return static_cast<std::int64_t>(*frames);
        }
        // Same even padding as RIFF, with the 8-byte chunk header added here.
        at += 8 + *size + (*size & 1);
    }
    return std::nullopt;
}

// Sun/NeXT AU: the data's size over the frame's, for the encodings of whole bytes.
std::optional<std::int64_t> auFrames(const FileBytes& f) {
    // Data size at 8, encoding at 12 and channels at 20, all big-endian; a data size of all ones
    // is the unknown-size marker.
    const auto dataBytes = f.number<4>(8, true);
    const auto encoding = f.number<4>(12, true);
    const auto channels = f.number<4>(20, true);
    if (!dataBytes || !encoding || !channels || *dataBytes == kUnknownSize || *channels == 0)
        return std::nullopt;
    std::uint64_t sampleBytes = 0;
    switch (*encoding) {
    case 1: case 2: case 27: sampleBytes = 1; break;  // mu-law, 8-bit, A-law
    case 3: sampleBytes = 2; break;
    case 4: sampleBytes = 3; break;
    case 5: case 6: sampleBytes = 4; break;  // 32-bit, float
    case 7: sampleBytes = 8; break;          // double
    default: return std::nullopt;
    }
    // Example: encoding 3 (2 bytes) in stereo with 400000 data bytes gives 400000 / (2 * 2) =
    // 100000 frames; encodings not listed give nullopt.
    return static_cast<std::int64_t>(*dataBytes / (sampleBytes * *channels));
}

}  // namespace

std::optional<std::int64_t> headerFrameCount(const std::string& path) {
    // The deleter closes the file on every return below.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                              &std::fclose);
    if (!file) return std::nullopt;
    const FileBytes f(file.get());
    // The form type at offset 8 must match as well, so a RIFF of another kind gives nullopt.
    if (f.hasTag(0, "RIFF") && f.hasTag(8, "WAVE")) return riffFrames(f, false, false);
    if (f.hasTag(0, "RIFX") && f.hasTag(8, "WAVE")) return riffFrames(f, true, false);
    if (f.hasTag(0, "RF64") && f.hasTag(8, "WAVE")) return riffFrames(f, false, true);
    if (f.hasTag(0, "FORM") && (f.hasTag(8, "AIFF") || f.hasTag(8, "AIFC"))) return aiffFrames(f);
    if (f.hasTag(0, ".snd")) return auFrames(f);
    unsigned char tail[12];
    // Wave64 opens with "riff" followed by kW64RiffTail as its 16-byte identifier, with "wave" at
    // 24.
    if (f.hasTag(0, "riff") && f.read(4, tail, sizeof tail) &&
        std::memcmp(tail, kW64RiffTail, sizeof tail) == 0 && f.hasTag(24, "wave"))
        return wave64Frames(f);
    return std::nullopt;
}

}  // namespace zylhost
