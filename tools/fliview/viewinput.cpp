#include "tools/fliview/viewinput.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "format/records.h"
#include "hostio/openfile.h"
#include "hostio/writeall.h"

namespace fliview {

namespace {

// A descriptor closed when it goes.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int d) : fd(d) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

// A file of the user's temporary folder, removed at once: it lives as long as its descriptor.
int unnamed_temporary()
{
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/vumo-view-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(name.data());
    return fd;
}

// Whether the first bytes copied, once there are a header's worth, name FLI or FLC: anything
// else (a device of zeros, say) is copied no further, and the decoder says what it is.
bool names_flic(const std::vector<char>& first, long long copied)
{
    if (copied < static_cast<long long>(format::kFileHeaderSize))
        return true;
    auto type = static_cast<std::uint16_t>(static_cast<unsigned char>(first[4]) | static_cast<unsigned char>(first[5]) << 8);
    return type == format::kFliType || type == format::kFlcType;
}

// Copies what `from` reads, up to kLargestCopiedInput bytes, into `to`; an error's words, or empty.
std::string copy_all(int from, int to)
{
    std::vector<char> buffer(1 << 16);
    std::vector<char> first;
    long long copied = 0;
    while (copied < kLargestCopiedInput && names_flic(first, copied)) {
        // Until the header is in, it is read alone, so that it is looked at before anything more.
        std::size_t wanted = copied < static_cast<long long>(format::kFileHeaderSize)
                                 ? format::kFileHeaderSize - static_cast<std::size_t>(copied)
                                 : buffer.size();
        ssize_t n = ::read(from, buffer.data(), wanted);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::strerror(errno);
        if (n == 0)
            break;
        if (int error = hostio::write_all(to, buffer.data(), static_cast<std::size_t>(n)); error != 0)
            return std::string("can't keep a copy of it: ") + std::strerror(error);
        if (copied < static_cast<long long>(format::kFileHeaderSize))
            first.insert(first.end(), buffer.begin(), buffer.begin() + n);
        copied += n;
    }
    return {};
}

}  // namespace

ViewInput open_view_input(const std::string& name, int passes)
{
    bool standard_input = name == "-";
    int fd = standard_input ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0) : hostio::open_without_waiting(name.c_str(), O_RDONLY);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        // The decoder opens regular files itself, and says what is wrong with anything else.
        return {standard_input ? decoder::Decoder::open_descriptor(STDIN_FILENO, passes)
                               : decoder::Decoder::open_path(name, passes),
                {}};
    }
    Descriptor input(fd);
    Descriptor copy(unnamed_temporary());
    if (copy.fd < 0)
        return {decoder::Decoder::open_bytes({}, passes), std::string("can't keep a copy of it: ") + std::strerror(errno)};
    std::string problem = copy_all(input.fd, copy.fd);
    if (!problem.empty())
        return {decoder::Decoder::open_bytes({}, passes), problem};
    return {decoder::Decoder::open_descriptor(copy.fd, passes), {}};
}

}  // namespace fliview
