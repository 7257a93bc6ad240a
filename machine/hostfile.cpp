#include "machine/hostfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace machine {

namespace {

constexpr std::size_t kBlockSize = 0x10000;
// Reads after a wait that take from the host only what they ask for: the file's header, a frame's
// header and its data in two pieces, in the longest case (the first frame).
constexpr int kExactReads = 4;

}  // namespace

HostFile::HostFile(int descriptor, bool regular) : descriptor_(descriptor), regular_(regular) {}

HostFile::~HostFile() { ::close(descriptor_); }

std::ptrdiff_t HostFile::read(std::span<std::uint8_t> into)
{
    std::size_t got = take_from_block(into);
    // A pipe or a slow device may hand over less than is there; DOS reads to the count or the end.
    while (got < into.size()) {
        std::span<std::uint8_t> rest = into.subspan(got);
        std::ptrdiff_t n = 0;
        if (regular_) {
            if (!block_)
                block_.reset(new std::uint8_t[kBlockSize]);  // not zeroed: every read fills what it uses
            n = transfer_in(std::span(block_.get(), read_ahead_size(rest.size())));
            block_start_ = position_;
            block_length_ = n > 0 ? static_cast<std::size_t>(n) : 0;
            if (n > 0)
                n = static_cast<std::ptrdiff_t>(take_from_block(rest));
        } else {
            n = transfer_in(rest);
        }
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (reads_since_drop_ < kExactReads)
        ++reads_since_drop_;
    return static_cast<std::ptrdiff_t>(got);
}

std::size_t HostFile::read_ahead_size(std::size_t wanted) const
{
    return reads_since_drop_ < kExactReads ? wanted : kBlockSize;
}

std::ptrdiff_t HostFile::write(std::span<const std::uint8_t> from)
{
    drop_block();  // it may hold what is written over now
    std::size_t put = 0;
    while (put < from.size()) {
        std::ptrdiff_t n = transfer_out(from.subspan(put));
        if (n <= 0)
            break;
        put += static_cast<std::size_t>(n);
        if (regular_)
            position_ += n;
    }
    if (put == 0 && !from.empty())
        return -1;
    return static_cast<std::ptrdiff_t>(put);
}

off_t HostFile::seek(off_t offset, int whence)
{
    if (!regular_)
        return ::lseek(descriptor_, offset, whence);
    off_t target = 0;
    switch (whence) {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = position_ + offset; break;
    default: target = ::lseek(descriptor_, offset, whence); break;  // only the host knows the end
    }
    if (target < 0) {
        errno = EINVAL;
        return -1;
    }
    position_ = target;
    return position_;
}

std::size_t HostFile::take_from_block(std::span<std::uint8_t> into)
{
    if (position_ < block_start_ || position_ - block_start_ >= static_cast<off_t>(block_length_))
        return 0;
    auto from = static_cast<std::size_t>(position_ - block_start_);
    std::size_t n = std::min(block_length_ - from, into.size());
    std::memcpy(into.data(), block_.get() + from, n);
    position_ += static_cast<off_t>(n);
    return n;
}

std::ptrdiff_t HostFile::transfer_in(std::span<std::uint8_t> into)
{
    for (;;) {
        ssize_t n = regular_ ? ::pread(descriptor_, into.data(), into.size(), position_)
                             : ::read(descriptor_, into.data(), into.size());
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

std::ptrdiff_t HostFile::transfer_out(std::span<const std::uint8_t> from)
{
    for (;;) {
        ssize_t n = regular_ ? ::pwrite(descriptor_, from.data(), from.size(), position_)
                             : ::write(descriptor_, from.data(), from.size());
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

}  // namespace machine
