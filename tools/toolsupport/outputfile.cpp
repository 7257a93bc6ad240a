#include "tools/toolsupport/outputfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hostio/writeall.h"

namespace toolsupport {

namespace {

std::string reason_of(int error) { return std::strerror(error); }

// ---- The file that a name leads to -------------------------------------------------------------

struct Target {
    std::string path;  // the name to replace: the output's own, or the file its link leads to
    bool exists = false;
    struct stat status = {};
};

// A rename stays on one filesystem only within one folder.
std::string folder_of(const std::string& path)
{
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? "." : parent.string();
}

bool is_link(const std::string& path)
{
    struct stat status = {};
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// The name that a dangling link leads to, through any links after it, in a folder that exists:
// the file that a plain open would make. Throws OutputError when there is none.
std::string end_of_dangling_link(const std::string& output)
{
    namespace fs = std::filesystem;
    // As many links as the system follows in one name before it gives up.
    constexpr int kMostLinks = 40;
    fs::path name = output;
    for (int followed = 0; is_link(name.string()); ++followed) {
        std::error_code error;
        fs::path next = fs::read_symlink(name, error);
        if (error || followed == kMostLinks)
            throw OutputError(output, reason_of(error ? error.value() : ELOOP));
        name = next.is_absolute() ? next : name.parent_path() / next;
    }
    char* folder = realpath(folder_of(name.string()).c_str(), nullptr);
    if (folder == nullptr)
        throw OutputError(output, reason_of(errno));
    std::string target = (fs::path(folder) / name.filename()).string();
    std::free(folder);
    return target;
}

Target find_target(const std::string& output)
{
    Target target{output};
    if (stat(output.c_str(), &target.status) != 0) {
        int why = errno;
        // A dangling link leads to the file to make, as a plain open would make it. One that
        // the system will not follow (a link of another user's in a shared folder such as /tmp,
        // where the system guards against planted links, or a loop) is refused, as such an
        // open would be, rather than replaced.
        if (is_link(output)) {
            if (why != ENOENT)
                throw OutputError(output, reason_of(why));
            target.path = end_of_dangling_link(output);
        }
        return target;
    }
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

// Hidden, so that a folder listing taken meanwhile does not show it as an output, and named
// after the output, so that one left by a power cut says what it was. A file name has at most
// 255 bytes, and the dot and the six-letter suffix take 8 of them.
std::string temporary_pattern(const std::string& folder, const std::string& target)
{
    constexpr std::size_t kNameRoom = 255 - 8;
    std::string name = std::filesystem::path(target).filename().string();
    return folder + "/." + name.substr(0, kNameRoom) + ".XXXXXX";
}

// The permissions a new file gets from a plain open: 0666 less the umask. An old output's are
// kept but for the set-user and set-group bits, which a plain write would have cleared too.
mode_t output_mode(const Target& target)
{
    if (target.exists)
        return target.status.st_mode & 0777;
    // umask() can only be read by setting it, so it is read once: threads writing at the same
    // time would otherwise leave it 0 for good.
    static const mode_t mask = [] {
        mode_t was = umask(0);
        umask(was);
        return was;
    }();
    return 0666 & ~mask;
}

// A file replaced keeps its owner and group, as one written into would: the superuser (or a
// process with the right to) may give the new file away; any user may give it a group of their
// own. Where the process may do neither, the file is the process's, as any file it makes.
void keep_owner(int fd, const Target& target)
{
    if (!target.exists)
        return;
    if (fchown(fd, target.status.st_uid, target.status.st_gid) != 0)
        static_cast<void>(fchown(fd, static_cast<uid_t>(-1), target.status.st_gid));
}

// The stream's buffer is emptied here. Once a write has failed, nothing more is written, so a
// file with a hole in it is never taken for whole.
extern "C" ssize_t write_to_sink(void* cookie, const char* bytes, std::size_t size)
{
    auto* sink = static_cast<OutputFile::Sink*>(cookie);
    if (sink->error == 0)
        sink->error = hostio::write_all(sink->fd, bytes, size);
    if (sink->error != 0)
        return 0;
    sink->bytes += size;
    return static_cast<ssize_t>(size);
}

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

}  // namespace

// ---- Refusing an input -------------------------------------------------------------------------

void refuse_an_input(const std::string& output, std::span<const std::string> inputs)
{
    InputFiles(inputs).refuse_as_output(output);
}

InputFiles::InputFiles(std::span<const std::string> names)
{
    for (const std::string& name : names) {
        struct stat in = {};
        if (stat(name.c_str(), &in) == 0)
            known_.push_back({in.st_dev, in.st_ino, name});
    }
}

void InputFiles::refuse_as_output(const std::string& output) const
{
    struct stat out = {};
    if (stat(output.c_str(), &out) != 0)
        return;
    for (const Known& input : known_) {
        if (input.device == out.st_dev && input.inode == out.st_ino)
            throw OutputError(output, "is the same file as the input " + shown_name(input.name) +
                                          "; choose another output file");
    }
}

// ---- One output --------------------------------------------------------------------------------

OutputFile::OutputFile(std::string path) : path_(std::move(path))
{
    Target target = find_target(path_);
    target_ = target.path;
    folder_ = folder_of(target_);
    if (target.exists && !S_ISREG(target.status.st_mode)) {
        // A device or a pipe: what is written is gone at once, so there is nothing to keep whole.
        sink_.fd = open(target_.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
        if (sink_.fd < 0)
            throw OutputError(path_, reason_of(errno));
    } else {
        // A file the user may not write keeps that protection, as a plain open would have kept
        // it, even though the folder would let a rename replace it.
        if (target.exists && access(target_.c_str(), W_OK) != 0)
            throw OutputError(path_, reason_of(errno));
        std::string pattern = temporary_pattern(folder_, target_);
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        EndingSignalsDeferred deferred;
        // A name no other process can guess or have made first.
        sink_.fd = mkstemp(name.data());
        if (sink_.fd < 0)
            throw OutputError(path_, reason_of(errno));
        temporary_ = name.data();
        if (!held_.hold(temporary_.c_str())) {
            ::close(sink_.fd);
            unlink(temporary_.c_str());
            throw OutputError(path_, "too many files are being written at once");
        }
        keep_owner(sink_.fd, target);
        // A filesystem without permissions (FAT) refuses; the file then has what it allows.
        static_cast<void>(fchmod(sink_.fd, output_mode(target)));
    }
    stream_ = fopencookie(&sink_, "w", cookie_io_functions_t{nullptr, write_to_sink, nullptr, nullptr});
    if (stream_ == nullptr) {
        int error = errno;
        ::close(sink_.fd);
        if (!temporary_.empty())
            unlink(temporary_.c_str());
        throw OutputError(path_, reason_of(error));
    }
}

OutputFile::~OutputFile()
{
    if (stream_ != nullptr)
        std::fclose(stream_);
    if (sink_.fd >= 0)
        ::close(sink_.fd);
    // Removed before the name is let go, so that a signal in between finds it still held.
    if (!temporary_.empty() && !renamed_)
        unlink(temporary_.c_str());
}

void OutputFile::close()
{
    if (!closed_) {
        closed_ = true;
        bool flushed = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
        std::fclose(stream_);
        stream_ = nullptr;
        if (!flushed)
            close_error_ = sink_.error != 0 ? sink_.error : EIO;
        // A device or a pipe has nothing to put on a disk.
        if (close_error_ == 0 && !temporary_.empty() && fsync(sink_.fd) != 0)
            close_error_ = errno;
        if (::close(sink_.fd) != 0 && close_error_ == 0)
            close_error_ = errno;
        sink_.fd = -1;
    }
    if (close_error_ != 0)
        throw OutputError(path_, reason_of(close_error_));
}

void OutputFile::rewrite(std::uintmax_t offset, std::span<const std::uint8_t> bytes)
{
    if (!rewritable() || closed_)
        throw std::logic_error("OutputFile::rewrite: only an open temporary file can be written again");
    std::fflush(stream_);
    if (sink_.error == 0)
        sink_.error = hostio::write_all_at(sink_.fd, bytes.data(), bytes.size(), offset);
    // close() reports a failed flush only through the stream, so a failure here marks it too.
    if (sink_.error != 0)
        close_error_ = sink_.error;
}

void OutputFile::rename_into_place()
{
    if (temporary_.empty() || renamed_)
        return;
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
        throw OutputError(path_, reason_of(errno));
    renamed_ = true;
    held_.release();
}

void OutputFile::commit()
{
    close();
    rename_into_place();
    if (!temporary_.empty())
        sync_folder(folder_);
}

// ---- Outputs that belong together --------------------------------------------------------------

OutputFile& OutputSet::add(std::string path)
{
    files_.push_back(std::make_unique<OutputFile>(std::move(path)));
    return *files_.back();
}

std::uintmax_t OutputSet::commit()
{
    std::uintmax_t bytes = 0;
    for (auto& file : files_) {
        file->close();
        bytes += file->size();
    }
    {
        EndingSignalsDeferred deferred;
        for (auto& file : files_)
            file->rename_into_place();
    }
    const std::string* synced = nullptr;
    for (auto& file : files_) {
        if (!file->temporary_.empty() && (synced == nullptr || *synced != file->folder_)) {
            sync_folder(file->folder_);
            synced = &file->folder_;
        }
    }
    return bytes;
}

// ---- One output, written at once ---------------------------------------------------------------

void write_whole(const std::string& path, std::span<const std::uint8_t> bytes)
{
    OutputFile file(path);
    // A write that fails leaves its reason for commit() to report.
    std::fwrite(bytes.data(), 1, bytes.size(), file.stream());
    file.commit();
}

}  // namespace toolsupport
