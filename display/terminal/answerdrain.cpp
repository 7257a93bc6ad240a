#include "display/terminal/answerdrain.h"

#include <cerrno>
#include <ctime>

#include <poll.h>
#include <unistd.h>

namespace display {

namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';
constexpr std::int64_t kNanosPerMilli = 1'000'000;

bool is_final(char byte) { return byte >= 0x40 && byte <= 0x7E; }
bool is_intermediate(char byte) { return byte >= 0x20 && byte <= 0x2F; }

}  // namespace

bool AnswerDrain::take(char byte)
{
    if (ended_)
        return true;
    switch (state_) {
    case State::kText:
        if (byte == kEsc)
            state_ = State::kEscape;
        break;
    case State::kEscape:
        if (byte == '[') {
            state_ = State::kControl;
            private_ = false;
            intermediate_ = false;
            first_ = true;
        } else if (byte == '_' || byte == 'P' || byte == ']') {
            state_ = State::kString;
        } else if (byte != kEsc) {
            state_ = State::kText;
        }
        break;
    case State::kControl:
        if (byte == kEsc) {
            state_ = State::kEscape;
        } else if (is_final(byte)) {
            state_ = State::kText;
            ended_ = private_ && !intermediate_ && byte == 'c';
        } else {
            private_ = private_ || (first_ && byte == '?');
            intermediate_ = intermediate_ || is_intermediate(byte);
        }
        first_ = false;
        break;
    case State::kString:
        if (byte == kEsc)
            state_ = State::kStringEscape;
        else if (byte == kBel)
            state_ = State::kText;  // an OSC answer may end so
        break;
    case State::kStringEscape:
        // ST ends the string; anything else cut it short and starts something new.
        state_ = byte == '\\' ? State::kText : State::kEscape;
        if (byte != '\\')
            return take(byte);
        break;
    }
    return ended_;
}

std::int64_t monotonic_nanos()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool drain_answers(int fd, std::int64_t deadline, AnswerDrain& drain)
{
    char chunk[256];
    while (!drain.ended()) {
        std::int64_t left = deadline - monotonic_nanos();
        int wait = left > 0 ? static_cast<int>((left + kNanosPerMilli - 1) / kNanosPerMilli) : 0;
        pollfd ready{fd, POLLIN, 0};
        int waited = poll(&ready, 1, wait);
        if (waited < 0 && errno == EINTR)
            continue;
        if (waited <= 0 || (ready.revents & POLLIN) == 0)
            return false;
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        for (ssize_t i = 0; i < n && !drain.take(chunk[i]); ++i) {
        }
    }
    return true;
}

}  // namespace display
