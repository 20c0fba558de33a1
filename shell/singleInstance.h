#pragma once
// One running program per user: the first start listens on a socket named after the user; a
// later start finds it there, asks it to come to the front, and ends.

#include <string>

class singleInstance {
public:
    // Takes the place of the running program, or finds one already there.
    explicit singleInstance(const std::string& name);
    ~singleInstance();
    singleInstance(const singleInstance&) = delete;
    singleInstance& operator=(const singleInstance&) = delete;

    // Another start of the program is running (this one has told it to come forward).
    bool anotherIsRunning() const { return other; }
    // Whether a later start asked this one to come forward since the last call.
    bool frontRequested();

private:
    int socket = -1;
    bool other = false;
};

// The socket name for this user: per user and per display, so that two sessions stay apart.
std::string instanceName();
