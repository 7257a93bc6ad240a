#include "display/terminal/terminalprobe.h"

#include <cerrno>
#include <string>

#include <poll.h>
#include <unistd.h>

#include "hostio/writeall.h"

namespace display {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kKittyQuery[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
// The same image deflated: three zero bytes through zlib.
constexpr char kKittyDeflateQuery[] = "\x1b_Gi=32,s=1,v=1,a=q,t=d,f=24,o=z;eJxjYGAAAAADAAE=\x1b\\";
constexpr char kCellSizeQuery[] = "\x1b[16t";
constexpr char kSynchronisedUpdateQuery[] = "\x1b[?2026$p";
// The "RGB" capability by its hexadecimal name, and the background set to (1, 2, 3) in direct
// colour and read back, then the attributes reset; a terminal without direct colour answers
// neither with it.
constexpr char kDirectColourQueries[] = "\x1bP+q524742\x1b\\\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1b[m";
constexpr char kCursorQuery[] = "\x1b[6n";
constexpr char kDeviceAttributesQuery[] = "\x1b[c";

int millis_until(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

std::string probe_queries(const ProbeOptions& options)
{
    std::string queries = options.ask_kitty ? std::string(kKittyQuery) + kKittyDeflateQuery : "";
    queries += kCellSizeQuery;
    queries += kSynchronisedUpdateQuery;
    queries += kDirectColourQueries;
    queries += kCursorQuery;
    queries += kDeviceAttributesQuery;
    return queries;
}

ProbeResult probe_terminal(int fd, const ProbeOptions& options)
{
    ProbeResult result;
    if (hostio::write_all(fd, probe_queries(options)) != 0)
        return result;
    AnswerReader reader;
    const Clock::time_point deadline = Clock::now() + options.limit;
    while (!reader.complete()) {
        pollfd ready{fd, POLLIN, 0};
        int waited = poll(&ready, 1, millis_until(deadline));
        if (waited < 0 && errno == EINTR)
            continue;
        if (waited <= 0 || (ready.revents & POLLIN) == 0)
            break;
        // One byte at a time: the answer to DA1 may be followed by keys typed meanwhile.
        char byte = 0;
        ssize_t n = read(fd, &byte, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        reader.take(byte);
    }
    result.answers = reader.answers();
    result.complete = reader.complete();
    result.typed = reader.typed();
    return result;
}

}  // namespace display
