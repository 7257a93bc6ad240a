// vumo._vumo: the decoding API (vumo::Animation) and the converter's own conversion, for Python.
// It is kept thin: the Python package (vumo/__init__.py) turns sources into paths or bytes, failures
// into exceptions and times into fractions; this file only moves frames across, each a copy that
// Python owns, and lets go of the interpreter's lock while a file is read, decoded or converted, so
// that threads decode several files at once.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "animation/animation.h"
#include "tools/fliexport/convertfile.h"
#include "tools/fliexport/fliexport_options.h"
#include "tools/fliexport/outputplan.h"
#include "tools/fliexport/progressline.h"
#include "tools/toolsupport/outputfile.h"

namespace py = pybind11;

namespace {

using SharedFrame = std::shared_ptr<const vumo::Frame>;

// What a frame needs of its animation to say how long it stays: the pause, in the file's own unit
// and in seconds.
struct Pace {
    std::int64_t pause_units = 0;
    double pause_seconds = 0;
};

// A frame handed to Python: its own copy of the decoder's frame, which stays as it is whatever the
// animation does next.
struct PyFrame {
    SharedFrame frame;
    Pace pace;
};

// The exporter of a frame's pixels through the buffer protocol: height rows of width bytes,
// read-only, kept alive by every view of them.
struct Pixels {
    SharedFrame frame;
};

// The frames an animation has handed out come back here when Python lets go of them, to be
// copied into again: a picture as large as a frame, allocated afresh each time, is mapped and
// faulted in anew, and threads doing that at once wait on each other in the kernel.
class FramePool : public std::enable_shared_from_this<FramePool> {
public:
    SharedFrame copy_of(const vumo::Frame& frame)
    {
        std::unique_ptr<vumo::Frame> copy;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!free_.empty()) {
                copy = std::move(free_.back());
                free_.pop_back();
                kept_pixels_ -= copy->pixels.size();
            }
        }
        if (copy)
            *copy = frame;
        else
            copy = std::make_unique<vumo::Frame>(frame);
        std::shared_ptr<FramePool> pool = shared_from_this();
        return SharedFrame(copy.release(), [pool](const vumo::Frame* done) { pool->give_back(done); });
    }

private:
    // As many as two batches ahead of the decoder hold.
    static constexpr std::size_t kKeptPixels = std::size_t{8} << 20;

    void give_back(const vumo::Frame* done)
    {
        std::unique_ptr<vumo::Frame> frame(const_cast<vumo::Frame*>(done));
        std::lock_guard<std::mutex> lock(mutex_);
        if (kept_pixels_ + frame->pixels.size() <= kKeptPixels) {
            kept_pixels_ += frame->pixels.size();
            free_.push_back(std::move(frame));
        }
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<vumo::Frame>> free_;
    std::size_t kept_pixels_ = 0;
};

// One open animation. Python threads may share it, but the decoder is used by one at a time: the
// mutex is taken with the interpreter's lock let go, so that neither waits for the other.
class PyAnimation {
public:
    explicit PyAnimation(vumo::Animation animation) : animation_(std::move(animation)), pace_(pace_of(*animation_)) {}

    const vumo::Animation& animation() const
    {
        if (!animation_)
            throw py::value_error("the animation is closed");
        return *animation_;
    }

    // Frames are decoded a batch at a time, each copied out as it comes, with the interpreter's
    // lock let go once for the batch: for a small delta the decoding takes less time than handing
    // the lock over to another thread and back, so a lock let go for every frame would make
    // threads slower than one. A failure is met in the batch but only told when the frames before
    // it have been handed out.
    std::optional<PyFrame> next()
    {
        SharedFrame frame;
        std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
        if (lock.owns_lock() && !ahead_.empty()) {
            frame = take();
        } else {
            if (lock.owns_lock())
                lock.unlock();
            py::gil_scoped_release unlocked;
            lock.lock();
            if (ahead_.empty())
                read_ahead();
            if (!ahead_.empty())
                frame = take();
        }
        if (!frame)
            return std::nullopt;
        return PyFrame{std::move(frame), pace_};
    }

    std::int64_t frames_handed_out() const { return handed_out_; }

    void close()
    {
        py::gil_scoped_release unlocked;
        std::lock_guard<std::mutex> lock(mutex_);
        animation_.reset();
        ahead_.clear();
    }

    bool closed() const { return !animation_; }

private:
    // Enough frames for a batch to take far longer than a hand-over of the lock (on eight threads
    // a batch of a megabyte gave no gain over one thread, four megabytes 1.8-2.2 times), few
    // enough that the copies stay small.
    // The first batches are small, so that a short file, or a caller that takes only a few
    // frames, is not made to wait for (and fault in) copies it never takes.
    static constexpr std::size_t kBatchPixels = std::size_t{1} << 22;
    std::size_t batch_pixels_ = std::size_t{1} << 17;

    static Pace pace_of(const vumo::Animation& a)
    {
        bool fli = a.kind() == vumo::Kind::kFli;
        return {fli ? a.pause_clock_units() : a.pause_milliseconds(), a.pause_seconds()};
    }

    // With the mutex held.
    void read_ahead()
    {
        if (!animation_)
            return;
        std::size_t pixels = 0;
        while (pixels < batch_pixels_) {
            const vumo::Frame* frame = animation_->next();
            if (!frame)
                break;
            ahead_.push_back(pool_->copy_of(*frame));
            pixels += frame->pixels.size() + 1;
        }
        batch_pixels_ = std::min(2 * batch_pixels_, kBatchPixels);
    }

    SharedFrame take()
    {
        SharedFrame frame = std::move(ahead_.front());
        ahead_.pop_front();
        ++handed_out_;
        return frame;
    }

    std::optional<vumo::Animation> animation_;
    Pace pace_;
    std::shared_ptr<FramePool> pool_ = std::make_shared<FramePool>();
    std::deque<SharedFrame> ahead_;
    std::atomic<std::int64_t> handed_out_{0};
    std::mutex mutex_;
};

template <typename Open>
std::unique_ptr<PyAnimation> opened(Open open)
{
    std::optional<vumo::Animation> animation;
    {
        py::gil_scoped_release unlocked;
        animation.emplace(open());
    }
    return std::make_unique<PyAnimation>(std::move(*animation));
}

std::unique_ptr<PyAnimation> open_path(const std::string& path, int passes)
{
    return opened([&] { return vumo::Animation(path, passes); });
}

std::unique_ptr<PyAnimation> open_bytes(const py::buffer& data, int passes)
{
    py::buffer_info info = data.request();
    const auto* begin = static_cast<const std::uint8_t*>(info.ptr);
    std::vector<std::uint8_t> bytes(begin, begin + info.size * info.itemsize);
    return opened([&] { return vumo::Animation::from_bytes(std::move(bytes), passes); });
}

py::bytes as_bytes(const std::array<std::uint8_t, 768>& colours)
{
    return py::bytes(reinterpret_cast<const char*>(colours.data()), colours.size());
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

}  // namespace

PYBIND11_MODULE(_vumo, m)
{
    m.doc() = "vumo's decoder, bound for the vumo package; use vumo.open() and vumo.export().";

    py::class_<Pixels>(m, "Pixels", py::buffer_protocol()).def_buffer([](const Pixels& pixels) {
        const vumo::Frame& f = *pixels.frame;
        return py::buffer_info(const_cast<std::uint8_t*>(f.pixels.data()), 1,
                               py::format_descriptor<std::uint8_t>::format(), 2, {f.height, f.width}, {f.width, 1},
                               true);
    });

    py::class_<PyFrame>(m, "Frame", "One frame of an animation, as vumo shows it.")
        .def_property_readonly(
            "index", [](const PyFrame& f) { return f.frame->index; },
            "Its place in playback order: 0 for the first frame, counting on across passes.")
        .def_property_readonly(
            "number", [](const PyFrame& f) { return f.frame->number; },
            "The frame of the file: 1 to frame_count, or frame_count + 1 for the ring frame.")
        .def_property_readonly(
            "pass_", [](const PyFrame& f) { return f.frame->pass; },
            "The pass through the animation it belongs to, from 0.")
        .def_property_readonly(
            "ring", [](const PyFrame& f) { return f.frame->ring; },
            "Whether it is the ring frame, which turns the last picture back into the first.")
        .def_property_readonly("width", [](const PyFrame& f) { return f.frame->width; })
        .def_property_readonly("height", [](const PyFrame& f) { return f.frame->height; })
        .def_property_readonly(
            "pixels", [](const PyFrame& f) { return py::memoryview(py::cast(Pixels{f.frame})); },
            "The picture: a read-only buffer of height x width colour indices, rows from the top, that the\n"
            "frame owns (numpy.asarray(frame.pixels) is a view of it, without a copy).")
        .def_property_readonly(
            "palette", [](const PyFrame& f) { return as_bytes(f.frame->colours); },
            "The colours as vumo shows them: 768 bytes, 8-bit red, green and blue of each index.")
        .def_property_readonly(
            "start", [](const PyFrame& f) { return f.frame->release_seconds; },
            "When it is shown, in seconds from the first frame.")
        .def_property_readonly(
            "duration", [](const PyFrame& f) { return f.pace.pause_seconds; }, "How long it stays, in seconds.")
        .def_property_readonly(
            "start_units", [](const PyFrame& f) { return f.pace.pause_units * f.frame->index; },
            "start, exact in the file's own unit (Animation.time_unit).")
        .def_property_readonly(
            "duration_units", [](const PyFrame& f) { return f.pace.pause_units; },
            "duration, exact in the file's own unit (Animation.time_unit).")
        .def("__repr__", [](const PyFrame& f) {
            return "<vumo.Frame index=" + std::to_string(f.frame->index) +
                   " number=" + std::to_string(f.frame->number) + (f.frame->ring ? " ring" : "") + ">";
        });

    py::class_<PyAnimation>(m, "Animation")
        .def("next", &PyAnimation::next)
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

    m.def("open_path", &open_path, py::arg("path"), py::arg("passes"));
    m.def("open_bytes", &open_bytes, py::arg("data"), py::arg("passes"));

    py::class_<Exported>(m, "Exported").def_readonly("ok", &Exported::ok).def_readonly("line", &Exported::line);
    m.def("export", &export_file, py::arg("args"));
}
