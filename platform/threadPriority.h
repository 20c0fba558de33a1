#pragma once
// Raises the calling thread to the highest priority it may take while it lives, and puts the old
// one back. Best effort: an ordinary user may not raise a thread above the others on Linux, and
// then nothing changes.

class raisedThreadPriority {
public:
    raisedThreadPriority();
    ~raisedThreadPriority();
    raisedThreadPriority(const raisedThreadPriority&) = delete;
    raisedThreadPriority& operator=(const raisedThreadPriority&) = delete;

    bool raised() const { return changed; }

private:
    bool changed = false;
    int oldPolicy = 0;
    int oldPriority = 0;
};
