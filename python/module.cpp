// vumo._vumo: the decoding API (vumo::Animation), the converter's own conversion and the writer's,
// for Python. It is kept thin: the Python package (vumo/__init__.py) turns sources into paths,
// bytes or file objects, failures into exceptions and times into fractions; this file moves frames
// across (each a copy that Python owns, a picture lent until the next step, or a whole file as
// arrays) and lets go of the interpreter's lock while a file is read, decoded, converted or
// written, so that threads work on several files at once.
//
// The module is pybind11 but for its one type that is made at every step, vumo.Frame, which is
// Python's C API (python/frameobject.h); the steps of the iterations are Python's own slots.
#include <algorithm>
#include <atomic>
#include <chrono>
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
#include "python/filereader.h"
#include "python/frameobject.h"
#include "python/wholefile.h"
#include "python/writer.h"
#include "tools/fliexport/convertfile.h"
#include "tools/fliexport/fliexport_options.h"
#include "tools/fliexport/outputplan.h"
#include "tools/fliexport/progressline.h"
#include "tools/toolsupport/outputfile.h"

namespace py = pybind11;

namespace {

using Clock = std::chrono::steady_clock;

// One open animation. Python threads may share it, but the decoder is used by one at a time: the
// mutex is only ever waited for with the interpreter's lock let go, and the lock is only taken
// back with the mutex held (by a file object's read, by close), never the other way round, so
// that neither waits for the other.
class PyAnimation {
public:
    PyAnimation(vumo::Animation animation, std::shared_ptr<pyvumo::FileReader> reader, int passes,
                py::object failure)
        : animation_(std::make_shared<vumo::Animation>(std::move(animation))), reader_(std::move(reader)),
          passes_(std::max(passes, 1)), shape_(shape_of(*animation_)),
          pool_(std::make_shared<pyvumo::PicturePool>(picture_size(*animation_))), failure_(std::move(failure))
    {
    }

    const vumo::Animation& animation() const
    {
        if (!animation_)
            throw py::value_error("the animation is closed");
        return *animation_;
    }

    // What the open met: a file object's own exception where it raised one, else the decoder's code.
    void raise_open_failure()
    {
        if (reader_ && reader_->failed()) {
            reader_->raise_failure();
            throw py::error_already_set();
        }
    }

    // The next frame, owning its picture, a new reference; or null, with the failure raised where
    // a frame failed, and with nothing raised at the end (which tells Python's iteration to stop).
    PyObject* next_frame(PyObject* frame_type)
    {
        animation();
        vumo::Status ending;
        std::string message;
        std::optional<pyvumo::DecodedFrame> frame = next_owned(ending, message);
        if (frame)
            return pyvumo::new_frame(frame_type, std::move(*frame), shape_);
        raise_ending(ending, message);
        return nullptr;
    }

    // The next frame with the decoder's own picture lent to it until the step after; frames
    // already copied out ahead come first, as they are.
    PyObject* next_lent_frame(PyObject* frame_type)
    {
        animation();
        vumo::Status ending;
        std::string message;
        std::optional<pyvumo::DecodedFrame> frame;
        bool stepped = true;
        // A frame that decodes in less time than a hand-over of the interpreter's lock to
        // another thread and back is decoded with the lock held: letting it go for every frame
        // would make threads slower than one. The mutex is then only tried, never waited for.
        std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
        if (!release_for_lent_ && lock.try_lock()) {
            frame = next_lent_locked(ending, message, true, stepped);
            lock.unlock();
        } else {
            py::gil_scoped_release unlocked;
            lock.lock();
            frame = next_lent_locked(ending, message, false, stepped);
        }
        if (!stepped)
            refuse_step();
        if (frame)
            return pyvumo::new_frame(frame_type, std::move(*frame), shape_);
        raise_ending(ending, message);
        return nullptr;
    }

    // The frames left, as arrays (pixels, palettes, starts), and the code and message that ended
    // them. More than `max_bytes` in all raises MemoryError.
    py::tuple read_all(std::size_t max_bytes)
    {
        animation();
        auto claimed = static_cast<std::size_t>(std::max(animation_->frame_count(), 0)) * static_cast<std::size_t>(passes_);
        pyvumo::WholeFile whole(pool_->picture_size(), max_bytes, claimed, shape_.pause_units);
        bool within = true;
        bool stepped = true;
        vumo::Status ending;
        std::string message;
        {
            py::gil_scoped_release unlocked;
            std::lock_guard<std::mutex> lock(mutex_);
            stepped = retire_loan(false);
            for (; stepped && within && taken_ < ahead_.size(); ++taken_) {
                pyvumo::DecodedFrame& frame = ahead_[taken_];
                within = whole.append(frame.picture->data(), *frame.colours, frame.index);
            }
            if (stepped && within && animation_)
                within = whole.append_rest(*animation_);
            if (animation_) {
                ending = animation_->status();
                message = ending.message;
            }
        }
        if (!stepped)
            refuse_step();
        handed_out_ += static_cast<std::int64_t>(whole.frames());
        if (!within) {
            PyErr_Format(PyExc_MemoryError, "the frames need more than max_bytes=%zu bytes", max_bytes);
            throw py::error_already_set();
        }
        py::object file_error = reader_ && reader_->failed() ? reader_->take_failure() : py::none();
        return py::make_tuple(whole.arrays(shape_.width, shape_.height), ending.code, message, file_error);
    }

    std::int64_t frames_handed_out() const { return handed_out_; }

    void close()
    {
        std::shared_ptr<vumo::Animation> gone;
        {
            py::gil_scoped_release unlocked;
            std::lock_guard<std::mutex> lock(mutex_);
            ahead_.clear();
            taken_ = 0;
            // Swapped out with the lock held, so that no thread reading the animation's facts
            // sees it go from under it.
            py::gil_scoped_acquire locked;
            gone = std::move(animation_);
        }
        // A picture still lent keeps the decoder, and so its memory, until it goes.
    }

    bool closed() const { return !animation_; }

private:
    // A batch holds enough pixels to take far longer than a hand-over of the interpreter's lock,
    // and few enough that the pictures it copies into stay in the cache. It doubles while taking
    // the lock back after a batch takes long beside decoding it (other threads are at work: fewer
    // hand-overs pay), and halves again while it does not (a thread alone: each picture is copied
    // into one that the frames before it gave back, still in the cache). Small first batches also
    // keep a caller that takes only a few frames from waiting for copies it never takes.
    static constexpr std::size_t kSmallBatchPixels = std::size_t{1} << 17;
    static constexpr std::size_t kLargeBatchPixels = std::size_t{1} << 22;
    static constexpr int kCalmBatches = 4;
    // Longer than a hand-over of the lock between threads, on a loaded machine too.
    static constexpr Clock::duration kWorthReleasing = std::chrono::microseconds(50);
    bool release_for_lent_ = false;
    std::size_t batch_pixels_ = kSmallBatchPixels;
    int calm_batches_ = 0;  // batches in a row after which the lock came back at once

    static std::size_t picture_size(const vumo::Animation& a)
    {
        return static_cast<std::size_t>(a.width()) * static_cast<std::size_t>(a.height());
    }

    static pyvumo::FrameShape shape_of(const vumo::Animation& a)
    {
        bool fli = a.kind() == vumo::Kind::kFli;
        return {a.width(), a.height(), fli ? a.pause_clock_units() : a.pause_milliseconds(), a.pause_seconds()};
    }

    // With the mutex held, before the decoder steps on: it may only once no buffer of the
    // picture it lent is still exported, and then that picture is no longer to be had. The loan
    // is the mutex's; its count of buffers is the interpreter's lock's, taken for the check where
    // it was let go (the mutex before the lock, as everywhere). False where the step must wait.
    bool retire_loan(bool interpreter_locked)
    {
        if (!loan_)
            return true;
        std::optional<py::gil_scoped_acquire> locked;
        if (!interpreter_locked)
            locked.emplace();
        if (loan_->exports > 0)
            return false;
        loan_->current = false;
        loan_.reset();
        return true;
    }

    [[noreturn]] static void refuse_step()
    {
        throw py::buffer_error("the last frame's pixels are still in use (an array or memoryview of them): "
                               "let go of them before the next frame, or take frames that own their pictures");
    }

    void raise_ending(const vumo::Status& ending, const std::string& message)
    {
        if (reader_ && reader_->failed()) {
            reader_->raise_failure();
            return;
        }
        if (!ending.ok()) {
            py::object error = failure_(ending.code, message);
            PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
        }
    }

    // Frames are decoded a batch at a time, each copied out as it comes, with the interpreter's
    // lock let go once for the batch: for a small delta the decoding takes less time than handing
    // the lock over to another thread and back, so a lock let go for every frame would make
    // threads slower than one. A failure is met in the batch but only told when the frames before
    // it have been handed out.
    // With no frame left, `ending` and `message` are what ended them, taken with the mutex held
    // so that a close on another thread does not go under them.
    std::optional<pyvumo::DecodedFrame> next_owned(vumo::Status& ending, std::string& message)
    {
        std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
        if (lock.owns_lock() && taken_ < ahead_.size())
            return take();
        if (lock.owns_lock())
            lock.unlock();
        Clock::time_point decoded;
        std::optional<pyvumo::DecodedFrame> frame;
        Clock::duration decoding{};
        bool stepped = true;
        {
            py::gil_scoped_release unlocked;
            lock.lock();
            if (taken_ == ahead_.size() && (stepped = retire_loan(false))) {
                Clock::time_point start = Clock::now();
                read_ahead();
                decoded = Clock::now();
                decoding = decoded - start;
            }
            if (taken_ < ahead_.size()) {
                frame = take();
            } else if (animation_) {
                ending = animation_->status();
                message = ending.message;
            }
        }
        if (!stepped)
            refuse_step();
        if (decoding.count() > 0)
            size_batches((Clock::now() - decoded) * 8 > decoding);
        return frame;
    }

    // Contended, the batches grow four times at once; calm, they halve only after a few calm
    // batches in a row, so that one lucky hand-over does not undo the growth.
    void size_batches(bool contended)
    {
        if (contended) {
            batch_pixels_ = std::min(4 * batch_pixels_, kLargeBatchPixels);
            calm_batches_ = 0;
        } else if (++calm_batches_ >= kCalmBatches) {
            batch_pixels_ = std::max(batch_pixels_ / 2, kSmallBatchPixels);
            calm_batches_ = 0;
        }
    }

    // With the mutex held.
    void read_ahead()
    {
        ahead_.clear();
        taken_ = 0;
        if (!animation_)
            return;
        std::size_t pixels = 0;
        while (pixels < batch_pixels_) {
            const vumo::Frame* frame = animation_->next();
            if (!frame)
                break;
            ahead_.push_back(copy_of(*frame));
            pixels += frame->pixels.size() + 1;
        }
    }

    // With the mutex held: a frame read ahead, else one decoded, whose time says whether the
    // next is worth letting the interpreter's lock go for.
    std::optional<pyvumo::DecodedFrame> next_lent_locked(vumo::Status& ending, std::string& message,
                                                         bool interpreter_locked, bool& stepped)
    {
        if (taken_ < ahead_.size())
            return take();
        if (!animation_)
            return std::nullopt;
        stepped = retire_loan(interpreter_locked);
        if (!stepped)
            return std::nullopt;
        Clock::time_point start = Clock::now();
        std::optional<pyvumo::DecodedFrame> frame = lent(ending, message);
        release_for_lent_ = Clock::now() - start > kWorthReleasing;
        if (frame)
            loan_ = frame->loan;
        return frame;
    }

    // With the mutex held: one frame, its picture the decoder's.
    std::optional<pyvumo::DecodedFrame> lent(vumo::Status& ending, std::string& message)
    {
        const vumo::Frame* frame = animation_->next();
        if (!frame) {
            ending = animation_->status();
            message = ending.message;
            return std::nullopt;
        }
        auto loan = std::make_shared<pyvumo::PictureLoan>();
        loan->owner = animation_;
        loan->pixels = frame->pixels.data();
        pyvumo::DecodedFrame lent_frame{std::nullopt, std::move(loan), colours_for(frame->colours)};
        facts_of(*frame, lent_frame);
        ++handed_out_;
        return lent_frame;
    }

    static void facts_of(const vumo::Frame& frame, pyvumo::DecodedFrame& into)
    {
        into.index = frame.index;
        into.number = frame.number;
        into.pass = frame.pass;
        into.ring = frame.ring;
        into.start = frame.release_seconds;
    }

    pyvumo::DecodedFrame copy_of(const vumo::Frame& frame)
    {
        pyvumo::DecodedFrame copy{pyvumo::PooledPicture(pool_), nullptr, colours_for(frame.colours)};
        std::copy(frame.pixels.begin(), frame.pixels.end(), copy.picture->data());
        facts_of(frame, copy);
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

    std::shared_ptr<vumo::Animation> animation_;
    std::shared_ptr<pyvumo::FileReader> reader_;  // for a file object
    int passes_;
    pyvumo::FrameShape shape_;
    std::shared_ptr<pyvumo::PicturePool> pool_;
    // Called with a failure's code and message, it gives the exception to raise.
    py::object failure_;
    std::shared_ptr<const pyvumo::Colours> colours_;  // the last frame's
    std::shared_ptr<pyvumo::PictureLoan> loan_;       // the picture lent last, with the mutex
    std::vector<pyvumo::DecodedFrame> ahead_;
    std::size_t taken_ = 0;  // of ahead_
    std::atomic<std::int64_t> handed_out_{0};
    std::mutex mutex_;
};

template <typename Open>
std::unique_ptr<PyAnimation> opened(Open open, int passes, py::object failure,
                                    std::shared_ptr<pyvumo::FileReader> reader = nullptr)
{
    std::optional<vumo::Animation> animation;
    {
        py::gil_scoped_release unlocked;
        animation.emplace(open());
    }
    auto opened = std::make_unique<PyAnimation>(std::move(*animation), std::move(reader), passes, std::move(failure));
    opened->raise_open_failure();
    return opened;
}

std::unique_ptr<PyAnimation> open_path(const std::string& path, int passes, py::object failure)
{
    return opened([&] { return vumo::Animation(path, passes); }, passes, std::move(failure));
}

std::unique_ptr<PyAnimation> open_file(py::object file, int passes, py::object failure)
{
    auto reader = std::make_shared<pyvumo::FileReader>(std::move(file));
    return opened([&] { return vumo::Animation::from_reader(pyvumo::read_function(reader), passes); }, passes,
                  std::move(failure), reader);
}

std::unique_ptr<PyAnimation> open_bytes(const py::buffer& data, int passes, py::object failure)
{
    py::buffer_info info = data.request();
    const auto* begin = static_cast<const std::uint8_t*>(info.ptr);
    std::vector<std::uint8_t> bytes(begin, begin + info.size * info.itemsize);
    return opened([&] { return vumo::Animation::from_bytes(std::move(bytes), passes); }, passes, std::move(failure));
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

// frames(copy=False): an iterator of frames whose pictures are lent, over the animation it keeps.
struct LentFrames {
    py::object animation;
};

// A step of an iteration, Python's own slot rather than a bound method: it is called for every
// frame, and a pybind11 call costs more than decoding a small delta frame. Every C++ failure
// becomes a Python exception here, since nothing may cross into the interpreter.
template <typename Step>
PyObject* step(Step&& next)
{
    try {
        return next();
    } catch (py::error_already_set& e) {
        e.restore();
    } catch (const py::builtin_exception& e) {
        e.set_error();
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_RuntimeError, e.what());
    }
    return nullptr;
}

// The slots are set on these two types alone (custom_type_setup below), so `self` is always the
// type's own instance and the casts cannot fail.
PyObject* next_frame(PyObject* self)
{
    return step([&] { return py::handle(self).cast<PyAnimation&>().next_frame(frame_type); });
}

PyObject* next_lent_frame(PyObject* self)
{
    return step([&] {
        return py::handle(self).cast<LentFrames&>().animation.cast<PyAnimation&>().next_lent_frame(frame_type);
    });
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
        .def_property_readonly("frames_decoded", &PyAnimation::frames_handed_out)
        .def("read_all", &PyAnimation::read_all, py::arg("max_bytes"))
        .def("lent_frames", [](py::object self) { return LentFrames{std::move(self)}; });

    py::class_<LentFrames>(m, "LentFrames", py::custom_type_setup([](PyHeapTypeObject* type) {
                               type->ht_type.tp_iter = PyObject_SelfIter;
                               type->ht_type.tp_iternext = next_lent_frame;
                           }));

    m.def("open_path", &open_path, py::arg("path"), py::arg("passes"), py::arg("failure"));
    m.def("open_bytes", &open_bytes, py::arg("data"), py::arg("passes"), py::arg("failure"));
    m.def("open_file", &open_file, py::arg("file"), py::arg("passes"), py::arg("failure"));

    py::class_<Exported>(m, "Exported").def_readonly("ok", &Exported::ok).def_readonly("line", &Exported::line);
    m.def("export", &export_file, py::arg("args"));
    pyvumo::bind_writer(m);
}
