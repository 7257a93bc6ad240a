/*
 * Reads a terminal's pending input and discards it until the answer to DA1 has gone by or the time
 * is up. The reading loop polls, reads a chunk and feeds it byte by byte to a small state machine,
 * whose state lives in the caller's object, so an answer split between two reads is still
 * recognised. Once the end is seen it stays seen.
 */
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

// As long as the AnswerReader takes a control sequence to be.
constexpr std::size_t kLongestAnswer = 256;

bool is_final(char byte) { return byte >= 0x40 && byte <= 0x7E; }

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
        kind_ = byte;
        if (byte == '[') {
            state_ = State::kControl;
            length_ = 0;
            private_ = false;
            last_ = 0;
        } else if (byte == '_' || byte == 'P' || byte == ']') {
            state_ = State::kString;
        } else if (byte == 'O') {
            state_ = State::kSingleShift;
        } else if (byte != kEsc) {
            state_ = State::kText;
        }
        break;
    case State::kSingleShift: state_ = byte == kEsc ? State::kEscape : State::kText; break;
    case State::kControl:
        if (byte == kEsc) {
            state_ = State::kEscape;
        } else if (length_ >= kLongestAnswer) {
            state_ = State::kText;  // not an answer
        } else if (is_final(byte)) {
            state_ = State::kText;
            // For ESC [ ? 6 2 c the '?' sets private_, last_ is '2' and the 'c' ends the drain;
            // without the '?' the same bytes only lead back to text.
            ended_ = private_ && last_ != '$' && byte == 'c';
        } else {
            private_ = private_ || (length_ == 0 && byte == '?');
            last_ = byte;
            ++length_;
        }
        break;
    case State::kString:
        if (byte == kEsc)
            state_ = State::kStringEscape;
        else if (byte == kBel && kind_ == ']')
            state_ = State::kText;
        break;
    case State::kStringEscape:
        // ST ends the string; anything else cut it short and starts something new.
        if (byte == '\\') {
            state_ = State::kText;
            break;
        }
        // The ESC already seen may open a new sequence, so this byte is handled again as the one
        // after it; a '[' here starts a control sequence.
        state_ = State::kEscape;
        return take(byte);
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
        // Rounded up, so that 1 ns left still waits 1 ms instead of giving up early; past the
        // deadline a wait of 0 still finds bytes that have arrived.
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
        // Bytes behind the end of the answer in the same chunk are dropped with it.
        for (ssize_t i = 0; i < n && !drain.take(chunk[i]); ++i) {
        }
    }
    return true;
}

}  // namespace display
