// A host file as the DOS services reach it. A program reads a FLI file in many small pieces (each
// frame's 16-byte header, then its data), and a host read costs far more than the bytes it moves;
// so a regular file is read ahead in blocks of 64 KiB, as DOS's own disk buffers did, and each DOS
// read is served from the block while it lasts. What is read ahead is dropped whenever the program
// waits (drop_block), so a file that changes during playback is seen as it is at the next frame.
// Since a block would be dropped at the next wait, the first reads after a wait (or the open) take
// from the host only what they ask for: enough for a player, which waits before each frame and
// reads the frame's header and then its data (in two pieces where it is over 48 KiB), to read each
// byte of the file once; a program that reads on without waiting, as a decoder going through a
// whole file does, is read ahead from its fifth read on. The position that DOS reports and seeks
// from is the program's own. Anything else (a pipe, a device) is read only as far as the program
// asks, so that nothing is taken from it early.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include <sys/types.h>

namespace machine {

class HostFile {
public:
    // Takes over the descriptor, which it closes. `regular`: a regular file, read ahead.
    HostFile(int descriptor, bool regular);
    ~HostFile();
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;

    // Reads to the count or to the end of the file, as DOS does: the bytes read, or -1 when the
    // host failed.
    std::ptrdiff_t read(std::span<std::uint8_t> into);
    // Writes what the host takes: the bytes written, or -1 when it took none and failed.
    std::ptrdiff_t write(std::span<const std::uint8_t> from);
    // As lseek; -1 when the host refused, and then the position stays.
    off_t seek(off_t offset, int whence);
    // Forgets what was read ahead: the next read asks the host again, for what it asks only.
    void drop_block()
    {
        block_length_ = 0;
        reads_since_drop_ = 0;
    }

private:
    // How much a host read into the block takes when `wanted` bytes are still to be read.
    std::size_t read_ahead_size(std::size_t wanted) const;
    // Hands out what the block holds from the position on, up to what is asked; the count.
    std::size_t take_from_block(std::span<std::uint8_t> into);
    // One host read or write at the position (for a regular file) or at the host's own offset.
    std::ptrdiff_t transfer_in(std::span<std::uint8_t> into);
    std::ptrdiff_t transfer_out(std::span<const std::uint8_t> from);

    int descriptor_;
    bool regular_;
    // A regular file is reached at the program's position only (pread, pwrite), so that the
    // block needs no host offset kept in step with it.
    off_t position_ = 0;
    std::unique_ptr<std::uint8_t[]> block_;  // kBlockSize bytes, allocated at the first read
    off_t block_start_ = 0;                  // the file's bytes [block_start_, + block_length_)
    std::size_t block_length_ = 0;
    int reads_since_drop_ = 0;  // or since the open
};

}  // namespace machine
