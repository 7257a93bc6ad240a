#include "decoder/source.h"

#include "hostio/openfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace decoder {

namespace {

// Large enough that a whole frame (at most 65,551 bytes) always fits behind what is left of the
// block, and that a file of small frames costs one host call for many of them.
constexpr std::size_t kBlockSize = 256 * 1024;
// A small file's block holds the file whole, and costs no more than its length to make.
constexpr std::size_t kSmallestBlock = 4096;

// A pipe or a slow device may hand over less than is there; reads go on to the count or the end.
// A failed read ends the transfer where it stands, as a short one.
std::size_t read_fully(int fd, std::uint8_t* into, std::size_t count, std::int64_t at, bool positioned)
{
    std::size_t got = 0;
    while (got < count) {
        ssize_t n = positioned ? ::pread(fd, into + got, count - got, static_cast<off_t>(at) + static_cast<off_t>(got))
                               : ::read(fd, into + got, count - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

}  // namespace

Source::Source(Kind kind, int descriptor) : kind_(kind), descriptor_(descriptor) {}

std::optional<Source> Source::open_path(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return std::nullopt;
    int fd = hostio::open_without_waiting(path.c_str(), O_RDONLY);
    if (fd < 0)
        return std::nullopt;
    return owning(fd);
}

std::optional<Source> Source::open_descriptor(int descriptor)
{
    int own = descriptor < 0 ? -1 : fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return std::nullopt;
    return owning(own);
}

std::optional<Source> Source::owning(int descriptor)
{
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(descriptor);
        return std::nullopt;
    }
    Source source(S_ISREG(info.st_mode) ? Kind::kFile : Kind::kStream, descriptor);
    if (S_ISREG(info.st_mode))
        source.opened_length_ = static_cast<std::int64_t>(info.st_size);
    return source;
}

Source Source::of_bytes(std::vector<std::uint8_t> bytes)
{
    Source source(Kind::kBytes, -1);
    source.end_ = bytes.size();
    source.bytes_ = std::move(bytes);
    return source;
}

Source Source::of_reader(ReadFunction read)
{
    Source source(Kind::kStream, -1);
    source.read_ = std::move(read);
    return source;
}

Source::Source(Source&& other) noexcept
    : kind_(other.kind_), descriptor_(std::exchange(other.descriptor_, -1)), read_(std::move(other.read_)), bytes_(std::move(other.bytes_)),
      block_(std::move(other.block_)), capacity_(other.capacity_), opened_length_(other.opened_length_),
      begin_(other.begin_), end_(other.end_), block_end_(other.block_end_)
{
}

Source& Source::operator=(Source&& other) noexcept
{
    if (this != &other) {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        kind_ = other.kind_;
        descriptor_ = std::exchange(other.descriptor_, -1);
        read_ = std::move(other.read_);
        bytes_ = std::move(other.bytes_);
        block_ = std::move(other.block_);
        capacity_ = other.capacity_;
        opened_length_ = other.opened_length_;
        begin_ = other.begin_;
        end_ = other.end_;
        block_end_ = other.block_end_;
    }
    return *this;
}

Source::~Source()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

// Moves what the block holds to its start, in a block of at least `wanted` bytes.
void Source::make_room(std::size_t wanted)
{
    std::size_t held = end_ - begin_;
    if (!block_ || capacity_ < wanted) {
        // A first block, or a larger one for a file that grew past the length it was opened
        // with or a frame larger than a block. Not zeroed: every read fills what it hands out.
        std::size_t size = kBlockSize;
        if (opened_length_ >= 0 && !block_)
            size = std::clamp(static_cast<std::size_t>(opened_length_), kSmallestBlock, kBlockSize);
        capacity_ = std::max(size, 2 * wanted);
        std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[capacity_]);
        if (held > 0)
            std::memcpy(block.get(), block_.get() + begin_, held);
        block_ = std::move(block);
    } else if (begin_ > 0 && held > 0) {
        std::memmove(block_.get(), block_.get() + begin_, held);
    }
    begin_ = 0;
    end_ = held;
}

void Source::refill(std::size_t wanted)
{
    if (kind_ == Kind::kFile) {
        // A regular file fills the whole block at once. Its callers check the file's length
        // before they ask for more than a block.
        make_room(wanted);
        std::size_t got = read_fully(descriptor_, block_.get() + end_, capacity_ - end_, block_end_, true);
        end_ += got;
        block_end_ += static_cast<std::int64_t>(got);
        return;
    }
    // A pipe gives only what the frame needs, so that reading never waits for bytes beyond it,
    // into a block that grows only as what it holds arrives: a frame that claims
    // more than is sent costs no more than what was sent.
    make_room(std::min(wanted, std::max(kBlockSize, end_ - begin_)));
    while (end_ < wanted) {
        if (capacity_ == end_)
            make_room(std::min(wanted, 2 * capacity_));
        std::size_t asked = std::min(wanted, capacity_) - end_;
        std::size_t got = read_stream(block_.get() + end_, asked);
        end_ += got;
        block_end_ += static_cast<std::int64_t>(got);
        if (got < asked)
            return;
    }
}

std::size_t Source::read_stream(std::uint8_t* into, std::size_t count)
{
    if (!read_)
        return read_fully(descriptor_, into, count, 0, false);
    std::size_t got = 0;
    while (got < count) {
        std::size_t n = read_(into + got, count - got);
        if (n == 0)
            break;
        got += std::min(n, count - got);
    }
    return got;
}

bool Source::skip(std::int64_t count)
{
    if (count < 0)
        return false;
    std::int64_t at = position();
    if (at >= 0) {
        std::int64_t end = length();
        return end >= 0 && at + count <= end && seek(at + count);
    }
    while (count > 0) {
        auto piece = static_cast<std::size_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(kBlockSize)));
        if (take(piece).size() != piece)
            return false;
        count -= static_cast<std::int64_t>(piece);
    }
    return true;
}

std::span<const std::uint8_t> Source::take(std::size_t count)
{
    if (end_ - begin_ < count && kind_ != Kind::kBytes)
        refill(count);
    std::size_t n = std::min(count, end_ - begin_);
    std::span<const std::uint8_t> out(data() + begin_, n);
    begin_ += n;
    return out;
}

std::int64_t Source::position() const
{
    switch (kind_) {
    case Kind::kBytes: return static_cast<std::int64_t>(begin_);
    case Kind::kFile: return block_end_ - static_cast<std::int64_t>(end_ - begin_);
    case Kind::kStream: break;
    }
    return -1;
}

bool Source::seek(std::int64_t at)
{
    if (kind_ == Kind::kStream || at < 0)
        return false;
    if (kind_ == Kind::kBytes) {
        // As on a file, the position may stand past the end; reading there gives nothing.
        begin_ = static_cast<std::size_t>(std::min<std::int64_t>(at, static_cast<std::int64_t>(end_)));
        return true;
    }
    std::int64_t block_start = block_end_ - static_cast<std::int64_t>(end_);
    if (at >= block_start && at <= block_end_) {
        begin_ = static_cast<std::size_t>(at - block_start);
        return true;
    }
    begin_ = end_ = 0;
    block_end_ = at;
    return true;
}

std::int64_t Source::length() const
{
    if (kind_ == Kind::kBytes)
        return static_cast<std::int64_t>(end_);
    struct stat info {};
    if (kind_ == Kind::kStream || fstat(descriptor_, &info) != 0)
        return -1;
    return static_cast<std::int64_t>(info.st_size);
}

bool Source::read_at(std::int64_t at, std::span<std::uint8_t> out) const
{
    if (at < 0 || kind_ == Kind::kStream)
        return false;
    if (kind_ == Kind::kBytes) {
        if (at > static_cast<std::int64_t>(end_) || end_ - static_cast<std::size_t>(at) < out.size())
            return false;
        std::memcpy(out.data(), bytes_.data() + at, out.size());
        return true;
    }
    return read_fully(descriptor_, out.data(), out.size(), at, true) == out.size();
}

}  // namespace decoder
