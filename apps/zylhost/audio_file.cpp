/*
 * Wraps libsndfile to read and write audio files and picks an output format for a path.
 * AudioReader::open checks the path, opens it and compares libsndfile's frame count with
 * headerFrameCount. This lets read() report a file that ends early as damaged, not just short.
 * AudioWriter::create writes into a hidden mkstemp file in the target's directory, and write()
 * counts out-of-range samples for integer encodings. commit() closes that file and renames it onto
 * the target; a writer destroyed before a successful commit deletes its temporary. outputFormatFor
 * tries a ranked list of libsndfile format codes and returns the first that sf_format_check
 * accepts.
 */
#include "audio_file.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio_header.h"

namespace zylhost {
namespace {

// The classes keep the libsndfile handle as void* so their header needs no sndfile.h; this turns
// it back into SNDFILE* at each use.
SNDFILE* handle(void* file) { return static_cast<SNDFILE*>(file); }

// Returns the text after the last dot, lowercased, or empty when there is no dot or the last dot
// lies in a directory part: "Take.WAV" gives "wav", "/a.b/song" gives "".
std::string lowerExtension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// Expects an already lowercased extension; 0 means it is unknown and outputFormatFor falls back to
// the input's container. "opus" maps to the OGG container, and the Opus subtype is chosen
// separately.
int majorFormatForExtension(const std::string& extension) {
    static constexpr struct {
        const char* extension;
        int major;
    } kFormats[] = {
        {"wav", SF_FORMAT_WAV},   {"wave", SF_FORMAT_WAV},  {"flac", SF_FORMAT_FLAC},
        {"aif", SF_FORMAT_AIFF},  {"aiff", SF_FORMAT_AIFF}, {"aifc", SF_FORMAT_AIFF},
        {"ogg", SF_FORMAT_OGG},   {"oga", SF_FORMAT_OGG},   {"opus", SF_FORMAT_OGG},
        {"au", SF_FORMAT_AU},     {"snd", SF_FORMAT_AU},    {"caf", SF_FORMAT_CAF},
        {"w64", SF_FORMAT_W64},   {"rf64", SF_FORMAT_RF64},
    };
    for (const auto& f : kFormats)
        if (extension == f.extension) return f.major;
    return 0;
}

// Subtypes the writer treats as able to hold values beyond full scale, so it neither turns on
// clipping nor counts clipped samples for them; outputFormatFor also prefers float output for
// these sources.
bool isFloatSubtype(int subtype) {
    return subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE ||
           subtype == SF_FORMAT_VORBIS || subtype == SF_FORMAT_OPUS;
}

// "." for a bare name and "/" for a file at the root, so "/x.wav" gives the pattern
// "//.x.wav.partXXXXXX", which is still a valid path.
std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// ---- reading ----------------------------------------------------------------------

std::unique_ptr<AudioReader> AudioReader::open(const std::string& path, std::string& error) {
    struct stat status {};
    // stat comes first so a missing file gets the system's errno text, and a directory is refused
    // before libsndfile sees it.
    if (stat(path.c_str(), &status) != 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (S_ISDIR(status.st_mode)) {
        error = path + ": is a directory, not an audio file";
        return nullptr;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        // There is no handle yet, so sf_strerror(nullptr) reports the error of the failed open.
        error = path + ": cannot be read as audio: " + sf_strerror(nullptr);
        return nullptr;
    }
    std::unique_ptr<AudioReader> reader(new AudioReader());
    reader->file = file;
    reader->path = path;
    reader->info = {info.format, info.samplerate, info.channels};
    // libsndfile's count of a truncated file is what the file still holds; the header's
    // own count is what it should hold.
    const std::optional<std::int64_t> announced = headerFrameCount(path);
    // The code treats SF_COUNT_MAX as "libsndfile has no count". Taking the larger of the two
    // counts makes a cut file announce its header's count. Example: a WAV header of 1000 frames
    // cut to 600 gives frameCount 1000, so read() later reports the shortfall.
    reader->countKnown = announced.has_value() || info.frames != SF_COUNT_MAX;
    if (reader->countKnown)
        reader->frameCount = std::max<std::int64_t>(announced.value_or(0),
                                                    info.frames != SF_COUNT_MAX ? info.frames : 0);
    return reader;
}

AudioReader::~AudioReader() {
    if (file != nullptr) sf_close(handle(file));
}

std::int64_t AudioReader::read(float* interleaved, std::int64_t frames) {
    // Once damage is recorded, every later call fails at once, so the caller cannot read on past
    // it.
    if (!problem.empty()) return -1;
    const sf_count_t got = sf_readf_float(handle(file), interleaved, frames);
    const auto counts = [&](std::int64_t read) {
        return std::to_string(read) + " of the " + std::to_string(frameCount) +
               " frames it announces";
    };
    // A short read with a decoder error is damage; the frames named include whatever this call
    // still returned.
    if (got < frames && sf_error(handle(file)) != SF_ERR_NO_ERROR) {
        problem = path + ": damaged audio: " + sf_strerror(handle(file)) + " after " +
                  counts(framesRead + std::max<sf_count_t>(got, 0));
        return -1;
    }
    framesRead += got;
    // A clean end (0 frames for a non-empty request) before the announced count is also damage.
    // Example: frameCount 1000 and reads of 512 give 512, 88, then 0 with framesRead 600, so it
    // fails with "600 of the 1000 frames". When no count is known, 0 just means the end.
    if (got == 0 && frames > 0 && countKnown && framesRead < frameCount) {
        problem = path + ": damaged audio: it ends after " + counts(framesRead);
        return -1;
    }
    return got;
}

// ---- writing ----------------------------------------------------------------------

std::unique_ptr<AudioWriter> AudioWriter::create(const std::string& path,
                                                 const AudioFormat& format,
                                                 std::string& error) {
    // The temporary lies beside the target, hidden by a leading dot, so the final rename stays on
    // one file system. mkstemp replaces the six X's in place, so it needs the writable buffer
    // built next.
    std::string pattern = directoryOf(path) + "/." + baseName(path) + ".partXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        error = path + ": cannot be written: " + std::strerror(errno);
        return nullptr;
    }
    // mkstemp makes the file private; give it the permissions a new file would get.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);

    std::unique_ptr<AudioWriter> writer(new AudioWriter());
    writer->target = path;
    // Recorded before sf_open_fd, so a failed open still lets the destructor delete the file.
    writer->temporary = name.data();
    SF_INFO info{};
    info.format = format.format;
    info.samplerate = format.sampleRate;
    info.channels = format.channels;
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (file == nullptr) {
        error = path + ": cannot be written: " + sf_strerror(nullptr);
        close(fd);
        return nullptr;  // the destructor removes the temporary file
    }
    writer->file = file;
    writer->channels = format.channels;
    // For integer subtypes, libsndfile's clipping holds values beyond ±1 at full scale; write()
    // counts those samples before handing them over.
    writer->clips = !isFloatSubtype(format.format & SF_FORMAT_SUBMASK);
    if (writer->clips) sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return writer;
}

AudioWriter::~AudioWriter() {
    if (file != nullptr) sf_close(handle(file));
    // A successful commit clears temporary, so this removes the file only for a writer that never
    // committed.
    if (!temporary.empty()) std::remove(temporary.c_str());
}

bool AudioWriter::write(const float* interleaved, std::int64_t frames, std::string& error) {
    // The test is !(|x| <= 1), so NaN samples are counted as clipped too.
    if (clips) {
        const std::int64_t samples = frames * channels;
        for (std::int64_t i = 0; i < samples; ++i)
            if (!(std::fabs(interleaved[i]) <= 1.0f)) ++clipped;
    }
    // A short write is a failure; the writer stays uncommitted, so its temporary is removed when
    // it is destroyed.
    if (sf_writef_float(handle(file), interleaved, frames) != frames) {
        error = target + ": cannot be written: " + sf_strerror(handle(file));
        return false;
    }
    return true;
}

bool AudioWriter::commit(std::string& error) {
    const int closed = sf_close(handle(file));
    // Nulled even when sf_close reports an error, so the destructor never closes the handle a
    // second time.
    file = nullptr;
    if (closed != 0) {
        error = target + ": cannot be written: " + sf_error_number(closed);
        return false;
    }
    // rename replaces an existing target in one step, so the target is never seen half written.
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        error = target + ": cannot be written: " + std::strerror(errno);
        return false;
    }
    // Cleared so the destructor has nothing left to remove.
    temporary.clear();
    return true;
}

// ---- formats ----------------------------------------------------------------------

int outputFormatFor(const std::string& path, const AudioFormat& input, int channels) {
    // Splits the input's code into container and encoding; a path with an unknown or missing
    // extension keeps the input's container.
    const int inputMajor = input.format & SF_FORMAT_TYPEMASK;
    const int inputSubtype = input.format & SF_FORMAT_SUBMASK;
    int major = majorFormatForExtension(lowerExtension(path));
    if (major == 0) major = inputMajor;
    const std::string extension = lowerExtension(path);

    // The input's encoding first (with its byte order when the container stays), then
    // the nearest others: float for float sources, then 24 and 16 bit, then lossy.
    std::vector<int> candidates;
    // Candidates in order of preference; the first one libsndfile can write at this rate and
    // channel count wins. Example: a FLAC PCM_24 input written to "out.wav" skips this line
    // because the containers differ, then tries WAV|PCM_24, WAV|PCM_24, WAV|PCM_16, WAV|VORBIS and
    // WAV|FLOAT, and returns WAV|PCM_24.
    if (major == inputMajor) candidates.push_back(input.format);
    if (extension == "opus") candidates.push_back(major | SF_FORMAT_OPUS);
    candidates.push_back(major | inputSubtype);
    if (isFloatSubtype(inputSubtype)) candidates.push_back(major | SF_FORMAT_FLOAT);
    for (int subtype : {SF_FORMAT_PCM_24, SF_FORMAT_PCM_16, SF_FORMAT_VORBIS, SF_FORMAT_FLOAT})
        candidates.push_back(major | subtype);
    for (const int format : candidates) {
        SF_INFO info{};
        info.format = format;
        info.samplerate = input.sampleRate;
        info.channels = channels;
        if (sf_format_check(&info)) return format;
    }
    return 0;
}

// Compares device and inode, so two spellings of one path, or a link and its target, match; a path
// that does not exist yet never matches.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace zylhost
