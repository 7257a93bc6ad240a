/*
 * Tells what kind of animation a path holds from its first bytes, and hands out the file from its
 * start as often as asked. The constructor reads those bytes, refuses an unknown kind, and copies
 * anything but a regular file into a temporary file, beginning with the bytes already taken.
 * open() then either opens the path anew or duplicates the temporary file's descriptor. Duplicates
 * share one file position, so one reader must be done before open() is called again.
 */
#include "tools/frames/input.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "tools/frames/inputerror.h"

namespace frames {

using writer::Bytes;

namespace {

// The longest signature needs this many: WebP's second word is at bytes 8 to 11.
constexpr std::size_t kKindBytes = 12;

bool starts_with(const unsigned char* bytes, std::size_t size, std::size_t at, const char* text)
{
    std::size_t length = std::strlen(text);
    return size >= at + length && std::memcmp(bytes + at, text, length) == 0;
}

// A file whose status cannot be had counts as not regular, and so is spooled.
bool regular(std::FILE* file)
{
    struct stat info {};
    return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

// No input the tool reads can be larger: FLI's and FLC's sizes and WebP's are 32-bit fields.
constexpr std::uint64_t kMaxSpooled = std::uint64_t{1} << 32;

InputFile spooled(const Bytes& first, std::FILE* from, const std::string& path)
{
    InputFile spool(std::tmpfile());
    if (!spool)
        throw InputError(path, "no temporary file to hold it");
    if (std::fwrite(first.data(), 1, first.size(), spool.get()) != first.size())
        throw InputError(path, "the temporary file that holds it is full");
    std::vector<char> buffer(1 << 16);
    std::uint64_t held = first.size();
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), from)) {
        if (std::fwrite(buffer.data(), 1, n, spool.get()) != n)
            throw InputError(path, "the temporary file that holds it is full");
        held += n;
        if (held > kMaxSpooled)
            throw InputError(path, "is more than 4 GiB, more than any input the tool reads");
    }
    // fread gives 0 both at the end and on an error; without this test a failed read would pass
    // for a shorter file.
    if (std::ferror(from))
        throw InputError(path, std::strerror(errno));
    // open() reads through the descriptor, past this stream's buffer, so what is still buffered
    // must be written out first.
    if (std::fflush(spool.get()) != 0)
        throw InputError(path, "the temporary file that holds it is full");
    return spool;
}

}  // namespace

// `kind` is written only on a match; a file too short for a signature does not match it.
bool kind_of(const unsigned char* bytes, std::size_t size, InputKind& kind)
{
    static const unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= sizeof kPngSignature && std::memcmp(bytes, kPngSignature, sizeof kPngSignature) == 0)
        kind = InputKind::kPng;
    else if (starts_with(bytes, size, 0, "GIF87a") || starts_with(bytes, size, 0, "GIF89a"))
        kind = InputKind::kGif;
    else if (starts_with(bytes, size, 0, "RIFF") && starts_with(bytes, size, 8, "WEBP"))
        kind = InputKind::kWebp;
    else if (size >= 6 && bytes[4] == 0x11 && bytes[5] == 0xAF)
        kind = InputKind::kFli;
    else if (size >= 6 && bytes[4] == 0x12 && bytes[5] == 0xAF)
        kind = InputKind::kFlc;
    else
        return false;
    return true;
}

Input::Input(std::string path) : path_(std::move(path))
{
    InputFile file = open_input(path_);
    // The kind is known before anything else is read, so that a device without end (or a file
    // of another kind) is refused at once.
    Bytes first = read_at_most(file.get(), path_, kKindBytes);
    if (!kind_of(first.data(), first.size(), kind_))
        throw InputError(path_, "is not a PNG, GIF, WebP, FLI or FLC file");
    if (!regular(file.get()))
        spool_ = spooled(first, file.get(), path_);
}

InputFile Input::open() const
{
    if (!spool_)
        return open_input(path_);
    int copy = dup(fileno(spool_.get()));
    if (copy < 0 || lseek(copy, 0, SEEK_SET) != 0) {
        // close() may change errno, so the reason is kept first.
        int error = errno;
        if (copy >= 0)
            ::close(copy);
        throw InputError(path_, std::strerror(error));
    }
    // Once fdopen succeeds the stream owns the descriptor; only on failure is it closed by hand.
    InputFile file(fdopen(copy, "rb"));
    if (!file) {
        ::close(copy);
        throw InputError(path_, "out of memory");
    }
    return file;
}

}  // namespace frames
