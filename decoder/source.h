// The bytes of one file, read with the host's own calls: a file opened by path or handed over as a
// descriptor, or bytes in memory. A regular file is read ahead in large blocks from where reading
// stands, so each of its bytes crosses from the host about once and a frame's bytes are handed out
// where they lie in the block; a pipe or a device is read in order and cannot be repositioned, as
// the PC's DOS would have it. A caller's own read function (a language binding's file object) is
// read as a pipe is: only as far as the frames need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace decoder {

// Up to `count` bytes into `into`: how many it put there, 0 at the end (or where it failed, which
// its owner keeps to tell). Fewer than asked is no end: it is called again for the rest.
using ReadFunction = std::function<std::size_t(std::uint8_t* into, std::size_t count)>;

class Source {
public:
    // Opens `path` for reading as the player's DOS does: a directory, a name with a zero byte in
    // it, or one that cannot be opened gives no source.
    static std::optional<Source> open_path(const std::string& path);
    // Reads from a duplicate of `descriptor`, which the caller keeps; a regular file is read from
    // its start whatever the descriptor's position, anything else from where it stands.
    static std::optional<Source> open_descriptor(int descriptor);
    static Source of_bytes(std::vector<std::uint8_t> bytes);
    // Reads with `read`, from where it stands, as a pipe: never repositioned, no length.
    static Source of_reader(ReadFunction read);

    Source(Source&& other) noexcept;
    Source& operator=(Source&& other) noexcept;
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
    ~Source();

    // Up to `count` bytes from the reading position on, fewer only at the end of the file or where
    // the host fails a read; reading moves on past them. They stay valid until the next call.
    // Beyond a block's size the buffer grows with what arrives, so a count that a pipe does not
    // send costs no more than what it sent; a caller of a regular file checks length() first.
    std::span<const std::uint8_t> take(std::size_t count);
    // Moves the reading position on by `count` bytes; false where the file ends first.
    bool skip(std::int64_t count);

    // The reading position, or -1 where the file has none (a pipe).
    std::int64_t position() const;
    // Moves the reading position to `at` from the start; false where the file cannot be
    // repositioned, and then nothing changes.
    bool seek(std::int64_t at);
    // The file's length as it is now, or -1 where it has none.
    std::int64_t length() const;
    // Reads out.size() bytes at `at` without moving the reading position; false when fewer are there.
    bool read_at(std::int64_t at, std::span<std::uint8_t> out) const;

private:
    enum class Kind { kBytes, kFile, kStream };
    Source(Kind kind, int descriptor);
    // Takes `descriptor` as its own, and closes it where it is refused.
    static std::optional<Source> owning(int descriptor);

    void make_room(std::size_t wanted);
    std::size_t read_stream(std::uint8_t* into, std::size_t count);
    void refill(std::size_t wanted);

    std::uint8_t* data() { return kind_ == Kind::kBytes ? bytes_.data() : block_.get(); }
    const std::uint8_t* data() const { return kind_ == Kind::kBytes ? bytes_.data() : block_.get(); }

    Kind kind_;
    int descriptor_ = -1;
    ReadFunction read_;                      // for a stream that is not a descriptor
    std::vector<std::uint8_t> bytes_;        // the whole file, for bytes
    std::unique_ptr<std::uint8_t[]> block_;  // the block read ahead, for a file or a stream
    std::size_t capacity_ = 0;               // of block_
    std::int64_t opened_length_ = -1;        // a regular file's length when it was opened
    std::size_t begin_ = 0;                  // the reading position within bytes_
    std::size_t end_ = 0;                    // the end of what bytes_ holds
    std::int64_t block_end_ = 0;             // the file's offset of bytes_[end_], for a file or a stream
};

}  // namespace decoder
