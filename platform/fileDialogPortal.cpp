// The desktop portal's file chooser over the session bus: OpenFile or SaveFile asked of
// org.freedesktop.portal.Desktop, then the Response signal of the request it made awaited, the
// window painted meanwhile.

#include "platform/fileDialog.h"

#include "base/texts.h"
#include "base/userFolders.h"

#include <atomic>
#include <cstdlib>
#include <dbus/dbus.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* portalName = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* chooserInterface = "org.freedesktop.portal.FileChooser";
constexpr const char* requestInterface = "org.freedesktop.portal.Request";

// A private connection of its own, closed when it goes: nothing of it is shared with anyone.
struct busConnection {
    // Null means there is no usable bus. Each failure in the constructor ends that way, so callers
    // need to test only this pointer.
    DBusConnection* bus = nullptr;
    busConnection() {
        // The bus the environment names, else the one at its usual place: never one that the
        // library would start for us (its autolaunch runs a bus of its own beside the desktop).
        const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        // An unset variable and an empty one are treated alike: both lead to the socket lookup
        // below.
        std::string address = named ? named : "";
        if (address.empty()) {
            const std::string runtime = privateRuntimeFolder();
            struct stat info;
            // Only an existing socket is accepted. With a runtime folder of "/run/user/1000" the
            // address becomes "unix:path=/run/user/1000/bus".
            if (runtime.empty() || stat((runtime + "/bus").c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
                return;
            address = "unix:path=" + runtime + "/bus";
        }
        DBusError error;
        dbus_error_init(&error);
        bus = dbus_connection_open_private(address.c_str(), &error);
        // Opening an address does not by itself introduce the connection to the bus. Registering
        // does, and it gives the connection the unique name from which chooseWithPortal builds the
        // request's path.
        if (bus && !dbus_bus_register(bus, &error)) {
            dbus_connection_close(bus);
            dbus_connection_unref(bus);
            bus = nullptr;
        }
        // One release serves both calls above; freeing an error that was never set does nothing.
        dbus_error_free(&error);
        // With this off, losing the bus makes dbus_connection_read_write return false instead of
        // ending the process, and chooseWithPortal can report the failure.
        if (bus)
            dbus_connection_set_exit_on_disconnect(bus, false);
    }
    ~busConnection() {
        // libdbus wants a private connection closed before its last reference is dropped, so the
        // order of these two calls matters.
        if (bus) {
            dbus_connection_close(bus);
            dbus_connection_unref(bus);
        }
    }
    // A copy would close and release the same connection a second time.
    busConnection(const busConnection&) = delete;
    busConnection& operator=(const busConnection&) = delete;
};

// Owns one reference to a message and drops it on every way out of a scope. Null is allowed, so
// the result of a libdbus call can be wrapped first and tested afterwards.
struct heldMessage {
    DBusMessage* message = nullptr;
    explicit heldMessage(DBusMessage* m) : message(m) {}
    ~heldMessage() {
        if (message)
            dbus_message_unref(message);
    }
    heldMessage(const heldMessage&) = delete;
    heldMessage& operator=(const heldMessage&) = delete;
};

// Calls a method of the bus itself taking one name and answering a boolean.
bool busAnswersYes(DBusConnection* bus, const char* method, const char* name) {
    heldMessage call(dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", method));
    if (!call.message || !dbus_message_append_args(call.message, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
        return false;
    // The error's text is not needed, since a failed call shows as a null reply. The wait is at
    // most 2000 milliseconds, and the window is not painted during it.
    DBusError error;
    dbus_error_init(&error);
    heldMessage reply(dbus_connection_send_with_reply_and_block(bus, call.message, 2000, &error));
    dbus_error_free(&error);
    dbus_bool_t answer = false;
    // An error, a timeout and a reply of another type all count as no.
    return reply.message &&
           dbus_message_get_args(reply.message, nullptr, DBUS_TYPE_BOOLEAN, &answer, DBUS_TYPE_INVALID) &&
           answer;
}

// Whether the name can be started on the bus when a call comes for it.
bool activatable(DBusConnection* bus, const char* name) {
    // A portal may not be running until somebody first calls it, so a name without an owner can
    // still be usable. This asks the bus for the names it knows how to start.
    heldMessage call(dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "ListActivatableNames"));
    if (!call.message)
        return false;
    DBusError error;
    dbus_error_init(&error);
    heldMessage reply(dbus_connection_send_with_reply_and_block(bus, call.message, 2000, &error));
    dbus_error_free(&error);
    char** names = nullptr;
    int count = 0;
    if (!reply.message || !dbus_message_get_args(reply.message, nullptr, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING,
                                                 &names, &count, DBUS_TYPE_INVALID))
        return false;
    bool found = false;
    for (int i = 0; i < count && !found; ++i)
        found = std::string(names[i]) == name;
    // String arrays are handed out as copies the caller must free, unlike single strings and
    // object paths, which stay inside the message.
    dbus_free_string_array(names);
    return found;
}

// libdbus takes the address of the pointer, not the pointer itself, and copies the text into the
// message, so a temporary string may be passed.
void appendString(DBusMessageIter& iter, const std::string& text) {
    const char* value = text.c_str();
    dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &value);
}

// One "name": variant entry of the options.
template <class fill>
void appendOption(DBusMessageIter& options, const char* name, const char* signature, fill f) {
    // The callback must write exactly one value of the type that the signature names. Containers
    // close in the reverse order of opening, and the outer iterator must not be appended to while
    // an inner one is open.
    DBusMessageIter entry, variant;
    dbus_message_iter_open_container(&options, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &name);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
    f(variant);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&options, &entry);
}

// A filter as the portal takes it: (name, [(0, glob), ...]).
void appendFilter(DBusMessageIter& iter, const fileFilter& filter) {
    DBusMessageIter entry, globs;
    dbus_message_iter_open_container(&iter, DBUS_TYPE_STRUCT, nullptr, &entry);
    appendString(entry, filter.name);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_ARRAY, "(us)", &globs);
    for (const std::string& extension : filter.extensions) {
        // Globs tell upper from lower case, so each extension goes in twice: "vlm" gives "*.vlm"
        // and "*.VLM". Only a to z are changed, which leaves the bytes of other UTF-8 characters
        // whole.
        std::string upper = extension;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z')
                c = char(c - 32);
        for (const std::string& spelling : {extension, upper}) {
            DBusMessageIter glob;
            dbus_message_iter_open_container(&globs, DBUS_TYPE_STRUCT, nullptr, &glob);
            // Zero marks a glob pattern; the portal uses 1 for a MIME type.
            dbus_uint32_t kind = 0;
            dbus_message_iter_append_basic(&glob, DBUS_TYPE_UINT32, &kind);
            appendString(glob, "*." + spelling);
            dbus_message_iter_close_container(&globs, &glob);
        }
    }
    dbus_message_iter_close_container(&entry, &globs);
    dbus_message_iter_close_container(&iter, &entry);
}

void appendBytes(DBusMessageIter& iter, const std::string& text) {
    // The folder as a NUL-terminated byte string, as the portal wants paths.
    DBusMessageIter bytes;
    dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "y", &bytes);
    const char* data = text.c_str();
    // The extra byte is the NUL that c_str() guarantees: "/tmp" is sent as 5 bytes.
    dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data, int(text.size() + 1));
    dbus_message_iter_close_container(&iter, &bytes);
}

// Builds the call without sending it. The caller owns the message returned, or gets null when none
// could be made. The arguments go by position: parent window, title, then a dictionary of options.
DBusMessage* chooserCall(fileDialogMode mode, const fileRequest& request, const std::string& token) {
    DBusMessage* call = dbus_message_new_method_call(portalName, portalPath, chooserInterface,
                                                     mode == fileDialogMode::save ? "SaveFile" : "OpenFile");
    if (!call)
        return nullptr;
    DBusMessageIter args, options;
    dbus_message_iter_init_append(call, &args);
    appendString(args, "");
    appendString(args, request.title);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &options);
    // The portal ends the request's path with this token, so it must be the same one
    // chooseWithPortal put in the path it listens to.
    appendOption(options, "handle_token", "s", [&](DBusMessageIter& v) { appendString(v, token); });
    appendOption(options, "modal", "b", [](DBusMessageIter& v) {
        dbus_bool_t yes = true;
        dbus_message_iter_append_basic(&v, DBUS_TYPE_BOOLEAN, &yes);
    });
    if (!request.filters.empty())
        appendOption(options, "filters", "a(sa(us))", [&](DBusMessageIter& v) {
            DBusMessageIter list;
            dbus_message_iter_open_container(&v, DBUS_TYPE_ARRAY, "(sa(us))", &list);
            for (const fileFilter& filter : request.filters)
                appendFilter(list, filter);
            dbus_message_iter_close_container(&v, &list);
        });
    if (!request.folder.empty())
        appendOption(options, "current_folder", "ay",
                     [&](DBusMessageIter& v) { appendBytes(v, request.folder); });
    // Only SaveFile knows this option.
    if (mode == fileDialogMode::save)
        appendOption(options, "current_name", "s",
                     [&](DBusMessageIter& v) { appendString(v, request.suggestedName); });
    dbus_message_iter_close_container(&args, &options);
    return call;
}

// Without an error argument dbus_bus_add_match does not wait for the bus to answer. The rule is
// still sent ahead of any later call on this connection, so it is in force before the portal hears
// of the request.
void listenTo(DBusConnection* bus, const std::string& requestPath) {
    const std::string rule = "type='signal',interface='" + std::string(requestInterface) +
                             "',member='Response',path='" + requestPath + "'";
    dbus_bus_add_match(bus, rule.c_str(), nullptr);
}

// The first address of the Response's "uris", made a path; nothing when there is none.
std::optional<std::string> firstChosenPath(DBusMessageIter& results) {
    // Entries may come in any order. Past the last one the type is no longer a dictionary entry,
    // which ends the loop.
    for (; dbus_message_iter_get_arg_type(&results) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&results)) {
        DBusMessageIter entry, variant, uris;
        dbus_message_iter_recurse(&results, &entry);
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        if (std::string(key) != "uris" || !dbus_message_iter_next(&entry))
            continue;
        dbus_message_iter_recurse(&entry, &variant);
        if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY)
            return std::nullopt;
        dbus_message_iter_recurse(&variant, &uris);
        // An empty list has no string to read and gives nothing, which the caller passes on as it
        // does a cancel.
        if (dbus_message_iter_get_arg_type(&uris) != DBUS_TYPE_STRING)
            return std::nullopt;
        const char* uri = nullptr;
        dbus_message_iter_get_basic(&uris, &uri);
        return pathOfFileUri(uri);
    }
    return std::nullopt;
}

} // namespace

std::optional<fileChoice> chooseWithPortal(fileDialogMode mode, const fileRequest& request,
                                           const dialogWaiting& waiting) {
    // Declared first so that it is closed last, after the messages below are released. Returning
    // nullopt sends the chain on to the next dialog, while any fileChoice, a cancel or a failure
    // included, is final.
    busConnection connection;
    DBusConnection* bus = connection.bus;
    if (!bus || (!busAnswersYes(bus, "NameHasOwner", portalName) && !activatable(bus, portalName)))
        return std::nullopt;

    // The request's path is known before the call, so that its answer cannot come unheard.
    static std::atomic<unsigned> requests{0};
    // The process id and a counter keep tokens apart between processes and between calls, for
    // example "velmo4711_1" and then "velmo4711_2".
    const std::string token = "velmo" + std::to_string(getpid()) + "_" + std::to_string(++requests);
    // Object paths allow only letters, digits and underscores between slashes, so ":1.42" becomes
    // "1_42" and the path ends in "/request/1_42/velmo4711_1".
    std::string sender = dbus_bus_get_unique_name(bus);
    if (!sender.empty() && sender[0] == ':')
        sender.erase(0, 1);
    for (char& c : sender)
        if (c == '.')
            c = '_';
    std::string requestPath = std::string(portalPath) + "/request/" + sender + "/" + token;
    listenTo(bus, requestPath);

    heldMessage call(chooserCall(mode, request, token));
    if (!call.message)
        return std::nullopt;
    // The reply only names the request; the user's choice comes later as a signal. The 30 seconds
    // therefore limit the portal's start, not the time the user takes.
    DBusError error;
    dbus_error_init(&error);
    // A portal without a file chooser, or one that does not start, is no dialog: the next one is.
    heldMessage reply(dbus_connection_send_with_reply_and_block(bus, call.message, 30000, &error));
    // Read before the error is freed, because freeing resets it.
    const bool refused = dbus_error_is_set(&error);
    dbus_error_free(&error);
    // Will point into the reply, so it is good only while that message is held.
    const char* handle = nullptr;
    if (refused || !reply.message ||
        !dbus_message_get_args(reply.message, nullptr, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID))
        return std::nullopt;
    // An older portal makes a path of its own.
    if (requestPath != handle) {
        requestPath = handle;
        listenTo(bus, requestPath);
    }

    // A portal that goes away never answers: it is asked after now and then whether it is there.
    for (unsigned turn = 1; dbus_connection_read_write(bus, 20); ++turn) {
        // Fifty turns of up to 20 milliseconds make about a second between checks when the bus is
        // quiet.
        if (turn % 50 == 0 && !busAnswersYes(bus, "NameHasOwner", portalName))
            break;
        // Empties the queue on each turn. A Response that arrived while an earlier call was
        // blocking waits here too.
        while (DBusMessage* next = dbus_connection_pop_message(bus)) {
            // Releases the message on each continue and return below.
            heldMessage message(next);
            // The bus sends signals of its own on this connection, and a message may have no path,
            // so the path is tested for null before it is compared.
            if (!dbus_message_is_signal(next, requestInterface, "Response") || !dbus_message_get_path(next) ||
                requestPath != dbus_message_get_path(next))
                continue;
            DBusMessageIter args;
            dbus_uint32_t response = 2;
            if (!dbus_message_iter_init(next, &args) ||
                dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_UINT32)
                return fileChoice(failure{formatText(textId::fileDialogFailed, {"xdg-desktop-portal", "2"})});
            dbus_message_iter_get_basic(&args, &response);
            // The portal answers 0 for a choice, 1 for a cancel and 2 for any other ending. A
            // cancel is a fileChoice holding no path, so no further dialog opens.
            if (response == 1)
                return fileChoice(std::optional<std::string>());
            if (response != 0)
                return fileChoice(failure{
                    formatText(textId::fileDialogFailed, {"xdg-desktop-portal", std::to_string(response)})});
            DBusMessageIter results;
            if (!dbus_message_iter_next(&args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_ARRAY)
                return fileChoice(std::optional<std::string>());
            dbus_message_iter_recurse(&args, &results);
            return fileChoice(firstChosenPath(results));
        }
        // The callback may be empty, and calling an empty std::function throws.
        if (waiting)
            waiting();
    }
    // The bus or the portal went away with the dialog open.
    return fileChoice(failure{formatText(textId::fileDialogStopped, {"xdg-desktop-portal"})});
}
