// The desktop portal's file chooser over the session bus: see desktop_portal.h.
#include "desktop_portal.h"

#include <dbus/dbus.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

#include "desktop_choosers.h"
#include "window_backend.h"

#include <X11/Xlib.h>

#include "x11_drops.h"

namespace orbitone::platform::detail {
namespace {

constexpr char kBusName[] = "org.freedesktop.DBus";
constexpr char kBusPath[] = "/org/freedesktop/DBus";
constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";
constexpr char kRequestPathPrefix[] = "/org/freedesktop/portal/desktop/request/";

// How long a question to the bus or the portal may take (starting the portal included)
// before the portal counts as not there, in milliseconds. The person's choosing has no limit.
constexpr int kBusAnswerWait = 10000;
// The first version of the FileChooser interface that chooses folders.
constexpr std::uint32_t kFirstVersionWithFolders = 3;

// The most answers kept from the portal before it has said where our request is.
constexpr std::size_t kMostEarlyAnswers = 8;

// The Response signal's codes.
constexpr std::uint32_t kResponseChosen = 0;
constexpr std::uint32_t kResponseCancelled = 1;

// What the dialog is called when the request has no title, and the label of the button
// that picks a folder.
constexpr char kOpenTitle[] = "Open";
constexpr char kSaveTitle[] = "Save As";
constexpr char kFolderTitle[] = "Select Folder";
constexpr char kFolderAcceptLabel[] = "Select";

// The characters of Windows-1252's bytes 0x80 to 0x9F; the other bytes are Latin-1.
constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

struct MessageRelease {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageRelease>;

std::int64_t monotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The session bus's address: the environment's, else the user's bus socket where there
// is one. Never an address that would start a bus of its own.
std::optional<std::string> sessionBusAddress() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0')
        return std::string(address);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return std::nullopt;
    const std::string socketPath = std::string(runtime) + "/bus";
    struct stat info {};
    if (stat(socketPath.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
    char* escaped = dbus_address_escape_value(socketPath.c_str());
    if (escaped == nullptr) return std::nullopt;
    std::string address = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    return address;
}

bool validUtf8(const std::string& text) { return dbus_validate_utf8(text.c_str(), nullptr) != 0; }

// Text as the bus carries it (UTF-8): valid UTF-8 stays as it is, anything else is read as
// the toolkit's Windows-1252.
std::string busText(const std::string& text) {
    if (validUtf8(text)) return text;
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const char32_t code = byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte;
        if (code < 0x80) {
            out.push_back(char(code));
        } else if (code < 0x800) {
            out.push_back(char(0xC0 | (code >> 6)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else {
            out.push_back(char(0xE0 | (code >> 12)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

// A token for a request of ours, unique within the process.
std::string nextToken() {
    static std::atomic<unsigned> counter{0};
    return "orbitone_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

// ---------------------------------------------------------------------------------
// The request's options (a{sv})

class OptionWriter {
public:
    explicit OptionWriter(DBusMessageIter& arguments) : arguments_(arguments) {
        ok_ = dbus_message_iter_open_container(&arguments_, DBUS_TYPE_ARRAY, "{sv}", &dict_);
    }
    // Closes the dictionary; false when any part could not be written.
    [[nodiscard]] bool finish() {
        if (!ok_) {
            dbus_message_iter_abandon_container_if_open(&arguments_, &dict_);
            return false;
        }
        return dbus_message_iter_close_container(&arguments_, &dict_);
    }

    void text(const char* key, const std::string& value) {
        entry(key, "s", [&](DBusMessageIter& v) { return appendText(v, value); });
    }
    void flag(const char* key, bool value) {
        entry(key, "b", [&](DBusMessageIter& v) {
            const dbus_bool_t b = value ? TRUE : FALSE;
            return dbus_message_iter_append_basic(&v, DBUS_TYPE_BOOLEAN, &b) != 0;
        });
    }
    // A path as the portal takes it: its bytes and a zero.
    void pathBytes(const char* key, const std::string& path) {
        entry(key, "ay", [&](DBusMessageIter& v) {
            DBusMessageIter bytes;
            if (!dbus_message_iter_open_container(&v, DBUS_TYPE_ARRAY, "y", &bytes)) return false;
            const char* data = path.c_str();  // with its zero
            const bool written = dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data,
                                                                      int(path.size() + 1)) != 0;
            return dbus_message_iter_close_container(&v, &bytes) != 0 && written;
        });
    }
    void filters(const char* key, const std::vector<FileTypeFilter>& list) {
        entry(key, "a(sa(us))", [&](DBusMessageIter& v) {
            DBusMessageIter array;
            if (!dbus_message_iter_open_container(&v, DBUS_TYPE_ARRAY, "(sa(us))", &array)) return false;
            bool written = true;
            for (const FileTypeFilter& filter : list) written = written && appendFilter(array, filter);
            return dbus_message_iter_close_container(&v, &array) != 0 && written;
        });
    }
    void filter(const char* key, const FileTypeFilter& one) {
        entry(key, "(sa(us))", [&](DBusMessageIter& v) { return appendFilter(v, one); });
    }

private:
    static constexpr std::uint32_t kGlobPattern = 0;  // a filter pattern's kind: a shell glob

    static bool appendText(DBusMessageIter& into, const std::string& value) {
        const std::string text = busText(value);
        const char* data = text.c_str();
        return dbus_message_iter_append_basic(&into, DBUS_TYPE_STRING, &data) != 0;
    }
    // (label, [(0, glob), ...])
    static bool appendFilter(DBusMessageIter& into, const FileTypeFilter& filter) {
        DBusMessageIter entry, patterns;
        if (!dbus_message_iter_open_container(&into, DBUS_TYPE_STRUCT, nullptr, &entry)) return false;
        bool written = appendText(entry, filter.label) &&
                       dbus_message_iter_open_container(&entry, DBUS_TYPE_ARRAY, "(us)", &patterns);
        if (written) {
            for (const std::string& pattern : filter.patterns) {
                DBusMessageIter pair;
                if (!dbus_message_iter_open_container(&patterns, DBUS_TYPE_STRUCT, nullptr, &pair)) {
                    written = false;
                    break;
                }
                const std::uint32_t kind = kGlobPattern;
                written = written && dbus_message_iter_append_basic(&pair, DBUS_TYPE_UINT32, &kind) &&
                          appendText(pair, caseless(pattern));
                written = dbus_message_iter_close_container(&patterns, &pair) && written;
            }
            written = dbus_message_iter_close_container(&entry, &patterns) && written;
        }
        return dbus_message_iter_close_container(&into, &entry) && written;
    }

    template <typename Value>
    void entry(const char* key, const char* signature, Value&& value) {
        if (!ok_) return;
        DBusMessageIter pair, variant;
        ok_ = dbus_message_iter_open_container(&dict_, DBUS_TYPE_DICT_ENTRY, nullptr, &pair) != 0;
        if (!ok_) return;
        ok_ = dbus_message_iter_append_basic(&pair, DBUS_TYPE_STRING, &key) &&
              dbus_message_iter_open_container(&pair, DBUS_TYPE_VARIANT, signature, &variant);
        if (ok_) {
            ok_ = value(variant);
            ok_ = dbus_message_iter_close_container(&pair, &variant) && ok_;
        }
        ok_ = dbus_message_iter_close_container(&dict_, &pair) && ok_;
    }

    DBusMessageIter& arguments_;
    DBusMessageIter dict_{};
    bool ok_ = false;
};

// ---------------------------------------------------------------------------------
// One dialog's connection to the bus

// What the portal answered about a request.
struct Answer {
    std::uint32_t code = 0;
    std::vector<std::string> uris;
};

class PortalConnection {
public:
    PortalConnection() = default;
    PortalConnection(const PortalConnection&) = delete;
    PortalConnection& operator=(const PortalConnection&) = delete;
    ~PortalConnection() {
        if (connection_ == nullptr) return;
        if (filtering_) dbus_connection_remove_filter(connection_, &PortalConnection::filter, this);
        dbus_connection_close(connection_);
        dbus_connection_unref(connection_);
    }

    // Opens a private connection to the bus at `address` and says hello.
    [[nodiscard]] bool open(const std::string& address) {
        DBusError error;
        dbus_error_init(&error);
        connection_ = dbus_connection_open_private(address.c_str(), &error);
        if (connection_ == nullptr) {
            dbus_error_free(&error);
            return false;
        }
        // A bus that goes away ends the dialog, not the process.
        dbus_connection_set_exit_on_disconnect(connection_, FALSE);
        filtering_ = dbus_connection_add_filter(connection_, &PortalConnection::filter, this, nullptr);
        // Hello, waited for as every other question is (painting, for a limited time).
        const Message hello = callBus("Hello", nullptr);
        const char* name = nullptr;
        return filtering_ && hello &&
               dbus_message_get_args(hello.get(), nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID) &&
               dbus_bus_set_unique_name(connection_, name);
    }

    // Whether the portal's name has an owner or the bus can start one.
    [[nodiscard]] bool portalThere() {
        if (const Message reply = callBus("NameHasOwner", kPortalBusName)) {
            dbus_bool_t owned = FALSE;
            if (dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_BOOLEAN, &owned, DBUS_TYPE_INVALID) && owned)
                return true;
        }
        const Message reply = callBus("ListActivatableNames", nullptr);
        if (!reply) return false;
        DBusMessageIter arguments, names;
        if (!dbus_message_iter_init(reply.get(), &arguments) ||
            dbus_message_iter_get_arg_type(&arguments) != DBUS_TYPE_ARRAY)
            return false;
        for (dbus_message_iter_recurse(&arguments, &names); dbus_message_iter_get_arg_type(&names) == DBUS_TYPE_STRING;
             dbus_message_iter_next(&names)) {
            const char* name = nullptr;
            dbus_message_iter_get_basic(&names, &name);
            if (std::string_view(name) == kPortalBusName) return true;
        }
        return false;
    }

    // The portal's FileChooser version (asking starts the portal when it is not running);
    // nullopt when it has no such interface.
    [[nodiscard]] std::optional<std::uint32_t> fileChooserVersion() {
        Message call(dbus_message_new_method_call(kPortalBusName, kPortalObjectPath, kPropertiesInterface, "Get"));
        if (!call) return std::nullopt;
        const char* interface = kPortalFileChooser;
        const char* property = "version";
        if (!dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                                      DBUS_TYPE_INVALID))
            return std::nullopt;
        const Message reply = callAndWait(std::move(call));
        DBusMessageIter arguments, variant;
        if (!reply || !dbus_message_iter_init(reply.get(), &arguments) ||
            dbus_message_iter_get_arg_type(&arguments) != DBUS_TYPE_VARIANT)
            return std::nullopt;
        dbus_message_iter_recurse(&arguments, &variant);
        if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_UINT32) return std::nullopt;
        dbus_uint32_t version = 0;
        dbus_message_iter_get_basic(&variant, &version);
        return version;
    }

    // Runs the dialog to its end.
    FileDialogResult choose(const FileDialogRequest& request, std::vector<std::string>& paths,
                            unsigned long ownerId) {
        // The portal's own connection: only its signals count, and its leaving ends the wait.
        const Message owner = callBus("GetNameOwner", kPortalBusName);
        const char* ownerName = nullptr;
        if (!owner || !dbus_message_get_args(owner.get(), nullptr, DBUS_TYPE_STRING, &ownerName, DBUS_TYPE_INVALID))
            return FileDialogResult::Unavailable;
        portalOwner_ = ownerName;
        const std::string token = nextToken();
        requestPath_ = portalRequestPath(dbus_bus_get_unique_name(connection_), token);
        // A bus whose names make no object path (a '-' in ours) cannot be asked this way.
        if (!dbus_validate_path(requestPath_.c_str(), nullptr)) return FileDialogResult::Unavailable;
        // Listening before asking, so that an answer that comes at once is not missed.
        if (!addMatch("type='signal',sender='" + std::string(kBusName) + "',interface='" + kBusName +
                      "',member='NameOwnerChanged',arg0='" + kPortalBusName + "'") ||
            !addMatch(responseRule(requestPath_)))
            return FileDialogResult::Unavailable;
        if (portalGone_) return FileDialogResult::Unavailable;

        Message call = requestMessage(request, ownerId, token);
        if (!call) return FileDialogResult::Unavailable;
        DBusPendingCall* pending = nullptr;
        if (!dbus_connection_send_with_reply(connection_, call.get(), &pending, kBusAnswerWait) || pending == nullptr)
            return FileDialogResult::Unavailable;
        const std::int64_t deadline = monotonicMilliseconds() + kBusAnswerWait;
        bool refused = false;
        for (;;) {
            if (pending != nullptr && dbus_pending_call_get_completed(pending)) {
                refused = !takeHandle(pending);
                dbus_pending_call_unref(pending);
                pending = nullptr;
                if (refused) break;
            }
            if (answer() != nullptr || portalGone_) break;
            if (pending != nullptr && monotonicMilliseconds() >= deadline) break;  // the portal does not answer
            if (!dbus_connection_read_write_dispatch(connection_, kChooserPaintWait)) break;  // the bus went
            paintWaitingWindows();
        }
        if (pending != nullptr) {
            dbus_pending_call_cancel(pending);
            dbus_pending_call_unref(pending);
        }
        const Answer* answered = answer();
        if (answered == nullptr) {
            if (!refused) closeRequest();
            return FileDialogResult::Unavailable;
        }
        if (answered->code == kResponseCancelled) return FileDialogResult::Cancelled;
        if (answered->code != kResponseChosen) return FileDialogResult::Unavailable;
        // Local file URIs, decoded as dropped file lists are.
        std::string list;
        for (const std::string& uri : answered->uris)
            if (uri.find_first_of("\r\n") == std::string::npos) list += uri + "\r\n";
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        std::vector<std::string> chosen = XdndTarget::pathsOfUriList(list, host);
        if (request.kind != FileDialogKind::OpenMultiple && chosen.size() > 1) chosen.resize(1);
        if (chosen.empty()) return FileDialogResult::Cancelled;
        addDefaultExtension(request, chosen);
        paths = std::move(chosen);
        return FileDialogResult::Chosen;
    }

private:
    // A call to the bus itself with one text argument (or none), waited for.
    Message callBus(const char* method, const char* argument) {
        Message call(dbus_message_new_method_call(kBusName, kBusPath, kBusName, method));
        if (!call) return {};
        if (argument != nullptr &&
            !dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &argument, DBUS_TYPE_INVALID))
            return {};
        return callAndWait(std::move(call));
    }

    [[nodiscard]] bool addMatch(const std::string& rule) {
        Message call(dbus_message_new_method_call(kBusName, kBusPath, kBusName, "AddMatch"));
        const char* text = rule.c_str();
        return call && dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID) &&
               callAndWait(std::move(call)) != nullptr;
    }

    std::string responseRule(const std::string& path) const {
        return "type='signal',sender='" + portalOwner_ + "',interface='" + kPortalRequest +
               "',member='Response',path='" + path + "'";
    }

    // Sends the call and waits for its answer, painting meanwhile; null when the answer is
    // an error or none came in time.
    Message callAndWait(Message call) {
        DBusPendingCall* pending = nullptr;
        if (!dbus_connection_send_with_reply(connection_, call.get(), &pending, kBusAnswerWait) || pending == nullptr)
            return {};
        const std::int64_t deadline = monotonicMilliseconds() + kBusAnswerWait;
        while (!dbus_pending_call_get_completed(pending)) {
            if (monotonicMilliseconds() >= deadline ||
                !dbus_connection_read_write_dispatch(connection_, kChooserPaintWait)) {
                dbus_pending_call_cancel(pending);
                dbus_pending_call_unref(pending);
                return {};
            }
            paintWaitingWindows();
        }
        Message reply(dbus_pending_call_steal_reply(pending));
        dbus_pending_call_unref(pending);
        if (!reply || dbus_message_get_type(reply.get()) != DBUS_MESSAGE_TYPE_METHOD_RETURN) return {};
        return reply;
    }

    // OpenFile or SaveFile for the request.
    Message requestMessage(const FileDialogRequest& request, unsigned long ownerId, const std::string& token) const {
        const bool save = request.kind == FileDialogKind::Save;
        Message call(dbus_message_new_method_call(kPortalBusName, kPortalObjectPath, kPortalFileChooser,
                                                  save ? "SaveFile" : "OpenFile"));
        if (!call) return {};
        char parent[32] = {};
        if (ownerId != 0) std::snprintf(parent, sizeof parent, "x11:%lx", ownerId);
        const std::string title = !request.title.empty()                      ? busText(request.title)
                                  : save                                      ? kSaveTitle
                                  : request.kind == FileDialogKind::Directory ? kFolderTitle
                                                                              : kOpenTitle;
        const char* parentText = parent;
        const char* titleText = title.c_str();
        DBusMessageIter arguments;
        dbus_message_iter_init_append(call.get(), &arguments);
        if (!dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &parentText) ||
            !dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &titleText))
            return {};
        OptionWriter options(arguments);
        options.text("handle_token", token);
        options.flag("modal", true);
        if (save) {
            // The name field starts empty, as the record's result does.
            options.text("current_name", "");
        } else {
            options.flag("multiple", request.kind == FileDialogKind::OpenMultiple);
            if (request.kind == FileDialogKind::Directory) {
                options.flag("directory", true);
                options.text("accept_label", kFolderAcceptLabel);
            }
        }
        if (request.kind != FileDialogKind::Directory && !request.filters.empty()) {
            options.filters("filters", request.filters);
            if (request.filterIndex < request.filters.size())
                options.filter("current_filter", request.filters[request.filterIndex]);
        }
        if (!request.initialDirectory.empty()) options.pathBytes("current_folder", request.initialDirectory);
        if (!options.finish()) return {};
        return call;
    }

    // The portal's reply to the request: the request's object. False when it refused.
    bool takeHandle(DBusPendingCall* pending) {
        const Message reply(dbus_pending_call_steal_reply(pending));
        const char* handle = nullptr;
        if (!reply || dbus_message_get_type(reply.get()) != DBUS_MESSAGE_TYPE_METHOD_RETURN ||
            !dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID))
            return false;
        handleKnown_ = true;
        if (requestPath_ != handle) {
            // A portal that names its requests otherwise: listen there too.
            handlePath_ = handle;
            if (Message call{dbus_message_new_method_call(kBusName, kBusPath, kBusName, "AddMatch")}) {
                const std::string rule = responseRule(handlePath_);
                const char* text = rule.c_str();
                if (dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID)) {
                    dbus_message_set_no_reply(call.get(), TRUE);
                    dbus_connection_send(connection_, call.get(), nullptr);
                }
            }
        }
        return true;
    }

    // The answer to our request, null while there is none.
    const Answer* answer() const {
        for (const std::string* path : {&requestPath_, &handlePath_})
            if (const auto it = answers_.find(*path); !path->empty() && it != answers_.end()) return &it->second;
        return nullptr;
    }

    // Gives up a request that may still be open, so that no dialog stays behind.
    void closeRequest() {
        if (portalGone_ || !dbus_connection_get_is_connected(connection_)) return;
        const std::string& path = handlePath_.empty() ? requestPath_ : handlePath_;
        Message call(dbus_message_new_method_call(portalOwner_.c_str(), path.c_str(), kPortalRequest, "Close"));
        if (!call) return;
        dbus_message_set_no_reply(call.get(), TRUE);
        dbus_connection_send(connection_, call.get(), nullptr);
        dbus_connection_flush(connection_);
    }

    // What the bus sends while we wait: the portal leaving, the answer.
    static DBusHandlerResult filter(DBusConnection*, DBusMessage* message, void* data) {
        auto& self = *static_cast<PortalConnection*>(data);
        if (dbus_message_is_signal(message, kBusName, "NameOwnerChanged")) {
            const char* name = nullptr;
            const char* before = nullptr;
            const char* after = nullptr;
            if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &before,
                                      DBUS_TYPE_STRING, &after, DBUS_TYPE_INVALID) &&
                std::string_view(name) == kPortalBusName && !self.portalOwner_.empty() &&
                self.portalOwner_ != after)
                self.portalGone_ = true;
        } else if (dbus_message_is_signal(message, kPortalRequest, "Response")) {
            self.takeResponse(message);
        }
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }

    // Response (u code, a{sv} results) from the portal, kept by the request's path.
    void takeResponse(DBusMessage* message) {
        const char* sender = dbus_message_get_sender(message);
        const char* path = dbus_message_get_path(message);
        if (sender == nullptr || path == nullptr || portalOwner_ != sender || answers_.count(path) != 0) return;
        // Until the portal has said where our request is, any of its answers may be ours.
        const bool ours = requestPath_ == path || handlePath_ == path;
        if (!ours && (handleKnown_ || answers_.size() >= kMostEarlyAnswers)) return;
        DBusMessageIter arguments;
        if (!dbus_message_iter_init(message, &arguments) || dbus_message_iter_get_arg_type(&arguments) != DBUS_TYPE_UINT32)
            return;
        dbus_uint32_t code = 0;
        dbus_message_iter_get_basic(&arguments, &code);
        Answer& answer = answers_[path];
        answer.code = code;
        if (!dbus_message_iter_next(&arguments) || dbus_message_iter_get_arg_type(&arguments) != DBUS_TYPE_ARRAY) return;
        DBusMessageIter results;
        for (dbus_message_iter_recurse(&arguments, &results);
             dbus_message_iter_get_arg_type(&results) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&results)) {
            DBusMessageIter pair, variant, list;
            dbus_message_iter_recurse(&results, &pair);
            if (dbus_message_iter_get_arg_type(&pair) != DBUS_TYPE_STRING) continue;
            const char* key = nullptr;
            dbus_message_iter_get_basic(&pair, &key);
            if (std::string_view(key) != "uris" || !dbus_message_iter_next(&pair) ||
                dbus_message_iter_get_arg_type(&pair) != DBUS_TYPE_VARIANT)
                continue;
            dbus_message_iter_recurse(&pair, &variant);
            if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY) continue;
            for (dbus_message_iter_recurse(&variant, &list); dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRING;
                 dbus_message_iter_next(&list)) {
                const char* uri = nullptr;
                dbus_message_iter_get_basic(&list, &uri);
                answer.uris.emplace_back(uri);
            }
        }
    }

    DBusConnection* connection_ = nullptr;
    bool filtering_ = false;
    std::string portalOwner_;   // the portal's unique name
    std::string requestPath_;   // where the portal puts our request
    std::string handlePath_;    // where it said it put it, when that differs
    bool handleKnown_ = false;  // it has said so
    bool portalGone_ = false;
    // The portal's answers by request path: one may come before we know its path.
    std::map<std::string, Answer> answers_;
};

}  // namespace

std::string portalRequestPath(std::string_view uniqueName, std::string_view token) {
    std::string sender(uniqueName.substr(uniqueName.starts_with(':') ? 1 : 0));
    for (char& c : sender)
        if (c == '.') c = '_';
    return kRequestPathPrefix + sender + "/" + std::string(token);
}

FileDialogResult runPortalChooser(const FileDialogRequest& request, std::vector<std::string>& paths,
                                  unsigned long ownerId) {
    const std::optional<std::string> address = sessionBusAddress();
    if (!address) return FileDialogResult::Unavailable;
    PortalConnection bus;
    if (!bus.open(*address) || !bus.portalThere()) return FileDialogResult::Unavailable;
    const std::optional<std::uint32_t> version = bus.fileChooserVersion();
    if (!version || (request.kind == FileDialogKind::Directory && *version < kFirstVersionWithFolders))
        return FileDialogResult::Unavailable;
    return bus.choose(request, paths, ownerId);
}

}  // namespace orbitone::platform::detail
