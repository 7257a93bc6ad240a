#include "display/window/xserverprobe.h"

#include <cstddef>
#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace display {

namespace {

// A socket path; a leading NUL names a Linux abstract socket.
bool accepts(const std::string& path)
{
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (path[0] == '\0' ? 0 : 1));
    bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    close(fd);
    return connected;
}

// A display named by its socket's path, as libxcb takes it: the path itself, or the path and
// a screen number after a dot.
bool path_accepts(std::string path)
{
    struct stat info{};
    if (stat(path.c_str(), &info) != 0) {
        std::size_t dot = path.rfind('.');
        if (dot == std::string::npos)
            return false;
        path.resize(dot);
    }
    return accepts(path);
}

}  // namespace

// Names take the forms [unix/][host]:number[.screen] and /path/to/socket[.screen]; the local ones
// are "unix" or no host at all.
bool x_server_listens(const char* display)
{
    if (display == nullptr || *display == '\0')
        return false;
    std::string name = display;
    if (name[0] == '/')
        return path_accepts(name);
    std::size_t colon = name.rfind(':');
    if (colon == std::string::npos)
        return false;
    std::string host = name.substr(0, colon);
    if (host.starts_with("unix/"))
        host = host.substr(5);
    if (!host.empty() && host != "unix")
        return false;
    std::string number = name.substr(colon + 1, name.find('.', colon) - colon - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    std::string socket = "/tmp/.X11-unix/X" + number;
    return accepts(std::string(1, '\0') + socket) || accepts(socket);
}

}  // namespace display
