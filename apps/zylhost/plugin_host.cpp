/*
 * Loads a plug-in library with dlopen, calls its `main` with Host::callback, and wraps the record
 * it returns in a Plugin that forwards each request to the record's procedures. A callback finds
 * its Host through record->hostUserData once load has set it. While `main` is still running it
 * finds the Host through the thread_local loadingHost, so requests made from `main` itself are
 * answered. Each callback is answered by the virtual answer(), then kept in calls(), logged and
 * passed to observe() under a mutex. A Plugin owns its library handle and record; destroying it
 * shuts the effect down before dlclose.
 */
#include "plugin_host.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace zylhost {
namespace {

// The host that is running a plug-in's `main` on this thread: calls made before the
// plug-in has a record (the version request) reach it through this.
thread_local Host* loadingHost = nullptr;

// Indexed by opcode number; a null entry marks a number that has no name.
constexpr std::array<const char*, 50> kHostOpcodeNames = {
    "hostOpAutomate", "hostOpVersion", "hostOpCurrentId", "hostOpIdle", "hostOpPinConnected",
    nullptr, "hostOpWantEvents", "hostOpTimeInfo", "hostOpSendEvents", nullptr,
    "hostOpTempoAt", "hostOpAutomatableCount", "hostOpParameterQuantization",
    "hostOpIoChanged", "hostOpNeedIdle", "hostOpResizeWindow", "hostOpSampleRate",
    "hostOpBlockSize", "hostOpInputLatency", "hostOpOutputLatency", "hostOpPreviousPlug",
    "hostOpNextPlug", "hostOpReplaceOrAccumulate", "hostOpProcessLevel",
    "hostOpAutomationState", "hostOpOfflineStart", "hostOpOfflineRead", "hostOpOfflineWrite",
    "hostOpOfflinePass", "hostOpOfflineMetaPass", "hostOpOutputSampleRate",
    "hostOpOutputSpeakers", "hostOpVendorName", "hostOpProductName", "hostOpVendorVersion",
    "hostOpVendorSpecific", nullptr, "hostOpCapability", "hostOpLanguage", "hostOpOpenWindow",
    "hostOpCloseWindow", "hostOpDirectory", "hostOpRefreshDisplay", "hostOpGestureBegin",
    "hostOpGestureEnd", "hostOpOpenFileSelector", "hostOpCloseFileSelector", nullptr,
    "hostOpChunkFile", "hostOpInputSpeakers",
};

// A one-line reason why `path` cannot be a library file, or empty when it may be one.
std::string fileProblem(const std::string& path) {
    // Checked before dlopen so a missing file or a directory gets a plain message instead of the
    // loader's text.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return "no such file";
        return std::strerror(errno);
    }
    if (S_ISDIR(info.st_mode)) return "is a directory, not a plug-in library";
    if (!S_ISREG(info.st_mode)) return "is not a regular file";
    return {};
}

// Whether `symbol` lies in the library behind `handle` itself, not in one it depends on.
bool definedInLibrary(void* handle, void* symbol) {
    // dlsym on a handle also searches the libraries it depends on. Comparing the link map that
    // owns the symbol with the library's own map keeps a `main` from some dependency from being
    // taken for the plug-in's. Either lookup failing counts as not defined here.
    link_map* library = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &library) != 0 || library == nullptr) return false;
    Dl_info info{};
    link_map* owner = nullptr;
    if (dladdr1(symbol, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0)
        return false;
    return owner == library;
}

}  // namespace

std::string hostOpcodeName(std::int32_t opcode) {
    // 1 gives "hostOpVersion"; 5 (a null entry) and -1 give "opcode 5" and "opcode -1".
    if (opcode >= 0 && opcode < static_cast<std::int32_t>(kHostOpcodeNames.size()) &&
        kHostOpcodeNames[opcode] != nullptr)
        return kHostOpcodeNames[opcode];
    return "opcode " + std::to_string(opcode);
}

std::string describe(const HostCall& call) {
    // snprintf cuts the text off at 160 bytes rather than writing past the buffer.
    char arguments[160];
    std::snprintf(arguments, sizeof arguments, "(index %d, value %lld, pointer %s, option %g)",
                  static_cast<int>(call.index), static_cast<long long>(call.value),
                  call.pointer != nullptr ? "set" : "null", static_cast<double>(call.option));
    return hostOpcodeName(call.opcode) + " " + arguments +
           (call.hadRecord ? "" : " before the record") + " -> " + std::to_string(call.answer);
}

// ---- Host -----------------------------------------------------------------------------

std::intptr_t Host::callback(zyl::EffectRecord* record, std::int32_t opcode, std::int32_t index,
                             std::intptr_t value, void* pointer, float option) {
    // A non-null record without hostUserData also falls back to loadingHost.
    Host* host = record != nullptr && record->hostUserData != nullptr
                     ? static_cast<Host*>(record->hostUserData)
                     : loadingHost;
    // Unanswered calls get 0, and nothing is kept or logged.
    if (host == nullptr) return 0;  // a call from an effect no host of ours made
    HostCall call{record != nullptr, opcode, index, value, pointer, option, 0};
    // The answer is computed before the lock is taken, so answer() can run on several threads at
    // once; only keeping, logging and observe() are serialized.
    call.answer = host->answer(call);
    const std::lock_guard<std::mutex> inOrder(host->callsInOrder);
    if (host->keeping) host->received.push_back(call);
    if (host->log != nullptr)
        std::fprintf(host->log, "host callback: %s\n", describe(call).c_str());
    host->observe(call);
    return call.answer;
}

std::intptr_t Host::answer(const HostCall& call) {
    switch (call.opcode) {
    case zyl::hostOpVersion:
        return version;
    case zyl::hostOpSampleRate:
        // The float rate is truncated to an integer: 44100.0 gives 44100.
        return static_cast<std::intptr_t>(sampleRate);
    case zyl::hostOpBlockSize:
        return blockSize;
    default:
        return 0;
    }
}

std::unique_ptr<Plugin> Host::load(const std::string& path, std::string& error) {
    if (std::string problem = fileProblem(path); !problem.empty()) {
        error = path + ": " + problem;
        return nullptr;
    }
    // dlopen searches the library path for a bare name; a file name given here means
    // the file itself.
    const std::string openName = path.find('/') == std::string::npos ? "./" + path : path;
    // Loaded as any host loads a plug-in; one that keeps process-wide state for the life
    // of the process says so itself (orbitone.so is linked with -z nodelete) and stays
    // mapped after dlclose.
    void* library = dlopen(openName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        error = path + ": cannot be loaded: " + (reason != nullptr ? reason : "unknown reason");
        return nullptr;
    }

    void* entry = dlsym(library, "main");
    if (entry == nullptr || !definedInLibrary(library, entry)) {
        dlclose(library);
        error = path + ": not a Zyl plug-in: it has no entry point \"main\"";
        return nullptr;
    }

    auto mainProc = reinterpret_cast<zyl::MainProc>(entry);
    // Set only around `main`, so a callback without a record that comes later finds no host and
    // gets 0.
    loadingHost = this;
    zyl::EffectRecord* record = mainProc(&Host::callback);
    loadingHost = nullptr;
    if (record == nullptr) {
        dlclose(library);
        error = path + ": the plug-in made no effect (its main returned null)";
        return nullptr;
    }
    if (record->magicCode != zyl::kMagicCode) {
        // Not a record we can talk to, so not one we can shut down either.
        error = path + ": main returned a record without the \"ZylP\" code";
        return nullptr;
    }
    // From here on, callbacks made with this record reach this host.
    record->hostUserData = this;
    return std::unique_ptr<Plugin>(new Plugin(library, path, record));
}

// ---- Plugin ---------------------------------------------------------------------------

Plugin::~Plugin() {
    // A null effect means shutdown() already ran, so the effect is not shut down twice.
    if (effect != nullptr) shutdown();
    dlclose(library);
}

std::intptr_t Plugin::dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                               void* pointer, float option) {
    // Calling this after shutdown() dereferences a null effect.
    return effect->dispatchProc(effect, opcode, index, value, pointer, option);
}

std::string Plugin::text(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                         std::intptr_t* answer) {
    // 512 zeroed bytes, so a short answer is already terminated.
    std::array<char, 512> buffer{};
    const std::intptr_t result = dispatch(opcode, index, value, buffer.data());
    if (answer != nullptr) *answer = result;
    // Forces a terminator even when the plug-in filled all 512 bytes.
    buffer.back() = '\0';
    return buffer.data();
}

float Plugin::readParameter(std::int32_t index) { return effect->readParameterProc(effect, index); }

void Plugin::storeParameter(std::int32_t index, float value) {
    effect->storeParameterProc(effect, index, value);
}

void Plugin::processAdding(float** inputs, float** outputs, std::int32_t frames) {
    effect->processAddingProc(effect, inputs, outputs, frames);
}

void Plugin::processOverwriting(float** inputs, float** outputs, std::int32_t frames) {
    effect->processOverwritingProc(effect, inputs, outputs, frames);
}

void Plugin::start(float sampleRate, std::int32_t blockSize) {
    // Order: startup, then the sample rate in the float option, the block size in the value, and
    // power on as value 1.
    dispatch(zyl::plugOpStartup);
    dispatch(zyl::plugOpSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(zyl::plugOpBlockSize, 0, blockSize);
    dispatch(zyl::plugOpPowerState, 0, 1);
}

// Power state with value 0 turns the effect off; start() turns it back on.
void Plugin::suspend() { dispatch(zyl::plugOpPowerState, 0, 0); }

std::intptr_t Plugin::shutdown() {
    const std::intptr_t answer = dispatch(zyl::plugOpShutdown);
    // Nulling the record makes the destructor skip its own shutdown and makes record() return
    // null.
    effect = nullptr;
    return answer;
}

}  // namespace zylhost
