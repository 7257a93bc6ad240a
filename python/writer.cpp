#include "python/writer.h"

#include <pybind11/stl.h>

#include <stdexcept>
#include <utility>

#include "tools/fliwrite/animationwriter.h"
#include "tools/fliwrite/fliwrite_options.h"
#include "tools/fliwrite/inputerror.h"
#include "tools/toolsupport/outputfile.h"

namespace py = pybind11;

namespace pyvumo {

namespace {

// The writer's failures as Python's: what the frames or options cannot make is a ValueError,
// what the output cannot take an OSError; the tool's own words either way.
template <typename Work>
void as_python(Work&& work)
{
    try {
        work();
    } catch (const fliwrite::UsageError& e) {
        throw py::value_error(e.what());
    } catch (const fliwrite::Refusal& e) {
        throw py::value_error(e.what());
    } catch (const fliwrite::InputError& e) {
        throw py::value_error(e.what());
    } catch (const std::invalid_argument& e) {
        throw py::value_error(e.what());
    } catch (const std::out_of_range& e) {
        throw py::value_error(e.what());
    } catch (const toolsupport::OutputError& e) {
        PyErr_SetString(PyExc_OSError, e.what());
        throw py::error_already_set();
    }
}

}  // namespace

Writer::Writer(const std::vector<std::string>& words)
{
    as_python([&] {
        // The tool's parser wants a frame; the frames come one by one instead.
        std::vector<std::string> args = words;
        args.insert(args.end(), {"--", "frame"});
        fliwrite::Options options = fliwrite::parse_options(args);
        options.frames.clear();
        writer_ = std::make_unique<fliwrite::AnimationWriter>(options);
    });
}

Writer::~Writer() = default;

void Writer::add(const py::array_t<std::uint8_t, py::array::c_style>& picture,
                 const py::array_t<std::uint8_t, py::array::c_style>& palette)
{
    if (!writer_)
        throw py::value_error("the file is already written");
    if (picture.ndim() != 2)
        throw py::value_error("a frame's pixels must be height x width colour indices");
    if (palette.size() != 768)
        throw py::value_error("a palette must be 256 colours of red, green and blue (256 x 3 or 768 values)");
    fliwrite::InputFrame frame;
    frame.size = {static_cast<int>(std::min<py::ssize_t>(picture.shape(1), INT32_MAX)),
                  static_cast<int>(std::min<py::ssize_t>(picture.shape(0), INT32_MAX))};
    frame.picture.assign(picture.data(), picture.data() + picture.size());
    frame.palette.assign(palette.data(), palette.data() + palette.size());
    std::string name = "frame " + std::to_string(frames_);
    {
        py::gil_scoped_release unlocked;
        as_python([&] { writer_->add(std::move(frame), name); });
    }
    ++frames_;
}

void Writer::finish()
{
    if (!writer_)
        throw py::value_error("the file is already written");
    py::gil_scoped_release unlocked;
    as_python([&] { writer_->finish(); });
    writer_.reset();
}

void bind_writer(py::module_& module)
{
    py::class_<Writer>(module, "Writer")
        .def(py::init<const std::vector<std::string>&>(), py::arg("words"))
        .def("add", &Writer::add, py::arg("picture"), py::arg("palette"))
        .def("finish", &Writer::finish);
}

}  // namespace pyvumo
