#pragma once
// One running program per user: the first start listens on a socket named after the user; a
// later start finds it there, asks it to come to the front (and to open the file it was started
// with), and ends once the program says it took the request; a program that is busy is called
// again until then, and one that does not say so in time (it hangs) leaves the later start to open
// its own window. Both ends check who is on the other side by its credentials, so that another
// user's process holding the name neither stops a start nor calls the program forward.

#include <chrono>
#include <string>
#include <vector>

class singleInstance {
public:
    // Takes the place of the running program, or finds one already there and hands it
    // fileToOpen (made absolute) when one is given, waiting up to answerWait for it to take the
    // request; the whole hand-over keeps to answerWait. The socket lives in folder when one is
    // given (a folder only the user can enter), else under an abstract name.
    explicit singleInstance(const std::string& name, const std::string& folder = {},
                            const std::string& fileToOpen = {},
                            std::chrono::milliseconds answerWait = std::chrono::seconds(3));
    ~singleInstance();
    singleInstance(const singleInstance&) = delete;
    singleInstance& operator=(const singleInstance&) = delete;

    // Another start of the program, of this user, is running (this one has told it to come
    // forward).
    bool anotherIsRunning() const { return other; }

    // What later starts of this user asked since the last call: to come forward, and the files
    // to open, in the order they came. Each is answered, which ends its wait. A caller whose
    // message is not whole a fifth of a second into this call is not heard: no caller holds up
    // the window for longer.
    struct request {
        bool front = false;
        std::vector<std::string> files;
    };
    request takeRequests();

private:
    int socket = -1;
    bool other = false;
    std::string socketFile;              // the socket's file when this start made one, removed at the end
    unsigned long long socketFileId = 0; // its inode, to tell it from a file put there later
};

// The socket name for this user: per user and per display, so that two sessions stay apart.
std::string instanceName();
