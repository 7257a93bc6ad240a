#include "python/writer.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "tools/fliwrite/animationwriter.h"
#include "tools/fliwrite/fliwrite_options.h"
#include "tools/fliwrite/inputerror.h"
#include "tools/frames/recolour.h"
#include "tools/toolsupport/outputfile.h"

namespace py = pybind11;

namespace pyvumo {

namespace {

// The writer's failures, caught where the interpreter's lock may be let go: what the frames or
// options cannot make becomes a ValueError, what the output cannot take an OSError, in the tool's
// own words either way.
struct Failure {
    PyObject* type = nullptr;
    std::string message;
};

template <typename Work>
Failure failure_of(Work&& work)
{
    try {
        work();
        return {};
    } catch (const fliwrite::UsageError& e) {
        return {PyExc_ValueError, e.what()};
    } catch (const fliwrite::Refusal& e) {
        return {PyExc_ValueError, e.what()};
    } catch (const fliwrite::InputError& e) {
        return {PyExc_ValueError, e.what()};
    } catch (const std::invalid_argument& e) {
        return {PyExc_ValueError, e.what()};
    } catch (const std::out_of_range& e) {
        return {PyExc_ValueError, e.what()};
    } catch (const toolsupport::OutputError& e) {
        return {PyExc_OSError, e.what()};
    }
}

// With the interpreter's lock held.
void raise(const Failure& failure)
{
    if (failure.type == nullptr)
        return;
    PyErr_SetString(failure.type, failure.message.c_str());
    throw py::error_already_set();
}

}  // namespace

Writer::Writer(const std::vector<std::string>& words)
{
    raise(failure_of([&] {
        // The tool's parser wants a frame; the frames come one by one instead.
        std::vector<std::string> args = words;
        args.insert(args.end(), {"--", "frame"});
        fliwrite::Options options = fliwrite::parse_options(args);
        options.frames.clear();
        // As the tool, it does not write over the fixed palette it reads.
        if (options.fixed_palette)
            toolsupport::refuse_an_input(options.output, std::vector<std::string>{*options.fixed_palette});
        recolour_ = std::make_unique<frames::Recolour>(fliwrite::colour_settings(options));
        writer_ = std::make_unique<fliwrite::AnimationWriter>(options);
    }));
}

Writer::~Writer() = default;

bool Writer::learns() const
{
    return recolour_->learns();
}

// The frame as the tool's inputs come: indices and a palette, or 8-bit red, green, blue and alpha
// a pixel, opaque where the array has no alpha.
frames::Frame Writer::frame_of(const Array& picture, const std::optional<Array>& palette, std::size_t index) const
{
    if (!writer_)
        throw py::value_error("the file is already written");
    frames::Frame frame;
    if (palette) {
        if (picture.ndim() != 2)
            throw py::value_error("a frame's pixels must be height x width colour indices");
        if (palette->size() != 768)
            throw py::value_error("a palette must be 256 colours of red, green and blue (256 x 3 or 768 values)");
        frame.size = {static_cast<int>(std::min<py::ssize_t>(picture.shape(1), INT32_MAX)),
                      static_cast<int>(std::min<py::ssize_t>(picture.shape(0), INT32_MAX))};
        frame.picture.assign(picture.data(), picture.data() + picture.size());
        frame.palette.assign(palette->data(), palette->data() + palette->size());
        return frame;
    }
    if (picture.ndim() != 3 || (picture.shape(2) != 3 && picture.shape(2) != 4))
        throw py::value_error("a true-colour frame must be height x width x 3 (RGB) or x 4 (RGBA) components");
    const std::string name = "frame " + std::to_string(index);
    raise(failure_of([&] {
        frames::check_picture_size(name, static_cast<std::uint64_t>(picture.shape(1)),
                                   static_cast<std::uint64_t>(picture.shape(0)));
    }));
    frame.size = {static_cast<int>(picture.shape(1)), static_cast<int>(picture.shape(0))};
    const auto channels = static_cast<std::size_t>(picture.shape(2));
    const std::size_t pixels = frame.size.pixels();
    const std::uint8_t* from = picture.data();
    frame.rgba.resize(4 * pixels);
    for (std::size_t i = 0; i < pixels; ++i, from += channels) {
        std::copy(from, from + 3, &frame.rgba[4 * i]);
        frame.rgba[4 * i + 3] = channels == 4 ? from[3] : 255;
    }
    return frame;
}

void Writer::learn(const Array& picture, const std::optional<Array>& palette)
{
    if (frames_ != 0)
        throw py::value_error("every frame's colours are learnt before the first frame is added");
    frames::Frame frame = frame_of(picture, palette, learnt_);
    {
        py::gil_scoped_release unlocked;
        recolour_->learn(frame);
    }
    ++learnt_;
}

void Writer::add(const Array& picture, const std::optional<Array>& palette)
{
    frames::Frame frame = frame_of(picture, palette, frames_);
    const std::string name = "frame " + std::to_string(frames_);
    Failure failure;
    {
        py::gil_scoped_release unlocked;
        failure = failure_of([&] {
            frames::Coloured coloured = recolour_->colour(frame);
            writer_->add({frame.size, std::move(coloured.picture), std::move(coloured.palette), false}, name);
        });
    }
    raise(failure);
    ++frames_;
}

void Writer::finish()
{
    if (!writer_)
        throw py::value_error("the file is already written");
    Failure failure;
    {
        py::gil_scoped_release unlocked;
        failure = failure_of([&] { writer_->finish(); });
    }
    writer_.reset();
    raise(failure);
}

void bind_writer(py::module_& module)
{
    py::class_<Writer>(module, "Writer")
        .def(py::init<const std::vector<std::string>&>(), py::arg("words"))
        .def_property_readonly("learns", &Writer::learns)
        .def("learn", &Writer::learn, py::arg("picture"), py::arg("palette") = py::none())
        .def("add", &Writer::add, py::arg("picture"), py::arg("palette") = py::none())
        .def("finish", &Writer::finish);
}

}  // namespace pyvumo
