/*
 * Finds out how a local X server treats a new client by speaking the start of the X11 protocol
 * over a raw Unix socket. The constructor does all the work: it takes the number from the display
 * name, connects, sends one setup request and turns the first byte of the reply into an answer. A
 * step that fails before there is a connection leaves the answer at kNobody. The rest of the reply
 * is not read, and the descriptor belongs to the object until its destructor closes it.
 */
#include "display/window/xserverprobe.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#ifdef VUMO_X11
#include <X11/Xauth.h>
#endif

namespace display {

namespace {

constexpr int kAnswerWait = 100;  // milliseconds

// A connected socket, or -1; a leading NUL names a Linux abstract socket.
int connect_to(const std::string& path)
{
    sockaddr_un address{};
    // Leaves room for the terminating NUL of a file path.
    if (path.size() >= sizeof address.sun_path)
        return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A file path counts its terminating NUL; an abstract name is exactly the bytes given, so one
    // more would name another socket.
    auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (path[0] == '\0' ? 0 : 1));
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The display number of a local display name ([unix/][unix]:number[.screen]), or empty.
std::string local_number(const char* display)
{
    if (display == nullptr)
        return {};
    std::string name = display;
    std::size_t colon = name.rfind(':');
    if (colon == std::string::npos)
        return {};
    std::string host = name.substr(0, colon);
    if (host.starts_with("unix/"))
        host = host.substr(5);
    if (!host.empty() && host != "unix")
        return {};
    // Without a screen part, find gives npos and substr stops at the end: both ":1" and "unix:1.0"
    // yield "1".
    std::string number = name.substr(colon + 1, name.find('.', colon) - colon - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return {};
    return number;
}

void put16(std::vector<char>& bytes, std::size_t value)
{
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put_padded(std::vector<char>& bytes, const char* data, std::size_t length)
{
    bytes.insert(bytes.end(), data, data + length);
    // Pads to a multiple of four: 18 bytes get 2 more, 20 get none.
    bytes.resize(bytes.size() + (4 - length % 4) % 4, '\0');
}

// The connection setup, little-endian, protocol 11.0, with the cookie that the user's authority
// file holds for this host's local displays of that number, as Xlib would send it.
std::vector<char> setup_request([[maybe_unused]] const std::string& number)
{
    std::string name;
    std::string data;
#ifdef VUMO_X11
    char host[256] = {};
    // The last byte stays zero, so strlen below ends even if the name was cut.
    gethostname(host, sizeof host - 1);
    char method[] = "MIT-MAGIC-COOKIE-1";
    char* methods[] = {method};
    int method_lengths[] = {static_cast<int>(sizeof method - 1)};
    if (Xauth* auth = XauGetBestAuthByAddr(FamilyLocal, static_cast<unsigned short>(std::strlen(host)), host,
                                           static_cast<unsigned short>(number.size()), number.c_str(), 1, methods,
                                           method_lengths)) {
        // Copied before XauDisposeAuth frees the entry. Without an entry both strings stay empty
        // and the request goes out with zero lengths.
        name.assign(auth->name, auth->name_length);
        data.assign(auth->data, auth->data_length);
        XauDisposeAuth(auth);
    }
#endif
    std::vector<char> bytes = {'l', '\0'};
    put16(bytes, 11);
    put16(bytes, 0);
    put16(bytes, name.size());
    put16(bytes, data.size());
    put16(bytes, 0);
    put_padded(bytes, name.data(), name.size());
    put_padded(bytes, data.data(), data.size());
    return bytes;
}

// The first byte of the server's answer: 0 refused, 1 accepted, 2 more authentication wanted.
XServerProbe::Answer answer_of(int fd, const std::vector<char>& request)
{
    // MSG_NOSIGNAL turns a connection the server has already closed into an error here instead of
    // a SIGPIPE that would end the process.
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
        return XServerProbe::Answer::kClosed;
    pollfd readable{fd, POLLIN, 0};
    char status = 0;
    // A closed connection also polls as readable; recv then returns 0.
    if (poll(&readable, 1, kAnswerWait) != 1 || recv(fd, &status, 1, 0) != 1)
        return XServerProbe::Answer::kClosed;
    // A status of 2 counts as refused too.
    return status == 1 ? XServerProbe::Answer::kAccepted : XServerProbe::Answer::kRefused;
}

}  // namespace

XServerProbe::XServerProbe(const char* display)
{
    std::string number = local_number(display);
    if (number.empty())
        return;
    std::string socket = "/tmp/.X11-unix/X" + number;
    fd_ = connect_to(std::string(1, '\0') + socket);
    if (fd_ < 0)
        fd_ = connect_to(socket);
    if (fd_ < 0)
        return;
    answer_ = answer_of(fd_, setup_request(number));
}

XServerProbe::~XServerProbe()
{
    if (fd_ >= 0)
        close(fd_);
}

}  // namespace display
