#include "python/wholefile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace py = pybind11;

namespace pyvumo {

namespace {

constexpr std::size_t kPaletteBytes = 768;
constexpr std::size_t kStartBytes = sizeof(std::int64_t);

// A numpy array of `shape` over `data`, which it frees when the array goes.
template <typename T>
py::array owning_array(std::vector<py::ssize_t> shape, std::uint8_t* data)
{
    py::capsule owner(data, [](void* block) { std::free(block); });
    return py::array_t<T>(shape, reinterpret_cast<T*>(data), owner);
}

}  // namespace

bool GrowingBytes::resize(std::size_t bytes)
{
    // Never 0, so that an animation of no frames still has a block for its empty arrays.
    bytes = std::max<std::size_t>(bytes, 1);
    auto* grown = static_cast<std::uint8_t*>(std::realloc(data_, bytes));
    if (grown == nullptr)
        return false;
    data_ = grown;
    size_ = bytes;
    return true;
}

std::uint8_t* GrowingBytes::release()
{
    if (data_ == nullptr && !resize(1))
        throw std::bad_alloc();
    size_ = 0;
    return std::exchange(data_, nullptr);
}

WholeFile::WholeFile(std::size_t picture_size, std::size_t max_bytes, std::size_t claimed, std::int64_t pause_units)
    : picture_size_(picture_size), max_frames_(max_bytes / (picture_size + kPaletteBytes + kStartBytes)),
      claimed_(claimed), pause_units_(pause_units)
{
}

// The first step is the header's claim, within max_bytes; each further one doubles what is held.
bool WholeFile::grow()
{
    if (capacity_ >= max_frames_)
        return false;
    std::size_t wanted = capacity_ == 0 ? std::max<std::size_t>(claimed_, 1) : 2 * capacity_;
    wanted = std::min(wanted, max_frames_);
    if (!pixels_.resize(wanted * picture_size_) || !palettes_.resize(wanted * kPaletteBytes) ||
        !starts_.resize(wanted * kStartBytes))
        return false;
    capacity_ = wanted;
    return true;
}

bool WholeFile::append(const std::uint8_t* pixels, const std::array<std::uint8_t, 768>& colours, std::int64_t index)
{
    if (frames_ == capacity_ && !grow())
        return false;
    std::memcpy(pixels_.data() + frames_ * picture_size_, pixels, picture_size_);
    std::memcpy(palettes_.data() + frames_ * kPaletteBytes, colours.data(), kPaletteBytes);
    std::int64_t start = index * pause_units_;
    std::memcpy(starts_.data() + frames_ * kStartBytes, &start, kStartBytes);
    ++frames_;
    return true;
}

bool WholeFile::append_rest(vumo::Animation& animation)
{
    while (const vumo::Frame* frame = animation.next()) {
        if (!append(frame->pixels.data(), frame->colours, frame->index))
            return false;
    }
    return true;
}

py::tuple WholeFile::arrays(int width, int height)
{
    // Down to the frames decoded: a shrinking realloc gives the pages past them back in place.
    std::size_t frames = frames_;
    pixels_.resize(frames * picture_size_);
    palettes_.resize(frames * kPaletteBytes);
    starts_.resize(frames * kStartBytes);
    auto count = static_cast<py::ssize_t>(frames);
    py::array pixels = owning_array<std::uint8_t>({count, height, width}, pixels_.release());
    py::array palettes = owning_array<std::uint8_t>({count, 256, 3}, palettes_.release());
    py::array starts = owning_array<std::int64_t>({count}, starts_.release());
    return py::make_tuple(pixels, palettes, starts);
}

}  // namespace pyvumo
