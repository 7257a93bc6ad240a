// vumo._vumo: the decoding API (vumo::Animation) and the converter's own conversion, for Python.
// It is kept thin: the Python package (vumo/__init__.py) turns sources into paths or bytes, failures
// into exceptions and times into fractions; this file only moves frames across, each a copy that
// Python owns, and lets go of the interpreter's lock while a file is read, decoded or converted, so
// that threads decode several files at once.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "animation/animation.h"
#include "python/frameobject.h"
#include "tools/fliexport/convertfile.h"
#include "tools/fliexport/fliexport_options.h"
#include "tools/fliexport/outputplan.h"
#include "tools/fliexport/progressline.h"
#include "tools/toolsupport/outputfile.h"

namespace py = pybind11;

namespace {

// How many threads are decoding a batch, with the interpreter's lock let go, in all animations.
std::atomic<int> threads_decoding{0};

// One open animation. Python threads may share it, but the decoder is used by one at a time: the
// mutex is taken with the interpreter's lock let go, so that neither waits for the other.
class PyAnimation {
public:
    PyAnimation(vumo::Animation animation, py::object failure)
        : animation_(std::move(animation)), shape_(shape_of(*animation_)),
          pool_(std::make_shared<pyvumo::PicturePool>(picture_size(*animation_))), failure_(std::move(failure))
    {
    }

    const vumo::Animation& animation() const
    {
        if (!animation_)
            throw py::value_error("the animation is closed");
        return *animation_;
    }

    // The next frame, a new reference; or null, with the failure raised where a frame failed, and
    // with nothing raised at the end (which tells Python's iteration to stop).
    PyObject* next_frame(PyObject* frame_type)
    {
        vumo::Status ending;
        std::string message;
        std::optional<pyvumo::DecodedFrame> frame = next(ending, message);
        if (frame)
            return pyvumo::new_frame(frame_type, std::move(*frame), shape_);
        if (!ending.ok()) {
            py::object error = failure_(ending.code, message);
            PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
        }
        return nullptr;
    }

    std::int64_t frames_handed_out() const { return handed_out_; }

    void close()
    {
        py::gil_scoped_release unlocked;
        std::lock_guard<std::mutex> lock(mutex_);
        animation_.reset();
        ahead_.clear();
        taken_ = 0;
    }

    bool closed() const { return !animation_; }

private:
    // While other threads decode too, enough frames for a batch to take far longer than a
    // hand-over of the lock, few enough that the pictures it copies into stay in the cache and
    // are not faulted in afresh for every file (on eight threads, against one: a megabyte 1.7
    // times, half a megabyte and four megabytes 1.3 times). A thread that decodes alone keeps to
    // small batches: each picture is then copied into one that the frames before it gave back,
    // still in the cache, and the frames come a third faster than in large batches. Small first
    // batches also keep a short file, or a caller that takes only a few frames, from waiting for
    // (and faulting in) copies it never takes.
    static constexpr std::size_t kSmallBatchPixels = std::size_t{1} << 17;
    static constexpr std::size_t kLargeBatchPixels = std::size_t{1} << 20;
    std::size_t batch_pixels_ = kSmallBatchPixels;

    static std::size_t picture_size(const vumo::Animation& a)
    {
        return static_cast<std::size_t>(a.width()) * static_cast<std::size_t>(a.height());
    }

    static pyvumo::FrameShape shape_of(const vumo::Animation& a)
    {
        bool fli = a.kind() == vumo::Kind::kFli;
        return {a.width(), a.height(), fli ? a.pause_clock_units() : a.pause_milliseconds(), a.pause_seconds()};
    }

    // Frames are decoded a batch at a time, each copied out as it comes, with the interpreter's
    // lock let go once for the batch: for a small delta the decoding takes less time than handing
    // the lock over to another thread and back, so a lock let go for every frame would make
    // threads slower than one. A failure is met in the batch but only told when the frames before
    // it have been handed out.
    // With no frame left, `ending` and `message` are what ended them, taken with the mutex held
    // so that a close on another thread does not go under them.
    std::optional<pyvumo::DecodedFrame> next(vumo::Status& ending, std::string& message)
    {
        std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
        if (lock.owns_lock() && taken_ < ahead_.size())
            return take();
        if (lock.owns_lock())
            lock.unlock();
        py::gil_scoped_release unlocked;
        lock.lock();
        if (taken_ == ahead_.size())
            read_ahead();
        if (taken_ < ahead_.size())
            return take();
        if (animation_) {
            ending = animation_->status();
            message = ending.message;
        }
        return std::nullopt;
    }

    // With the mutex held.
    void read_ahead()
    {
        ahead_.clear();
        taken_ = 0;
        if (!animation_)
            return;
        // Whether another thread decoded at the same time, at the start or at the end.
        bool shared = threads_decoding.fetch_add(1) > 0;
        std::size_t pixels = 0;
        while (pixels < batch_pixels_) {
            const vumo::Frame* frame = animation_->next();
            if (!frame)
                break;
            ahead_.push_back(copy_of(*frame));
            pixels += frame->pixels.size() + 1;
        }
        shared = threads_decoding.fetch_sub(1) > 1 || shared;
        batch_pixels_ = shared ? std::min(2 * batch_pixels_, kLargeBatchPixels) : kSmallBatchPixels;
    }

    pyvumo::DecodedFrame copy_of(const vumo::Frame& frame)
    {
        pyvumo::DecodedFrame copy{pyvumo::PooledPicture(pool_), colours_for(frame.colours)};
        std::copy(frame.pixels.begin(), frame.pixels.end(), copy.picture.data());
        copy.index = frame.index;
        copy.number = frame.number;
        copy.pass = frame.pass;
        copy.ring = frame.ring;
        copy.start = frame.release_seconds;
        return copy;
    }

    // The colours are the same for most frames of a file, and so are shared by them.
    std::shared_ptr<const pyvumo::Colours> colours_for(const pyvumo::Colours& colours)
    {
        if (!colours_ || *colours_ != colours)
            colours_ = std::make_shared<const pyvumo::Colours>(colours);
        return colours_;
    }

    pyvumo::DecodedFrame take()
    {
        ++handed_out_;
        return std::move(ahead_[taken_++]);
    }

    std::optional<vumo::Animation> animation_;
    pyvumo::FrameShape shape_;
    std::shared_ptr<pyvumo::PicturePool> pool_;
    // Called with a failure's code and message, it gives the exception to raise.
    py::object failure_;
    std::shared_ptr<const pyvumo::Colours> colours_;  // the last frame's
    std::vector<pyvumo::DecodedFrame> ahead_;
    std::size_t taken_ = 0;  // of ahead_
    std::atomic<std::int64_t> handed_out_{0};
    std::mutex mutex_;
};

template <typename Open>
std::unique_ptr<PyAnimation> opened(Open open, py::object failure)
{
    std::optional<vumo::Animation> animation;
    {
        py::gil_scoped_release unlocked;
        animation.emplace(open());
    }
    return std::make_unique<PyAnimation>(std::move(*animation), std::move(failure));
}

std::unique_ptr<PyAnimation> open_path(const std::string& path, int passes, py::object failure)
{
    return opened([&] { return vumo::Animation(path, passes); }, std::move(failure));
}

std::unique_ptr<PyAnimation> open_bytes(const py::buffer& data, int passes, py::object failure)
{
    py::buffer_info info = data.request();
    const auto* begin = static_cast<const std::uint8_t*>(info.ptr);
    std::vector<std::uint8_t> bytes(begin, begin + info.size * info.itemsize);
    return opened([&] { return vumo::Animation::from_bytes(std::move(bytes), passes); }, std::move(failure));
}

// The result of one conversion: the converter's own line, and whether it was written.
struct Exported {
    bool ok = false;
    std::string line;
};

// vumo-fliexport's work on one file, told by the words of its command line so that the options
// and their rules are the tool's own. A command line that names no valid run throws ValueError.
Exported export_file(const std::vector<std::string>& args)
{
    py::gil_scoped_release unlocked;
    fliexport::Options options;
    std::vector<fliexport::Conversion> conversions;
    try {
        options = fliexport::parse_options(args);
        conversions = fliexport::plan_conversions(options);
    } catch (const fliexport::UsageError& e) {
        py::gil_scoped_acquire locked;
        throw py::value_error(e.what());
    }
    const toolsupport::InputFiles inputs(options.inputs);
    fliexport::ProgressLine progress(conversions.size(), false);
    Exported result{true, ""};
    for (std::size_t i = 0; i < conversions.size(); ++i) {
        fliexport::Converted converted = fliexport::convert_file(conversions[i], options, inputs, progress, i);
        result.ok = result.ok && converted.ok;
        result.line += (i > 0 ? "\n" : "") + converted.line;
    }
    return result;
}

const char* kind_name(vumo::Kind kind) { return kind == vumo::Kind::kFli ? "FLI" : "FLC"; }

// vumo.Frame, made when the module is imported; the module holds it as long as the process.
PyObject* frame_type = nullptr;

// The iteration's step, Python's own slot rather than a bound method: it is called for every
// frame, and a pybind11 call costs more than decoding a small delta frame.
PyObject* next_frame(PyObject* self)
{
    try {
        return py::handle(self).cast<PyAnimation&>().next_frame(frame_type);
    } catch (py::error_already_set& e) {
        e.restore();
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_RuntimeError, e.what());
    }
    return nullptr;
}

}  // namespace

PYBIND11_MODULE(_vumo, m)
{
    m.doc() = "vumo's decoder, bound for the vumo package; use vumo.open() and vumo.export().";
    m.attr("__version__") = VUMO_VERSION;

    frame_type = pyvumo::make_frame_type();
    if (frame_type == nullptr)
        throw py::error_already_set();
    m.add_object("Frame", py::handle(frame_type));

    py::class_<PyAnimation>(m, "Animation", py::custom_type_setup([](PyHeapTypeObject* type) {
                                type->ht_type.tp_iter = PyObject_SelfIter;
                                type->ht_type.tp_iternext = next_frame;
                            }))
        .def("close", &PyAnimation::close)
        .def_property_readonly("closed", &PyAnimation::closed)
        .def_property_readonly("code", [](const PyAnimation& a) { return a.animation().status().code; })
        .def_property_readonly("message",
                               [](const PyAnimation& a) { return std::string(a.animation().status().message); })
        .def_property_readonly("kind", [](const PyAnimation& a) { return kind_name(a.animation().kind()); })
        .def_property_readonly("width", [](const PyAnimation& a) { return a.animation().width(); })
        .def_property_readonly("height", [](const PyAnimation& a) { return a.animation().height(); })
        .def_property_readonly("frame_count", [](const PyAnimation& a) { return a.animation().frame_count(); })
        .def_property_readonly("speed", [](const PyAnimation& a) { return a.animation().speed(); })
        .def_property_readonly("pause_seconds", [](const PyAnimation& a) { return a.animation().pause_seconds(); })
        .def_property_readonly("pause_units",
                               [](const PyAnimation& a) {
                                   const vumo::Animation& an = a.animation();
                                   return an.kind() == vumo::Kind::kFli ? an.pause_clock_units()
                                                                        : an.pause_milliseconds();
                               })
        .def_property_readonly("time_unit",
                               [](const PyAnimation& a) {
                                   vumo::TimeUnit unit = a.animation().time_unit();
                                   return std::make_pair(unit.numerator, unit.denominator);
                               })
        .def_property_readonly("pixel_aspect",
                               [](const PyAnimation& a) {
                                   vumo::PixelAspect aspect = a.animation().pixel_aspect();
                                   return std::make_pair(aspect.across, aspect.down);
                               })
        .def_property_readonly("has_ring_frame", [](const PyAnimation& a) { return a.animation().has_ring_frame(); })
        .def_property_readonly("frames_decoded", &PyAnimation::frames_handed_out);

    m.def("open_path", &open_path, py::arg("path"), py::arg("passes"), py::arg("failure"));
    m.def("open_bytes", &open_bytes, py::arg("data"), py::arg("passes"), py::arg("failure"));

    py::class_<Exported>(m, "Exported").def_readonly("ok", &Exported::ok).def_readonly("line", &Exported::line);
    m.def("export", &export_file, py::arg("args"));
}
