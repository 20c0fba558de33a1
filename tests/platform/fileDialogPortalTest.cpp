// The portal's file chooser over a session bus of the test's own: a private dbus-daemon and a
// small portal on a thread of the test that answers OpenFile and SaveFile with the Response
// signal of the request, as the desktop's portal does.

#include "platform/fileDialog.h"
#include "testSupport.h"

#include <dbus/dbus.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs the portal code against a real dbus-daemon started for the test, so the messages cross a
// true session bus. A test starts the bus, points DBUS_SESSION_BUS_ADDRESS at it and then puts the
// fake portal on it; that order matters, as each step needs the address or the bus from the one
// before. The portal's thread notes what a call asked, replies with a request path and then sends
// Response on that path. The test thread steers it through atomic switches and reads its notes
// under a mutex.
extern char** environ;

namespace {

// What the fake portal was asked, and how it answers.
struct portalRecord {
    // A string stays empty when the call did not carry that option. currentFolder keeps the bytes
    // as sent, with a closing zero if there is one.
    std::string method, title, token, currentName, currentFolder;
    // The globs of all filters go into one list, so which filter a glob came from is not kept.
    std::vector<std::string> filterNames, globs;
};

// Plays the portal from construction to destruction. The serving thread runs only if the portal's
// name was won, so a test has to check ready() before it counts on an answer.
class fakePortal {
public:
    explicit fakePortal(const std::string& address) {
        DBusError error;
        dbus_error_init(&error);
        // A private connection is this object's own, apart from any that libdbus shares within the
        // process. Only such a connection may be closed by its user, as the destructor does.
        bus = dbus_connection_open_private(address.c_str(), &error);
        // Registering comes first, because the bus accepts no other call from a connection before
        // it. If the name is already taken, the no-queue flag makes the request fail at once
        // instead of waiting in line, and owned stays false.
        if (bus && dbus_bus_register(bus, &error))
            owned = dbus_bus_request_name(bus, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                          &error) == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
        dbus_error_free(&error);
        if (owned)
            serving = std::thread([this] { serve(); });
    }
    // The thread has to be finished before the connection is closed, since it reads and sends on
    // it. Closing also gives up the portal's name on the bus, which is how others learn that the
    // portal is gone.
    ~fakePortal() {
        stop = true;
        if (serving.joinable())
            serving.join();
        if (bus) {
            dbus_connection_close(bus);
            dbus_connection_unref(bus);
        }
    }

    bool ready() const { return owned; }
    // Hands out a copy, so the test can look at it while the thread takes further calls.
    portalRecord asked() {
        std::lock_guard<std::mutex> hold(lock);
        return record;
    }

    // Goes into the Response signal as its code. With 0 the signal also carries the chosen uri;
    // with other codes its results are empty.
    std::atomic<uint32_t> response{0};
    // Percent-encoded, as file URIs are; the tests expect the decoded path back. The serving
    // thread reads it without the lock, so it must not change while a request is running.
    std::string uri = "file:///chosen/%D0%92%D0%B7%D1%80%D1%8B%D0%B2.vlm";
    // Answers with the FileChooser's methods unknown, as a portal without a file chooser does.
    std::atomic<bool> withoutChooser{false};
    // Takes the request and never answers it.
    std::atomic<bool> silent{false};

private:
    void serve() {
        // Waits at most 20 ms for traffic, which bounds how long the destructor waits for stop to
        // be noticed. A lost connection ends the loop as well. All queued messages are handled
        // before the next wait.
        while (!stop && dbus_connection_read_write(bus, 20))
            while (DBusMessage* message = dbus_connection_pop_message(bus)) {
                handle(message);
                dbus_message_unref(message);
            }
    }

    // Gives an empty string when the argument is of another type, because reading it as a string
    // would be wrong. The text belongs to the message, so it is copied, and the iterator stays
    // where it was.
    static std::string stringOf(DBusMessageIter& iter) {
        const char* text = "";
        if (dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_STRING)
            dbus_message_iter_get_basic(&iter, &text);
        return text;
    }

    // Walks the options, a dictionary of names to variants, and skips names it does not know. It
    // writes to record, so the caller has to hold the lock.
    void readOptions(DBusMessageIter& options) {
        for (; dbus_message_iter_get_arg_type(&options) == DBUS_TYPE_DICT_ENTRY;
             dbus_message_iter_next(&options)) {
            DBusMessageIter entry, value;
            dbus_message_iter_recurse(&options, &entry);
            const std::string key = stringOf(entry);
            dbus_message_iter_next(&entry);
            dbus_message_iter_recurse(&entry, &value);
            if (key == "handle_token")
                record.token = stringOf(value);
            else if (key == "current_name")
                record.currentName = stringOf(value);
            else if (key == "current_folder") {
                // The folder travels as an array of bytes, not as a string, because a path need
                // not be valid UTF-8. The length comes from the array, so a closing zero is kept
                // as part of the value.
                DBusMessageIter bytes;
                dbus_message_iter_recurse(&value, &bytes);
                const char* data = nullptr;
                int count = 0;
                dbus_message_iter_get_fixed_array(&bytes, &data, &count);
                record.currentFolder = std::string(data, size_t(count));
            } else if (key == "filters") {
                // Each filter is a struct of a name and an array of globs, and each glob is again
                // a struct. The four iterators stand for these levels, from the list inwards.
                DBusMessageIter list, filter, globs, glob;
                dbus_message_iter_recurse(&value, &list);
                for (; dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT;
                     dbus_message_iter_next(&list)) {
                    dbus_message_iter_recurse(&list, &filter);
                    record.filterNames.push_back(stringOf(filter));
                    dbus_message_iter_next(&filter);
                    dbus_message_iter_recurse(&filter, &globs);
                    for (; dbus_message_iter_get_arg_type(&globs) == DBUS_TYPE_STRUCT;
                         dbus_message_iter_next(&globs)) {
                        dbus_message_iter_recurse(&globs, &glob);
                        // Steps over the number in front of the pattern, which says what kind of
                        // pattern it is.
                        dbus_message_iter_next(&glob);
                        record.globs.push_back(stringOf(glob));
                    }
                }
            }
        }
    }

    void handle(DBusMessage* call) {
        const char* interface = "org.freedesktop.portal.FileChooser";
        // Other messages, such as the bus's own signals, are dropped without a reply.
        const bool open = dbus_message_is_method_call(call, interface, "OpenFile");
        if (!open && !dbus_message_is_method_call(call, interface, "SaveFile"))
            return;
        if (withoutChooser) {
            // The reply is an error, so the caller is refused at once instead of waiting for a
            // timeout. Nothing is recorded for such a call.
            DBusMessage* refusal = dbus_message_new_error(call, DBUS_ERROR_UNKNOWN_METHOD, "no file chooser");
            dbus_connection_send(bus, refusal, nullptr);
            dbus_message_unref(refusal);
            return;
        }
        std::string sender = dbus_message_get_sender(call);
        {
            // The record is complete before any reply goes out, so a test that reads it after the
            // chooser has returned sees the whole request. The lock is released before sending.
            std::lock_guard<std::mutex> hold(lock);
            record = {};
            record.method = open ? "OpenFile" : "SaveFile";
            DBusMessageIter args, options;
            dbus_message_iter_init(call, &args);
            dbus_message_iter_next(&args); // the parent window
            record.title = stringOf(args);
            dbus_message_iter_next(&args);
            dbus_message_iter_recurse(&args, &options);
            readOptions(options);
        }
        // The caller works out the same path from its bus name and token, so both sides must build
        // it alike. A sender ":1.42" with token "t" gives ".../request/1_42/t": the colon is
        // dropped and dots become underscores, as an object path allows neither.
        std::string path = "/org/freedesktop/portal/desktop/request/" + sender.substr(1) + "/" + record.token;
        for (char& c : path)
            if (c == '.')
                c = '_';
        DBusMessage* reply = dbus_message_new_method_return(call);
        const char* handle = path.c_str();
        dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID);
        // Sent before the signal on the same connection, so the caller gets the path first and the
        // answer after it.
        dbus_connection_send(bus, reply, nullptr);
        dbus_message_unref(reply);
        if (silent) {
            // The thread goes back to reading; the flush makes sure the reply has left, so the
            // caller is now waiting for a signal that does not come.
            dbus_connection_flush(bus);
            return;
        }

        DBusMessage* signal =
            dbus_message_new_signal(path.c_str(), "org.freedesktop.portal.Request", "Response");
        DBusMessageIter args, results, entry, variant, uris;
        dbus_message_iter_init_append(signal, &args);
        // Read once, so the code sent and the choice below agree even if the test changes the
        // switch meanwhile.
        dbus_uint32_t code = response;
        dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &code);
        // Opened for every code, because the signal's body always has a number and a dictionary;
        // for a cancelled dialog the dictionary is just empty.
        dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &results);
        if (code == 0) {
            dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
            const char* key = "uris";
            dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
            dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
            dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &uris);
            const char* address = uri.c_str();
            dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &address);
            // Containers have to be closed from the innermost outwards, each against the iterator
            // it was opened from.
            dbus_message_iter_close_container(&variant, &uris);
            dbus_message_iter_close_container(&entry, &variant);
            dbus_message_iter_close_container(&results, &entry);
        }
        dbus_message_iter_close_container(&args, &results);
        dbus_connection_send(bus, signal, nullptr);
        dbus_connection_flush(bus);
        dbus_message_unref(signal);
    }

    DBusConnection* bus = nullptr;
    bool owned = false;
    std::atomic<bool> stop{false};
    std::thread serving;
    std::mutex lock;
    portalRecord record;
};

// A session bus of the test's own, gone with the object.
class privateBus {
public:
    // On any failure address stays empty, and the tests take that as the sign to skip.
    explicit privateBus(const std::string& folder) {
        if (access("/usr/bin/dbus-daemon", X_OK) != 0)
            return;
        // The daemon prints its address into this pipe. It inherits the write end under the same
        // number, which is why that number can be passed in its arguments.
        int ends[2];
        if (pipe(ends) != 0)
            return;
        // Without forking, the process started here stays the daemon itself, so the pid kept is
        // the one to stop later.
        std::string program = "/usr/bin/dbus-daemon", session = "--session", nofork = "--nofork",
                    print = "--print-address=" + std::to_string(ends[1]),
                    listen = "--address=unix:path=" + folder + "/bus";
        char* argv[] = {program.data(), session.data(), nofork.data(), print.data(), listen.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        // After a failed start the pid is not to be relied on. Zero keeps the read below and the
        // destructor away from it.
        if (posix_spawn(&daemon, program.c_str(), &actions, nullptr, argv, environ) != 0)
            daemon = 0;
        posix_spawn_file_actions_destroy(&actions);
        // Has to happen before the read: with the write end still open here, a daemon that died
        // without printing would leave the read waiting for ever.
        close(ends[1]);
        char buffer[512];
        // Blocks until the daemon has printed its address, so no delay or retry is needed before
        // connecting.
        ssize_t got = daemon ? read(ends[0], buffer, sizeof buffer - 1) : 0;
        close(ends[0]);
        if (got > 0) {
            address.assign(buffer, size_t(got));
            while (!address.empty() && address.back() == '\n')
                address.pop_back();
        }
    }
    // Waiting after the signal collects the process, so no zombie is left behind and the bus is
    // gone when the object is.
    ~privateBus() {
        if (daemon > 0) {
            kill(daemon, SIGTERM);
            waitpid(daemon, nullptr, 0);
        }
    }

    pid_t daemon = 0;
    std::string address;
};

class portalTest : public engineTest {
protected:
    // One request serves both opening and saving. The title, name and folder hold Cyrillic
    // letters, so the tests also show that these arrive unchanged.
    fileRequest request{
        "Открыть проект", "/home/someone/Звуки", "Новый звук.vlm", {{"Проекты Velmo", {"vlm"}}}};
};

TEST_F(portalTest, theChooserAnswersThroughTheRequestsResponse) {
    privateBus bus(folder.string());
    if (bus.address.empty())
        GTEST_SKIP() << "no dbus-daemon to run a bus of the test's own (setup.sh installs dbus)";
    scopedVariable session("DBUS_SESSION_BUS_ADDRESS", bus.address);
    // An empty outer optional means that no portal could take the request, so another dialog may
    // be tried.
    EXPECT_FALSE(chooseWithPortal(fileDialogMode::open, request, {})) << "no portal on the bus yet";

    fakePortal portal(bus.address);
    ASSERT_TRUE(portal.ready());
    // The answer has three layers: whether a portal took the request, then whether it ended
    // without an error, then the path, which is empty if the user cancelled.
    auto chosen = chooseWithPortal(fileDialogMode::save, request, {});
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(*chosen);
    EXPECT_EQ(**chosen, std::optional<std::string>("/chosen/Взрыв.vlm"));
    const portalRecord asked = portal.asked();
    EXPECT_EQ(asked.method, "SaveFile");
    EXPECT_EQ(asked.title, "Открыть проект");
    EXPECT_EQ(asked.currentName, "Новый звук.vlm");
    // The folder is sent with its closing zero counted in, so the expected value needs one too.
    EXPECT_EQ(asked.currentFolder, std::string("/home/someone/Звуки") + '\0');
    EXPECT_EQ(asked.filterNames, std::vector<std::string>{"Проекты Velmo"});
    // The single extension "vlm" becomes two globs, in lower and upper case.
    EXPECT_EQ(asked.globs, (std::vector<std::string>{"*.vlm", "*.VLM"}));

    // Cancelled, and ended some other way.
    portal.response = 1;
    chosen = chooseWithPortal(fileDialogMode::open, request, {});
    // Cancelling is not an error: the first two layers are set and only the path is missing.
    ASSERT_TRUE(chosen && *chosen);
    EXPECT_EQ(**chosen, std::optional<std::string>());
    EXPECT_EQ(portal.asked().method, "OpenFile");
    portal.response = 2;
    chosen = chooseWithPortal(fileDialogMode::open, request, {});
    ASSERT_TRUE(chosen);
    // Any code other than chosen or cancelled is an error, and its number ends up in the message.
    ASSERT_FALSE(*chosen);
    EXPECT_EQ(chosen->error().message, "Диалог выбора файла xdg-desktop-portal завершился с ошибкой 2");

    // A portal without a file chooser is passed over.
    portal.withoutChooser = true;
    EXPECT_FALSE(chooseWithPortal(fileDialogMode::open, request, {}));
}

TEST_F(portalTest, aPortalThatGoesAwayWithTheDialogOpenEndsTheWait) {
    privateBus bus(folder.string());
    if (bus.address.empty())
        GTEST_SKIP() << "no dbus-daemon to run a bus of the test's own (setup.sh installs dbus)";
    scopedVariable session("DBUS_SESSION_BUS_ADDRESS", bus.address);
    // Held by pointer so that the callback below can destroy it in the middle of the call.
    auto portal = std::make_unique<fakePortal>(bus.address);
    ASSERT_TRUE(portal->ready());
    // With no Response on its way, only the loss of the portal can end the wait.
    portal->silent = true;
    // The portal ends while the chooser waits for its answer.
    auto chosen = chooseWithPortal(fileDialogMode::open, request, [&] { portal.reset(); });
    ASSERT_TRUE(chosen);
    // This is an error, not the empty outer optional of a missing portal, because the request had
    // already been taken.
    ASSERT_FALSE(*chosen);
    EXPECT_EQ(chosen->error().message, "Диалог выбора файла xdg-desktop-portal прервался");
}

TEST_F(portalTest, theChainAsksThePortalFirst) {
    privateBus bus(folder.string());
    if (bus.address.empty())
        GTEST_SKIP() << "no dbus-daemon to run a bus of the test's own (setup.sh installs dbus)";
    scopedVariable session("DBUS_SESSION_BUS_ADDRESS", bus.address);
    fakePortal portal(bus.address);
    ASSERT_TRUE(portal.ready());
    scriptedFileDialog fallback;
    // The fallback stands for the dialog used when the portal gives no answer. It notes the
    // requests it gets, so an empty list at the end shows that it was not asked.
    auto dialogs = createDesktopFileDialog(fallback, {});
    // The chain has settled who answers, so the outer layer of chooseWithPortal is gone and one
    // dereference less reaches the path.
    fileChoice chosen = dialogs->chooseFileToOpen(request);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, std::optional<std::string>("/chosen/Взрыв.vlm"));
    EXPECT_TRUE(fallback.requests.empty());
}

} // namespace
