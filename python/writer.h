// vumo.write(): a FLI or FLC file made of frames handed over one at a time, through
// vumo-fliwrite's own writer (tools/fliwrite/animationwriter.h) and its colour rules
// (frames::Recolour), so that the same pictures, palettes and options make the same file as the
// tool.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace fliwrite {
class AnimationWriter;
}
namespace frames {
class Recolour;
struct Frame;
}

namespace pyvumo {

using Array = pybind11::array_t<std::uint8_t, pybind11::array::c_style>;

class Writer {
public:
    // `words` are the tool's options without frames (-o OUT, -s, --ms, --flc, --aspect and the
    // colour options). Throws ValueError where the tool would refuse them.
    explicit Writer(const std::vector<std::string>& words);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Whether every frame must go through learn() before the first add(): one palette for all.
    bool learns() const;
    // A frame: a picture of height x width colour indices with its palette, 256 colours of 8-bit
    // red, green and blue; or, without a palette, height x width x 3 (red, green, blue) or x 4
    // (and alpha) components. Its colours are made to fit the file as the tool's are.
    void add(const Array& picture, const std::optional<Array>& palette);
    // The same frame's colours, for the one palette of them all.
    void learn(const Array& picture, const std::optional<Array>& palette);
    // The ring frame and the header; the file then has its name.
    void finish();

private:
    frames::Frame frame_of(const Array& picture, const std::optional<Array>& palette, std::size_t index) const;

    std::unique_ptr<frames::Recolour> recolour_;
    std::unique_ptr<fliwrite::AnimationWriter> writer_;
    std::size_t frames_ = 0;
    std::size_t learnt_ = 0;
};

// Binds Writer into the module as _vumo.Writer.
void bind_writer(pybind11::module_& module);

}  // namespace pyvumo
