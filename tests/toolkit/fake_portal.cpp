// A desktop portal of the tests' own: it owns org.freedesktop.portal.Desktop on the bus
// the environment names (DBUS_STARTER_ADDRESS when the bus started it, else
// DBUS_SESSION_BUS_ADDRESS), offers the FileChooser interface, notes each OpenFile or
// SaveFile call and answers as a script file says.
//
//   fake_portal <record> <script> [--version N] [--no-file-chooser] [--other-handle]
//               [--pid-file PATH]
//
// <record> is rewritten for every call (written beside and renamed into place):
//   method OpenFile|SaveFile
//   sender :1.5
//   parent x11:1e00003
//   title Pick samples
//   option <key>=<value>     one line per option, sorted by key; values as below
// Values: "text", true/false, numbers, b"bytes" (a zero byte as \0), [a, b] for arrays,
// (a, b) for structures.
//
// <script> is read at each call: its first line says how to answer, the lines after it
// are the chosen URIs.
//   chosen   the request's handle, then Response 0 with the URIs
//   early    Response 0 with the URIs before the handle
//   early-broadcast   the same, sent to whoever listens on the request's path rather
//            than to the caller: only a caller that listens there before asking gets it
//   cancel   the handle, then Response 1
//   fail     the handle, then Response 2
//   error    an error instead of a handle
//   never    the handle and no Response at all
// --other-handle answers with a handle that is not the one the token names, and sends
// the Response there. --no-file-chooser: the object has no FileChooser interface.
//
// It says "ready" on stdout once it owns the name, and ends when the bus goes or on
// SIGTERM.
#include <dbus/dbus.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kFileChooser[] = "org.freedesktop.portal.FileChooser";
constexpr char kRequest[] = "org.freedesktop.portal.Request";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
constexpr int kReadWait = 100;  // milliseconds

volatile sig_atomic_t stopping = 0;

struct Settings {
    std::string record;
    std::string script;
    unsigned version = 4;
    bool fileChooser = true;
    bool otherHandle = false;
};

// One value as text (see above).
std::string show(DBusMessageIter& it) {
    const int type = dbus_message_iter_get_arg_type(&it);
    switch (type) {
        case DBUS_TYPE_STRING:
        case DBUS_TYPE_OBJECT_PATH: {
            const char* text = nullptr;
            dbus_message_iter_get_basic(&it, &text);
            return std::string("\"") + text + "\"";
        }
        case DBUS_TYPE_BOOLEAN: {
            dbus_bool_t b = FALSE;
            dbus_message_iter_get_basic(&it, &b);
            return b ? "true" : "false";
        }
        case DBUS_TYPE_UINT32: {
            dbus_uint32_t u = 0;
            dbus_message_iter_get_basic(&it, &u);
            return std::to_string(u);
        }
        case DBUS_TYPE_INT32: {
            dbus_int32_t i = 0;
            dbus_message_iter_get_basic(&it, &i);
            return std::to_string(i);
        }
        case DBUS_TYPE_VARIANT: {
            DBusMessageIter inner;
            dbus_message_iter_recurse(&it, &inner);
            return show(inner);
        }
        case DBUS_TYPE_ARRAY: {
            DBusMessageIter inner;
            dbus_message_iter_recurse(&it, &inner);
            if (dbus_message_iter_get_element_type(&it) == DBUS_TYPE_BYTE) {
                const unsigned char* bytes = nullptr;
                int count = 0;
                dbus_message_iter_get_fixed_array(&inner, &bytes, &count);
                std::string text = "b\"";
                for (int i = 0; i < count; ++i)
                    if (bytes[i] == 0)
                        text += "\\0";
                    else
                        text.push_back(char(bytes[i]));
                return text + "\"";
            }
            std::string text = "[";
            for (bool first = true; dbus_message_iter_get_arg_type(&inner) != DBUS_TYPE_INVALID;
                 dbus_message_iter_next(&inner), first = false)
                text += (first ? "" : ", ") + show(inner);
            return text + "]";
        }
        case DBUS_TYPE_STRUCT:
        case DBUS_TYPE_DICT_ENTRY: {
            DBusMessageIter inner;
            dbus_message_iter_recurse(&it, &inner);
            std::string text = "(";
            for (bool first = true; dbus_message_iter_get_arg_type(&inner) != DBUS_TYPE_INVALID;
                 dbus_message_iter_next(&inner), first = false)
                text += (first ? "" : ", ") + show(inner);
            return text + ")";
        }
        default: return "?" + std::to_string(type);
    }
}

void reply(DBusConnection* bus, DBusMessage* message) {
    dbus_connection_send(bus, message, nullptr);
    dbus_connection_flush(bus);
    dbus_message_unref(message);
}

void replyError(DBusConnection* bus, DBusMessage* call, const char* name) {
    reply(bus, dbus_message_new_error(call, name, "not offered"));
}

void getProperty(DBusConnection* bus, DBusMessage* call, const Settings& settings) {
    const char* interface = nullptr;
    const char* property = nullptr;
    if (!settings.fileChooser ||
        !dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                               DBUS_TYPE_INVALID) ||
        std::strcmp(interface, kFileChooser) != 0 || std::strcmp(property, "version") != 0) {
        replyError(bus, call, DBUS_ERROR_UNKNOWN_PROPERTY);
        return;
    }
    DBusMessage* answer = dbus_message_new_method_return(call);
    DBusMessageIter it, variant;
    dbus_message_iter_init_append(answer, &it);
    dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "u", &variant);
    const dbus_uint32_t version = settings.version;
    dbus_message_iter_append_basic(&variant, DBUS_TYPE_UINT32, &version);
    dbus_message_iter_close_container(&it, &variant);
    reply(bus, answer);
}

// `destination` null: to every connection that listens for it.
void sendResponse(DBusConnection* bus, const std::string& path, const char* destination, dbus_uint32_t code,
                  const std::vector<std::string>& uris) {
    DBusMessage* signal = dbus_message_new_signal(path.c_str(), kRequest, "Response");
    if (destination != nullptr) dbus_message_set_destination(signal, destination);
    DBusMessageIter it, results, entry, variant, list;
    dbus_message_iter_init_append(signal, &it);
    dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &code);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &results);
    if (code == 0) {
        dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        const char* key = "uris";
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
        dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &list);
        for (const std::string& uri : uris) {
            const char* text = uri.c_str();
            dbus_message_iter_append_basic(&list, DBUS_TYPE_STRING, &text);
        }
        dbus_message_iter_close_container(&variant, &list);
        dbus_message_iter_close_container(&entry, &variant);
        dbus_message_iter_close_container(&results, &entry);
    }
    dbus_message_iter_close_container(&it, &results);
    reply(bus, signal);
}

void choose(DBusConnection* bus, DBusMessage* call, const Settings& settings) {
    static int requests = 0;
    ++requests;
    const char* sender = dbus_message_get_sender(call);
    // The call as it came.
    std::ostringstream record;
    record << "method " << dbus_message_get_member(call) << "\n" << "sender " << sender << "\n";
    DBusMessageIter it;
    std::map<std::string, std::string> options;
    std::string token;
    if (dbus_message_iter_init(call, &it)) {
        const char* parent = nullptr;
        const char* title = nullptr;
        if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING) dbus_message_iter_get_basic(&it, &parent);
        dbus_message_iter_next(&it);
        if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING) dbus_message_iter_get_basic(&it, &title);
        dbus_message_iter_next(&it);
        record << "parent " << (parent ? parent : "?") << "\n" << "title " << (title ? title : "?") << "\n";
        if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_ARRAY) {
            DBusMessageIter dict;
            for (dbus_message_iter_recurse(&it, &dict); dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
                 dbus_message_iter_next(&dict)) {
                DBusMessageIter pair;
                dbus_message_iter_recurse(&dict, &pair);
                const char* key = nullptr;
                dbus_message_iter_get_basic(&pair, &key);
                dbus_message_iter_next(&pair);
                options[key] = show(pair);
                if (std::strcmp(key, "handle_token") == 0) {
                    DBusMessageIter variant;
                    dbus_message_iter_recurse(&pair, &variant);
                    const char* text = nullptr;
                    if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_STRING) {
                        dbus_message_iter_get_basic(&variant, &text);
                        token = text;
                    }
                }
            }
        }
    }
    for (const auto& [key, value] : options) record << "option " << key << "=" << value << "\n";
    const std::string partial = settings.record + ".part";
    std::ofstream(partial) << record.str();
    std::rename(partial.c_str(), settings.record.c_str());

    std::ifstream script(settings.script);
    std::string mode;
    std::getline(script, mode);
    std::vector<std::string> uris;
    for (std::string line; std::getline(script, line);)
        if (!line.empty()) uris.push_back(line);
    if (mode == "error") {
        replyError(bus, call, DBUS_ERROR_FAILED);
        return;
    }
    // Where the portal keeps the request: derived from the sender and the token.
    std::string path;
    if (settings.otherHandle || token.empty()) {
        path = std::string(kPortalPath) + "/request/other/r" + std::to_string(requests);
    } else {
        std::string name = sender + 1;
        for (char& c : name)
            if (c == '.') c = '_';
        path = std::string(kPortalPath) + "/request/" + name + "/" + token;
    }
    if (mode == "early") sendResponse(bus, path, sender, 0, uris);
    if (mode == "early-broadcast") sendResponse(bus, path, nullptr, 0, uris);
    DBusMessage* answer = dbus_message_new_method_return(call);
    const char* handle = path.c_str();
    dbus_message_append_args(answer, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID);
    reply(bus, answer);
    if (mode == "chosen") sendResponse(bus, path, sender, 0, uris);
    if (mode == "cancel") sendResponse(bus, path, sender, 1, {});
    if (mode == "fail") sendResponse(bus, path, sender, 2, {});
}

void handle(DBusConnection* bus, DBusMessage* message, const Settings& settings) {
    if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL) return;
    if (dbus_message_is_method_call(message, kProperties, "Get")) {
        getProperty(bus, message, settings);
    } else if (settings.fileChooser && (dbus_message_is_method_call(message, kFileChooser, "OpenFile") ||
                                        dbus_message_is_method_call(message, kFileChooser, "SaveFile"))) {
        choose(bus, message, settings);
    } else if (dbus_message_is_method_call(message, kRequest, "Close")) {
        if (!dbus_message_get_no_reply(message)) reply(bus, dbus_message_new_method_return(message));
    } else if (!dbus_message_get_no_reply(message)) {
        replyError(bus, message, DBUS_ERROR_UNKNOWN_METHOD);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: fake_portal <record> <script> [--version N] [--no-file-chooser] [--other-handle] "
                   "[--pid-file PATH]\n",
                   stderr);
        return 2;
    }
    Settings settings{argv[1], argv[2]};
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--version" && i + 1 < argc) settings.version = unsigned(std::atoi(argv[++i]));
        else if (a == "--no-file-chooser") settings.fileChooser = false;
        else if (a == "--other-handle") settings.otherHandle = true;
        else if (a == "--pid-file" && i + 1 < argc) std::ofstream(argv[++i]) << getpid() << "\n";
    }
    struct sigaction stop {};
    stop.sa_handler = [](int) { stopping = 1; };
    sigaction(SIGTERM, &stop, nullptr);

    const char* address = std::getenv("DBUS_STARTER_ADDRESS");
    if (address == nullptr) address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr) return 1;
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_connection_open_private(address, &error);
    if (bus == nullptr || !dbus_bus_register(bus, &error)) {
        std::fprintf(stderr, "fake_portal: %s\n", error.message ? error.message : "no bus");
        return 1;
    }
    if (dbus_bus_request_name(bus, kPortalName, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
        DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        std::fprintf(stderr, "fake_portal: the name is taken\n");
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    while (!stopping && dbus_connection_read_write(bus, kReadWait)) {
        while (DBusMessage* message = dbus_connection_pop_message(bus)) {
            handle(bus, message, settings);
            dbus_message_unref(message);
        }
    }
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return 0;
}
