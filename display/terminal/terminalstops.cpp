#include "display/terminal/terminalstops.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <initializer_list>

#include "display/terminal/terminalrestore.h"

namespace display {

namespace {

void set_handler(int signal, void (*handler)(int), int flags, std::initializer_list<int> also_blocked = {})
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    for (int other : also_blocked)
        sigaddset(&action.sa_mask, other);
    sigaction(signal, &action, nullptr);
}

void set_plain(int signal)
{
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
}

void unblock(int signal)
{
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

// How many continues (SIGCONT) this process has had.
std::atomic<unsigned> continues{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "the handlers count the continues");
// Whether the stop handler is at work: giving the terminal back, stopped, or seeing to it after.
// A continue that another thread takes meanwhile is only counted, for the stop handler ends by
// bringing the terminal back itself, after its own restore: brought back by the other thread while
// the restore was still being written, the picture would go on below where it stood.
std::atomic<bool> stopping{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handlers share whether a stop is at work");

bool continue_pending()
{
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1;
}

// Whether a continue came since `before`: one that this thread holds back (SIGCONT is blocked
// while the stop is seen to) or one that another thread's handler counted.
bool continued_since(unsigned before) { return continues.load() != before || continue_pending(); }

// SIGTSTP stays blocked while this handler runs, and SIGCONT in this thread. Giving the terminal
// back can take a while (a frame in flight is let through), and a shell may send the continue
// meanwhile, as soon as it has seen the rest of the job stop: a continue that came before the stop
// was taken would leave the process stopped for good. So the stop is made pending first, where a
// continue from then on throws it away (the system drops a pending stop at every SIGCONT), and
// only taken where no continue came before that.
void stop_here(int signal)
{
    int saved = errno;
    stopping.store(true);
    unsigned before = continues.load();
    suspend_terminal();
    set_plain(signal);
    raise(signal);  // pending, since it is blocked here
    if (continued_since(before)) {
        set_handler(signal, SIG_IGN, 0);  // throws the pending stop away
    } else {
        unblock(signal);  // the process stops here, and goes on from here after SIGCONT
    }
    // Going on, whether or not a SIGCONT came: a group that no shell looks after is not stopped.
    terminal_continued();
    stopping.store(false);
    set_handler(signal, stop_here, SA_RESTART, {SIGCONT});
    errno = saved;
}

void continued(int)
{
    int saved = errno;
    continues.fetch_add(1);
    if (!stopping.load())
        terminal_continued();
    errno = saved;
}

void resized(int)
{
    int saved = errno;
    terminal_resized();
    errno = saved;
}

}  // namespace

void handle_terminal_stops()
{
    set_handler(SIGTSTP, stop_here, SA_RESTART, {SIGCONT});
    set_handler(SIGCONT, continued, SA_RESTART);
    set_handler(SIGWINCH, resized, SA_RESTART);
}

}  // namespace display
