// vumo.Frame: a decoded frame handed to Python, which owns its picture and its colours, or, from
// Animation.frames(copy=False), lends the decoder's own picture until the next step. It is a type
// of Python's C API rather than a pybind11 class: one is made at every step of an iteration, and
// making a pybind11 instance takes as long as decoding a small delta frame, ten times as long as
// this type's.
#pragma once

#include <Python.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "animation/animation.h"

namespace pyvumo {

using Colours = std::array<std::uint8_t, 768>;

// The pictures an animation's frames have had come back here when Python lets go of them, to be
// copied into again: a picture as large as a frame, allocated afresh each time, is mapped and
// faulted in anew, and threads doing that at once wait on each other in the kernel.
class PicturePool {
public:
    explicit PicturePool(std::size_t picture_size) : picture_size_(picture_size) {}
    std::size_t picture_size() const { return picture_size_; }
    std::unique_ptr<std::uint8_t[]> take();
    void give_back(std::unique_ptr<std::uint8_t[]> picture);

private:
    // More than two of the largest batches ahead of the decoder hold.
    static constexpr std::size_t kKeptBytes = std::size_t{16} << 20;

    std::size_t picture_size_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<std::uint8_t[]>> free_;
};

// A picture of the pool's, given back to it when it goes.
class PooledPicture {
public:
    explicit PooledPicture(std::shared_ptr<PicturePool> pool) : pool_(std::move(pool)), bytes_(pool_->take()) {}
    PooledPicture(PooledPicture&&) noexcept = default;
    PooledPicture& operator=(PooledPicture&&) noexcept = default;
    ~PooledPicture()
    {
        if (bytes_)
            pool_->give_back(std::move(bytes_));
    }

    std::uint8_t* data() const { return bytes_.get(); }

private:
    std::shared_ptr<PicturePool> pool_;
    std::unique_ptr<std::uint8_t[]> bytes_;
};

// The decoder's own picture lent to the frames of frames(copy=False): valid while `current`, that
// is until the decoder steps on, which it does only while no buffer of it is exported. Read and
// changed with the interpreter's lock held, so that a check and the step cannot interleave.
struct PictureLoan {
    std::shared_ptr<const void> owner;  // keeps the picture's memory (the decoder) alive
    const std::uint8_t* pixels = nullptr;
    Py_ssize_t exports = 0;  // buffers handed out and not yet released
    bool current = true;
};

// A frame as the decoder gave it: the picture its own (copied out with the interpreter's lock let
// go) or lent, the colours shared with the frames around it that have the same.
struct DecodedFrame {
    std::optional<PooledPicture> picture;
    std::shared_ptr<PictureLoan> loan;  // where the picture is lent instead
    std::shared_ptr<const Colours> colours;
    std::int64_t index = 0;
    int number = 0;
    int pass = 0;
    bool ring = false;
    double start = 0;
};

// What every frame of an animation has alike: its size, and the pause, in the file's own unit and
// in seconds.
struct FrameShape {
    int width = 0;
    int height = 0;
    std::int64_t pause_units = 0;
    double pause_seconds = 0;
};

// Makes the type; called once, when the module is imported. Null with Python's error set where it
// cannot be made.
PyObject* make_frame_type();

// A new Frame of type `type` (made by make_frame_type) holding `decoded`; null with Python's error
// set where it cannot be made. With the interpreter's lock held.
PyObject* new_frame(PyObject* type, DecodedFrame&& decoded, const FrameShape& shape);

}  // namespace pyvumo
