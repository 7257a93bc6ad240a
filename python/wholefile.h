// Animation.read(): the rest of a file decoded at once, without the interpreter's lock, into
// blocks that numpy arrays then own without a copy: the pictures (frames x height x width), the
// colours (frames x 256 x 3) and the starts in the file's own unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <pybind11/numpy.h>

#include "animation/animation.h"

namespace pyvumo {

// Bytes that grow by realloc: glibc's realloc of a block of more than a few hundred kilobytes
// moves its pages (mremap) rather than copying them, so the pictures grow in steps, to the frames
// actually decoded, at no cost but the pages touched.
class GrowingBytes {
public:
    GrowingBytes() = default;
    GrowingBytes(const GrowingBytes&) = delete;
    GrowingBytes& operator=(const GrowingBytes&) = delete;
    ~GrowingBytes() { std::free(data_); }

    // At least `bytes`; false, and nothing changed, where the memory cannot be had.
    bool resize(std::size_t bytes);
    std::uint8_t* data() const { return data_; }
    // The block, now the caller's, to free with std::free.
    std::uint8_t* release();

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

class WholeFile {
public:
    // For pictures of `picture_size` bytes, at most `max_bytes` in all, `claimed` frames expected
    // (a header's claim, which only sets the first step).
    WholeFile(std::size_t picture_size, std::size_t max_bytes, std::size_t claimed, std::int64_t pause_units);

    // False where the frame would take the arrays past max_bytes (or past what the system gives).
    bool append(const std::uint8_t* pixels, const std::array<std::uint8_t, 768>& colours, std::int64_t index);
    // Appends every frame left in `animation`; false where max_bytes ended it first.
    bool append_rest(vumo::Animation& animation);

    std::size_t frames() const { return frames_; }
    // The arrays (pixels, palettes, starts), with the interpreter's lock held.
    pybind11::tuple arrays(int width, int height);

private:
    bool grow();

    std::size_t picture_size_;
    std::size_t max_frames_;
    std::size_t capacity_ = 0;
    std::size_t frames_ = 0;
    std::size_t claimed_;
    std::int64_t pause_units_;
    GrowingBytes pixels_, palettes_, starts_;
};

}  // namespace pyvumo
