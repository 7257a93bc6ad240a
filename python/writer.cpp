/*
 * Lets Python build an animation file one frame at a time through the command-line tool's own
 * option parser and writer. The constructor turns the option words into an AnimationWriter, each
 * add hands it one copied frame, and finish completes the file and drops the writer, after which
 * both calls are refused. Encoding and output run without the interpreter's lock, so failures
 * there are carried back as plain data and raised once the lock is held again.
 */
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

// The writer's failures, caught where the interpreter's lock may be let go: what the frames or
// options cannot make becomes a ValueError, what the output cannot take an OSError, in the tool's
// own words either way.
struct Failure {
    // Null means the work succeeded; otherwise a borrowed pointer to a built-in exception type, so
    // no reference is counted.
    PyObject* type = nullptr;
    std::string message;
};

// Makes no Python calls, so it can run with or without the lock. Exceptions of other types pass
// through to the caller.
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
        writer_ = std::make_unique<fliwrite::AnimationWriter>(options);
    }));
}

// Defined here because unique_ptr can only delete AnimationWriter where the type is complete; the
// header just declares it.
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
    // The arrays are copied while the lock is held, as other Python threads may change them once
    // it is released.
    fliwrite::InputFrame frame;
    // numpy's shape is height first. Clamping before the cast keeps a huge dimension from wrapping
    // to a negative int.
    frame.size = {static_cast<int>(std::min<py::ssize_t>(picture.shape(1), INT32_MAX)),
                  static_cast<int>(std::min<py::ssize_t>(picture.shape(0), INT32_MAX))};
    frame.picture.assign(picture.data(), picture.data() + picture.size());
    frame.palette.assign(palette.data(), palette.data() + palette.size());
    std::string name = "frame " + std::to_string(frames_);
    Failure failure;
    {
        py::gil_scoped_release unlocked;
        failure = failure_of([&] { writer_->add(std::move(frame), name); });
    }
    // Outside the block above, since setting a Python error needs the lock back.
    raise(failure);
    // Reached only on success, so a refused frame's number is used again by the next one.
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
    // Dropped before raising, so a failed finish also ends the writer and cannot be retried.
    writer_.reset();
    raise(failure);
}

void bind_writer(py::module_& module)
{
    py::class_<Writer>(module, "Writer")
        .def(py::init<const std::vector<std::string>&>(), py::arg("words"))
        .def("add", &Writer::add, py::arg("picture"), py::arg("palette"))
        .def("finish", &Writer::finish);
}

}  // namespace pyvumo
