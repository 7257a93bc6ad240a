#include "outputfile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fliwrite {

namespace {

std::string system_reason() { return std::strerror(errno); }

// ---- The file that a name leads to -------------------------------------------------------------

struct Target {
    std::string path;  // the name to replace: the output's own, or the file its link leads to
    bool exists = false;
    struct stat status = {};
};

Target find_target(const std::string& output)
{
    Target target{output};
    // A dangling link, like a missing name, is made a file of its own.
    if (stat(output.c_str(), &target.status) != 0)
        return target;
    target.exists = true;
    struct stat link = {};
    if (lstat(output.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = realpath(output.c_str(), nullptr)) {
            target.path = real;
            std::free(real);
        }
    }
    return target;
}

// A rename stays on one filesystem only within one folder.
std::string folder_of(const std::string& path)
{
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? "." : parent.string();
}

// The permissions a new file gets from a plain open: 0666 less the umask.
mode_t new_file_mode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool write_all(int fd, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// ---- The temporary file ------------------------------------------------------------------------

// The name of the temporary file while it exists, so that a signal that ends the tool can take
// it away first. unlink is safe in a signal handler; a lock-free atomic pointer is too.
std::atomic<const char*> pending_name{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_pending_and_end(int signal_number)
{
    if (const char* name = pending_name.load())
        unlink(name);
    // The handler was reset to the default on entry, so this ends the tool as the signal would
    // have, once the handler returns.
    raise(signal_number);
}

// A new file of a name no other process can guess or have made first (mkstemp), removed again
// unless it was renamed into place.
class PendingFile {
public:
    explicit PendingFile(const std::string& folder) : name_(folder + "/.vumo-fliwrite-XXXXXX")
    {
        std::vector<char> pattern(name_.begin(), name_.end());
        pattern.push_back('\0');
        catch_ending_signals();
        fd_ = mkstemp(pattern.data());
        if (fd_ < 0)
            return;
        name_ = pattern.data();
        pending_ = true;
        pending_name.store(name_.c_str());
    }
    ~PendingFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        pending_name.store(nullptr);
        if (pending_)
            unlink(name_.c_str());
        restore_signals();
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    bool made() const { return pending_; }
    int fd() const { return fd_; }
    const std::string& name() const { return name_; }

    bool close()
    {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

    // Once renamed, the file is the output, no longer a temporary one.
    void keep()
    {
        pending_name.store(nullptr);
        pending_ = false;
    }

private:
    // A signal that the tool was told to ignore stays ignored.
    void catch_ending_signals()
    {
        struct sigaction action = {};
        action.sa_handler = remove_pending_and_end;
        action.sa_flags = static_cast<int>(SA_RESETHAND);  // glibc spells the flag unsigned
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            sigaction(kEndingSignals[i], nullptr, &before_[i]);
            if (before_[i].sa_handler != SIG_IGN)
                sigaction(kEndingSignals[i], &action, nullptr);
        }
    }
    void restore_signals()
    {
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            sigaction(kEndingSignals[i], &before_[i], nullptr);
    }

    std::string name_;
    int fd_ = -1;
    bool pending_ = false;  // the file exists under name_ and is to be removed
    struct sigaction before_[std::size(kEndingSignals)] = {};
};

// The rename is on the disk only once the folder is; a folder that cannot be synced (some
// filesystems refuse) still has the new file under the output's name.
void sync_folder(const std::string& folder)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    ::close(fd);
}

void replace_through_temporary(const std::string& output, const Target& target, std::span<const std::uint8_t> bytes)
{
    // A file the user may not write keeps that protection, as a plain open would have kept it,
    // even though the folder would let a rename replace it.
    if (target.exists && access(target.path.c_str(), W_OK) != 0)
        throw OutputError(output, system_reason());
    std::string folder = folder_of(target.path);
    PendingFile temp(folder);
    if (!temp.made())
        throw OutputError(output, system_reason());
    mode_t mode = target.exists ? (target.status.st_mode & 0777) : new_file_mode();
    // A filesystem without permissions (FAT) refuses; the file then has what it allows.
    static_cast<void>(fchmod(temp.fd(), mode));
    if (!write_all(temp.fd(), bytes) || fsync(temp.fd()) != 0 || !temp.close())
        throw OutputError(output, system_reason());
    if (rename(temp.name().c_str(), target.path.c_str()) != 0)
        throw OutputError(output, system_reason());
    temp.keep();
    sync_folder(folder);
}

// A device or a pipe: what is written is gone at once, so there is nothing to keep whole.
void write_in_place(const std::string& output, std::span<const std::uint8_t> bytes)
{
    int fd = open(output.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw OutputError(output, system_reason());
    if (!write_all(fd, bytes)) {
        std::string reason = system_reason();
        ::close(fd);
        throw OutputError(output, reason);
    }
    if (::close(fd) != 0)
        throw OutputError(output, system_reason());
}

}  // namespace

void refuse_an_input(const std::string& output, std::span<const std::string> inputs)
{
    struct stat out = {};
    if (stat(output.c_str(), &out) != 0)
        return;
    for (const std::string& input : inputs) {
        struct stat in = {};
        if (stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
            throw OutputError(output, "is the same file as the input " + input + "; choose another output file");
    }
}

void write_whole(const std::string& path, std::span<const std::uint8_t> bytes)
{
    Target target = find_target(path);
    if (target.exists && !S_ISREG(target.status.st_mode))
        write_in_place(path, bytes);
    else
        replace_through_temporary(path, target, bytes);
}

}  // namespace fliwrite
