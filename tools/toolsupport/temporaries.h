// The temporary files that a run has made and not yet renamed or removed. A signal that ends
// the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM, a real-time one, a
// fault, and every other whose default action is to end it) ends a run without its
// destructors, so while any temporary is held a handler removes every one of them first, then
// hands the signal back to its default action: the run ends as the signal would have ended it.
// A signal the tool ignores stays ignored. Any thread may hold and release names.
#pragma once

#include <csignal>
#include <cstddef>

namespace toolsupport {

// One name among the temporaries, from hold() until release() or the end of the object.
class HeldTemporary {
public:
    HeldTemporary() = default;
    ~HeldTemporary() { release(); }
    HeldTemporary(const HeldTemporary&) = delete;
    HeldTemporary& operator=(const HeldTemporary&) = delete;

    // Holds `name`, which must stay as it is until released. False when as many names are held
    // as a handler can reach.
    bool hold(const char* name);
    // Once the file is renamed or removed, a signal has nothing to take away.
    void release();

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t slot_ = kNone;
};

// Holds the ending signals back while it lives, so that making and holding a temporary, or
// renaming a group of files, is not cut in the middle; a signal that came meanwhile is taken
// at the end. A signal taken meanwhile by another thread waits until it is done.
class EndingSignalsDeferred {
public:
    EndingSignalsDeferred();
    ~EndingSignalsDeferred();
    EndingSignalsDeferred(const EndingSignalsDeferred&) = delete;
    EndingSignalsDeferred& operator=(const EndingSignalsDeferred&) = delete;

private:
    sigset_t before_;
};

}  // namespace toolsupport
