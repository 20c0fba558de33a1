// One running program per user and display: the first start takes the name, a later one finds it
// there and asks it to come forward; the running program's window comes to the front then. Another
// user's process holding the name neither stops a start nor calls the program forward.

#include "shell/singleInstance.h"
#include "base/userFolders.h"

#include "../editor/editorTestSupport.h"
#include "laterStart.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace editorTesting;

namespace {

using strings = std::vector<std::string>;

// A name no other test run uses.
std::string freshName() {
    static int serial = 0;
    return "velmoTest-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
}

// What the first start heard while a later one started.
struct laterStart {
    bool foundTheFirst = false;
    bool listens = false; // whether the later start took any request itself
    singleInstance::request heard;
};

// A later start on a thread of its own, while the first hears the calls as the program's timer
// does: the later start waits for the first to take its request.
laterStart startLater(singleInstance& first, const std::string& name, const std::string& folder = {},
                      const std::string& file = {}) {
    laterStart outcome;
    std::atomic<bool> done{false};
    std::thread later([&] {
        singleInstance start(name, folder, file);
        outcome.foundTheFirst = start.anotherIsRunning();
        outcome.listens = start.takeRequests().front;
        done = true;
    });
    auto take = [&] {
        singleInstance::request r = first.takeRequests();
        outcome.heard.front = outcome.heard.front || r.front;
        outcome.heard.files.insert(outcome.heard.files.end(), r.files.begin(), r.files.end());
    };
    while (!done) {
        take();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    later.join();
    take();
    return outcome;
}

TEST(singleInstance, theFirstStartOwnsTheNameAndHearsEachLaterStartOnce) {
    const std::string name = freshName();
    singleInstance first(name);
    EXPECT_FALSE(first.anotherIsRunning());
    EXPECT_FALSE(first.takeRequests().front);
    for (int start = 2; start <= 4; ++start) {
        laterStart later = startLater(first, name);
        EXPECT_TRUE(later.foundTheFirst) << "start " << start;
        EXPECT_FALSE(later.listens) << "a later start listens for nobody";
        EXPECT_TRUE(later.heard.front) << "start " << start;
        EXPECT_FALSE(first.takeRequests().front) << "start " << start;
    }
}

// A first start that does not take the request in time (it hangs) leaves the later start to run
// on its own, and the request, once the first gets to it, finds nobody and is not taken.
TEST(singleInstance, aLaterStartThatGetsNoAnswerRunsOnItsOwn) {
    const std::string name = freshName();
    singleInstance first(name);
    ASSERT_FALSE(first.anotherIsRunning());
    {
        singleInstance later(name, {}, "/tmp/unheard.vlm", std::chrono::milliseconds(200));
        EXPECT_FALSE(later.anotherIsRunning());
    }
    const singleInstance::request heard = first.takeRequests();
    EXPECT_FALSE(heard.front);
    EXPECT_EQ(heard.files, strings{}) << "the file would open in both windows";
    EXPECT_TRUE(startLater(first, name).heard.front) << "the next start is heard again";
}

TEST(singleInstance, theNameIsFreeAgainOnceTheFirstHasEnded) {
    const std::string name = freshName();
    {
        singleInstance first(name);
        ASSERT_FALSE(first.anotherIsRunning());
    }
    singleInstance next(name);
    EXPECT_FALSE(next.anotherIsRunning());
    EXPECT_TRUE(startLater(next, name).foundTheFirst);
}

TEST(singleInstance, otherNamesDoNotMeet) {
    singleInstance a(freshName());
    singleInstance b(freshName());
    EXPECT_FALSE(a.anotherIsRunning());
    EXPECT_FALSE(b.anotherIsRunning());
    EXPECT_FALSE(a.takeRequests().front);
}

TEST(singleInstance, theNameBelongsToTheUserAndTheDisplay) {
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> display = saved("DISPLAY"), wayland = saved("WAYLAND_DISPLAY");
    struct nameCase {
        std::optional<std::string> display, wayland;
        std::string seat;
    };
    const std::vector<nameCase> cases = {
        {":1", std::nullopt, ":1"},
        {":1", "wayland-0", "wayland-0"},
        {std::nullopt, "wayland-1", "wayland-1"},
        {std::nullopt, std::nullopt, "console"},
        {"", "", "console"},
    };
    auto put = [](const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    };
    for (const auto& c : cases) {
        put("DISPLAY", c.display);
        put("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(instanceName(), "velmo-" + std::to_string(getuid()) + "-" + c.seat);
    }
    put("DISPLAY", display);
    put("WAYLAND_DISPLAY", wayland);
}

// The uid of another user to run a helper process as: only root can become one.
std::optional<uid_t> anotherUser() {
    if (geteuid() != 0)
        return std::nullopt;
    const passwd* nobody = getpwnam("nobody");
    if (!nobody || nobody->pw_uid == 0)
        return std::nullopt;
    return nobody->pw_uid;
}

// A process of another user: forked, it becomes that user, runs its part, reports one character
// and stays (holding what it opened) until the test lets it go.
class otherUserProcess {
public:
    otherUserProcess(uid_t uid, const std::function<char()>& part) {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            close(ready[0]);
            close(release[1]);
            char report = setuid(uid) == 0 ? part() : 'U';
            [[maybe_unused]] ssize_t written = write(ready[1], &report, 1);
            for (char c; read(release[0], &c, 1) > 0;) {
            }
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        reports = ready[0];
        releases = release[1];
    }
    ~otherUserProcess() {
        close(releases); // its read returns, and it ends
        close(reports);
        if (pid > 0)
            waitpid(pid, nullptr, 0);
    }
    // What the process reported once its part was done; '\0' when it ended without a word.
    char report() const {
        char c = 0;
        return read(reports, &c, 1) == 1 ? c : '\0';
    }

private:
    pid_t pid = -1;
    int reports = -1, releases = -1;
};

sockaddr_un abstractAddress(const std::string& name, socklen_t& length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

// Listens under the abstract name as any process may.
bool listenUnder(const std::string& name) {
    socklen_t length;
    sockaddr_un address = abstractAddress(name, length);
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(s, 4) == 0;
}

// Connects to the name and sends the message, by default the request for the front that the
// program's later start makes. The connection is handed back open when asked for, else closed.
bool callUnder(const std::string& name, const std::string& message = "F", int* keptOpen = nullptr) {
    socklen_t length;
    sockaddr_un address = abstractAddress(name, length);
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool called = s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                  send(s, message.data(), message.size(), MSG_NOSIGNAL) == ssize_t(message.size());
    if (keptOpen && called)
        *keptOpen = s;
    else if (s >= 0)
        close(s);
    return called;
}

using singleInstanceFolder = engineTest; // its scratch folder is the user's own, mode 0700

TEST_F(singleInstanceFolder, anotherUsersProcessHoldingTheNameIsNoRunningProgram) {
    const std::optional<uid_t> other = anotherUser();
    if (!other)
        GTEST_SKIP() << "only root can run a helper process as another user";
    struct holdCase {
        const char* what;
        std::string folder;
        bool laterFindsTheFirst; // whether a later start still meets the first
    };
    const std::vector<holdCase> cases = {
        {"the abstract name only", "", false},
        {"a private folder", folder.string(), true},
    };
    for (const auto& c : cases) {
        const std::string name = freshName();
        otherUserProcess holder(*other, [&name] { return listenUnder(name) ? 'L' : 'E'; });
        ASSERT_EQ(holder.report(), 'L') << c.what;
        singleInstance first(name, c.folder);
        EXPECT_FALSE(first.anotherIsRunning()) << c.what << ": the start would end without a window";
        laterStart later = startLater(first, name, c.folder);
        EXPECT_EQ(later.foundTheFirst, c.laterFindsTheFirst) << c.what;
        EXPECT_EQ(later.heard.front, c.laterFindsTheFirst) << c.what;
    }
}

TEST(singleInstance, theProgramIgnoresCallsOfAnotherUser) {
    const std::optional<uid_t> other = anotherUser();
    if (!other)
        GTEST_SKIP() << "only root can run a helper process as another user";
    const std::string name = freshName();
    singleInstance first(name);
    ASSERT_FALSE(first.anotherIsRunning());
    // The other user calls as a later start would, then starts the program of its own.
    otherUserProcess caller(*other, [&name] {
        if (!callUnder(name))
            return 'E';
        singleInstance theirs(name);
        return theirs.anotherIsRunning() ? 'R' : 'A';
    });
    EXPECT_EQ(caller.report(), 'A') << "this user's program is no running start of the other user";
    EXPECT_FALSE(first.takeRequests().front) << "another user called the window forward";

    // Nor does another user's start hand this user's program a file to open.
    otherUserProcess opener(*other, [&name] {
        if (!callUnder(name, std::string("FO/tmp/theirs.vlm") + '\0'))
            return 'E';
        singleInstance theirs(name, {}, "/tmp/theirs.vlm");
        return theirs.anotherIsRunning() ? 'R' : 'A';
    });
    EXPECT_EQ(opener.report(), 'A');
    const singleInstance::request heard = first.takeRequests();
    EXPECT_FALSE(heard.front);
    EXPECT_EQ(heard.files, strings{}) << "another user's file was taken for opening";
}

TEST(singleInstance, aLaterStartHandsOverItsFileMadeAbsoluteAndTheFilesComeInOrder) {
    const std::string name = freshName();
    singleInstance first(name);
    ASSERT_FALSE(first.anotherIsRunning());
    const std::string here = std::filesystem::current_path().string();
    singleInstance::request heard;
    for (const char* file : {"songs/../Песня 1.vlm", "/tmp/a folder/with\nnewline.vlm", "", "last.vlm"}) {
        laterStart later = startLater(first, name, {}, file);
        EXPECT_TRUE(later.foundTheFirst) << file;
        heard.front = heard.front || later.heard.front;
        heard.files.insert(heard.files.end(), later.heard.files.begin(), later.heard.files.end());
    }
    EXPECT_TRUE(heard.front);
    EXPECT_EQ(heard.files,
              (strings{here + "/Песня 1.vlm", "/tmp/a folder/with\nnewline.vlm", here + "/last.vlm"}));
    const singleInstance::request again = first.takeRequests();
    EXPECT_FALSE(again.front);
    EXPECT_EQ(again.files, strings{});
}

TEST(singleInstance, aMalformedCallIsNotHeardAndTheNextOneIs) {
    const std::string name = freshName();
    singleInstance first(name);
    ASSERT_FALSE(first.anotherIsRunning());
    using namespace std::string_literals;
    struct messageCase {
        const char* what;
        std::string message;
    };
    const std::vector<messageCase> cases = {
        {"nothing", ""},
        {"an unknown request", "X"},
        {"the front and more", "Fx"},
        {"an open request without a path", "FO"},
        {"an empty path", "FO\0"s},
        {"a relative path", "FOsong.vlm\0"s},
        {"a path without its end", "FO/tmp/song.vlm"},
        {"a path with a zero inside", "FO/tmp/so\0ng.vlm\0"s},
        {"something after the path", "FO/tmp/song.vlm\0F"s},
        {"a path too long for the system", "FO/"s + std::string(PATH_MAX, 'a') + '\0'},
        {"a flood", "F"s + std::string(100000, 'O')},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(callUnder(name, c.message)) << c.what;
        const singleInstance::request heard = first.takeRequests();
        EXPECT_FALSE(heard.front) << c.what;
        EXPECT_EQ(heard.files, strings{}) << c.what;
        EXPECT_EQ(startLater(first, name, {}, "/tmp/next.vlm").heard.files, strings{"/tmp/next.vlm"})
            << "after " << c.what;
    }

    // A caller that never ends its message holds nobody up for good and is not heard.
    int open = -1;
    ASSERT_TRUE(callUnder(name, "F", &open));
    EXPECT_FALSE(first.takeRequests().front);
    close(open);
}

// A caller that sends its message a byte at a time is not heard, and holds up neither the window
// nor the caller behind it, who is heard in the same round.
TEST(singleInstance, aCallerThatSendsSlowlyIsNotHeardAndTheOneBehindItIs) {
    using namespace std::string_literals;
    const std::string name = freshName();
    singleInstance first(name);
    ASSERT_FALSE(first.anotherIsRunning());
    // A well-formed request at a byte every 4 ms takes seconds.
    const std::string slowMessage = "FO/tmp/"s + std::string(2000, 's') + ".vlm" + '\0';
    int slow = -1, prompt = -1;
    ASSERT_TRUE(callUnder(name, slowMessage.substr(0, 1), &slow));
    ASSERT_TRUE(callUnder(name, "FO/tmp/prompt.vlm\0"s, &prompt));
    ASSERT_EQ(shutdown(prompt, SHUT_WR), 0);
    std::atomic<size_t> sent{1};
    std::thread dribbler([&] {
        // Until the message is out or the program hangs up.
        while (sent < slowMessage.size() && send(slow, &slowMessage[sent], 1, MSG_NOSIGNAL) == 1) {
            ++sent;
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        shutdown(slow, SHUT_WR);
    });
    const singleInstance::request heard = first.takeRequests();
    dribbler.join();
    EXPECT_TRUE(heard.front);
    EXPECT_EQ(heard.files, strings{"/tmp/prompt.vlm"});
    EXPECT_LT(sent, slowMessage.size()) << "the program waited for the slow message to its end";
    char answer = 0;
    EXPECT_EQ(recv(prompt, &answer, 1, 0), 1);
    EXPECT_EQ(answer, 'A');
    answer = 0;
    EXPECT_NE(recv(slow, &answer, 1, 0), 1) << "the slow caller was answered " << answer;
    close(slow);
    close(prompt);
    EXPECT_FALSE(first.takeRequests().front);
}

TEST_F(singleInstanceFolder, inAPrivateFolderTheSocketIsAFileOfItsOwnStart) {
    const std::string name = freshName(), file = path(name);
    {
        singleInstance first(name, folder.string());
        ASSERT_FALSE(first.anotherIsRunning());
        struct stat info;
        ASSERT_EQ(lstat(file.c_str(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        laterStart later = startLater(first, name, folder.string());
        EXPECT_TRUE(later.foundTheFirst);
        EXPECT_TRUE(later.heard.front);
        EXPECT_FALSE(first.takeRequests().front);
    }
    EXPECT_FALSE(std::filesystem::exists(file)) << "the socket file outlived its program";

    // One left by a program that ended without removing it does not stop the next start.
    socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + file.size() + 1);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, file.data(), file.size());
    int left = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(bind(left, reinterpret_cast<sockaddr*>(&address), length), 0);
    close(left);
    singleInstance next(name, folder.string());
    EXPECT_FALSE(next.anotherIsRunning());
    EXPECT_TRUE(startLater(next, name, folder.string()).heard.front);

    // Something else under the name stays; the start runs on its own.
    const std::string otherName = freshName();
    writeFile(otherName, {'x'});
    singleInstance beside(otherName, folder.string());
    EXPECT_FALSE(beside.anotherIsRunning());
    EXPECT_EQ(readFile(path(otherName)), std::vector<unsigned char>{'x'});
}

// Where a start calls the program: the socket file in the folder, or the abstract name.
sockaddr_un programAddress(const std::string& name, const std::string& folder, socklen_t& length) {
    if (folder.empty())
        return abstractAddress(name, length);
    const std::string file = folder + "/" + name;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, file.data(), file.size());
    length = socklen_t(offsetof(sockaddr_un, sun_path) + file.size() + 1);
    return address;
}

// Calls the program and hangs up at once, as a flood does: the call stays in the program's queue
// until the program takes it. 0 when it was queued, else the error of the call.
int queueCall(const sockaddr_un& address, socklen_t length) {
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0)
        return errno;
    int error = connect(s, reinterpret_cast<const sockaddr*>(&address), length) == 0 ? 0 : errno;
    close(s);
    return error;
}

// Later starts on threads of their own, each handing over its own file, with a long wait for the
// answer. The program takes no calls until run() says so.
class laterStarts {
public:
    laterStarts(const std::string& name, const std::string& folder, int count) : found(size_t(count), 0) {
        for (int i = 0; i < count; ++i)
            files.push_back("/tmp/start " + std::to_string(i) + ".vlm");
        for (int i = 0; i < count; ++i) {
            threads.emplace_back([this, name, folder, i] {
                ++begun;
                singleInstance start(name, folder, files[size_t(i)], std::chrono::minutes(2));
                found[size_t(i)] = start.anotherIsRunning();
                ++done;
            });
        }
        while (begun < count)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Give them a moment to meet the program still busy: their calls wait in its queue
        // together. They wait as long as it takes; this only lets a start that would give up do so.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ~laterStarts() {
        for (std::thread& t : threads)
            if (t.joinable())
                t.join();
    }
    // The program hears its calls as its timer does until every start has ended; the files it was
    // handed, in the order of the names.
    strings run(singleInstance& first) {
        strings heard;
        auto take = [&] {
            const singleInstance::request r = first.takeRequests();
            heard.insert(heard.end(), r.files.begin(), r.files.end());
        };
        while (done < int(threads.size())) {
            take();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (std::thread& t : threads)
            t.join();
        take();
        std::sort(heard.begin(), heard.end());
        return heard;
    }
    // How many found the program rather than opening a window of their own.
    int foundTheProgram() const { return int(std::count(found.begin(), found.end(), 1)); }
    strings sortedFiles() const {
        strings sorted = files;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

private:
    strings files;
    std::vector<char> found;
    std::vector<std::thread> threads;
    std::atomic<int> begun{0}, done{0};
};

TEST_F(singleInstanceFolder, manyLaterStartsAtOnceAllHandOverToTheOneProgram) {
    constexpr int starts = 100;
    for (const std::string& place : {std::string(), folder.string()}) {
        SCOPED_TRACE(place.empty() ? "the abstract name" : "a private folder");
        const std::string name = freshName();
        singleInstance first(name, place);
        ASSERT_FALSE(first.anotherIsRunning());
        laterStarts later(name, place, starts);
        const strings heard = later.run(first);
        EXPECT_EQ(later.foundTheProgram(), starts) << "the others opened a window of their own";
        EXPECT_EQ(heard, later.sortedFiles());
    }
}

// A program whose queue of calls is full (it is busy, or someone floods it) is still the user's
// own program: a later start calls again and hands over once the program takes calls again.
TEST_F(singleInstanceFolder, aLaterStartWaitsForAProgramWithAFullQueue) {
    for (const std::string& place : {std::string(), folder.string()}) {
        SCOPED_TRACE(place.empty() ? "the abstract name" : "a private folder");
        const std::string name = freshName();
        singleInstance first(name, place);
        ASSERT_FALSE(first.anotherIsRunning());
        socklen_t length;
        const sockaddr_un address = programAddress(name, place, length);
        int calls = 0, error = 0;
        while ((error = queueCall(address, length)) == 0 && ++calls < 1000000) {
        }
        ASSERT_EQ(error, EAGAIN) << "after " << calls << " calls";
        laterStarts later(name, place, 3);
        const strings heard = later.run(first);
        EXPECT_EQ(later.foundTheProgram(), 3) << "a busy program was taken for someone else's";
        EXPECT_EQ(heard, later.sortedFiles());
        EXPECT_EQ(startLater(first, name, place, "/tmp/next.vlm").heard.files, strings{"/tmp/next.vlm"});
    }
}

// Takes one call on a listening socket and answers it as the program does; the message heard.
std::string answerOneCall(int listening) {
    pollfd ready{listening, POLLIN, 0};
    if (poll(&ready, 1, 120000) != 1)
        return "no call came";
    int call = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    if (call < 0)
        return "no call came";
    std::string message;
    char buffer[256];
    for (ssize_t got; (got = recv(call, buffer, sizeof buffer, 0)) > 0;)
        message.append(buffer, size_t(got));
    const char answer = 'A';
    send(call, &answer, 1, MSG_NOSIGNAL);
    close(call);
    return message;
}

// A start just ahead of this one has taken the name and listens a moment later: this start calls
// it rather than taking its socket file for one left behind or running on its own.
TEST_F(singleInstanceFolder, aStartThatListensAMomentAfterTakingTheNameIsCalled) {
    using namespace std::string_literals;
    for (const std::string& place : {std::string(), folder.string()}) {
        SCOPED_TRACE(place.empty() ? "the abstract name" : "a private folder");
        const std::string name = freshName();
        socklen_t length;
        const sockaddr_un address = programAddress(name, place, length);
        int ahead = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(bind(ahead, reinterpret_cast<const sockaddr*>(&address), length), 0);
        std::atomic<bool> found{false};
        std::thread later([&] {
            singleInstance start(name, place, "/tmp/ahead.vlm", std::chrono::minutes(2));
            found = start.anotherIsRunning();
        });
        // The later start meets the name refusing; it waits as long as it takes.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(listen(ahead, 4), 0);
        EXPECT_EQ(answerOneCall(ahead), "FO/tmp/ahead.vlm\0"s);
        later.join();
        EXPECT_TRUE(found) << "the later start opened a window of its own";
        if (!place.empty()) {
            struct stat info;
            EXPECT_EQ(lstat(path(name).c_str(), &info), 0)
                << "the socket file of the start ahead was removed";
            unlink(path(name).c_str());
        }
        close(ahead);
    }
}

TEST_F(singleInstanceFolder, theRuntimeFolderCountsOnlyWhenItIsTheUsersAlone) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
    auto made = [this](const std::string& name, mode_t mode) {
        std::filesystem::create_directory(path(name));
        chmod(path(name).c_str(), mode);
        return path(name);
    };
    struct folderCase {
        const char* what;
        std::optional<std::string> value;
        bool counts;
    };
    std::vector<folderCase> cases = {
        {"unset", std::nullopt, false},
        {"empty", "", false},
        {"relative", "run", false},
        {"missing", path("missing"), false},
        {"open to others", made("open", 0755), false},
        {"a file", writeFile("file", {'x'}), false},
        {"the user's, 0700", made("own", 0700), true},
    };
    std::filesystem::create_directory_symlink(path("own"), path("link"));
    cases.push_back({"a link to the user's", path("link"), false});
    if (const std::optional<uid_t> other = anotherUser()) {
        const std::string theirs = made("theirs", 0700);
        ASSERT_EQ(chown(theirs.c_str(), *other, getgid()), 0);
        cases.push_back({"another user's", theirs, false});
    }
    for (const auto& c : cases) {
        if (c.value)
            setenv("XDG_RUNTIME_DIR", c.value->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(privateRuntimeFolder(), c.counts ? *c.value : std::string()) << c.what;
    }
    if (before)
        setenv("XDG_RUNTIME_DIR", before->c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

using runningProgram = appTest;

TEST_F(runningProgram, comesToTheFrontWhenALaterStartAsks) {
    const std::string name = freshName();
    singleInstance first(name);
    ASSERT_FALSE(first.anotherIsRunning());
    app.watchInstance(&first);
    win->setTimer(instanceTimer, 300);
    win->advanceTime(300);
    EXPECT_EQ(headlessRaiseCount(*win), 0);
    EXPECT_TRUE(startLaterWhileRunning(*win, name));
    EXPECT_EQ(headlessRaiseCount(*win), 1);
    win->advanceTime(600);
    EXPECT_EQ(headlessRaiseCount(*win), 1) << "one request brings it forward once";
    app.watchInstance(nullptr);
}

} // namespace
