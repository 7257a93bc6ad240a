#include "atomicfile.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "exporterror.h"

namespace fliexport {

namespace {

// Beside the output, so that the rename stays within one file system; hidden, so that a folder
// listing taken meanwhile does not show it as an output.
std::string temporary_pattern(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + ".XXXXXX";
}

// mkstemp makes the file readable by its owner only. An output that replaces a file keeps that
// file's permissions; a new one gets those that any new file would.
mode_t output_mode(const std::string& path)
{
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        return static_cast<mode_t>(existing.st_mode & 07777);
    mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

std::string reason() { return std::strerror(errno); }

}  // namespace

AtomicFile::AtomicFile(std::string path) : path_(std::move(path))
{
    std::string pattern = temporary_pattern(path_);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw ExportError(path_, reason());
    temporary_ = name.data();
    if (::fchmod(fd, output_mode(path_)) != 0 || (stream_ = ::fdopen(fd, "wb")) == nullptr) {
        std::string why = reason();
        ::close(fd);
        ::unlink(temporary_.c_str());
        throw ExportError(path_, why);
    }
}

AtomicFile::~AtomicFile()
{
    if (stream_ != nullptr)
        std::fclose(stream_);
    if (!committed_)
        ::unlink(temporary_.c_str());
}

void AtomicFile::close()
{
    if (stream_ == nullptr)
        return;
    long end = std::ftell(stream_);
    bool written = std::ferror(stream_) == 0 && std::fflush(stream_) == 0;
    std::string why = reason();
    bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!written || !closed)
        throw ExportError(path_, written ? reason() : why);
    size_ = end < 0 ? 0 : static_cast<std::uintmax_t>(end);
}

void AtomicFile::commit()
{
    close();
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0)
        throw ExportError(path_, reason());
    committed_ = true;
}

}  // namespace fliexport
