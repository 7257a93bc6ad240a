// vumo.write(): a FLI or FLC file made of frames handed over one at a time, through
// vumo-fliwrite's own writer (tools/fliwrite/animationwriter.h), so that the same pictures,
// palettes and options make the same file as the tool.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace fliwrite {
class AnimationWriter;
}

namespace pyvumo {

class Writer {
public:
    // `words` are the tool's options without frames (-o OUT, -s, --ms, --flc, --aspect).
    // Throws ValueError where the tool would refuse them.
    explicit Writer(const std::vector<std::string>& words);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // A picture of height x width colour indices and 256 colours of 8-bit red, green and blue.
    void add(const pybind11::array_t<std::uint8_t, pybind11::array::c_style>& picture,
             const pybind11::array_t<std::uint8_t, pybind11::array::c_style>& palette);
    // The ring frame and the header; the file then has its name.
    void finish();

private:
    std::unique_ptr<fliwrite::AnimationWriter> writer_;
    std::size_t frames_ = 0;
};

// Binds Writer into the module as _vumo.Writer.
void bind_writer(pybind11::module_& module);

}  // namespace pyvumo
