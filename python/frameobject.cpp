#include "python/frameobject.h"

#include <structmember.h>

#include <new>
#include <string>
#include <type_traits>
#include <utility>

namespace pyvumo {

// The picture given back last goes out first. Its old pixels are still in it, and a new one is
// uninitialised, so the caller must write every byte.
std::unique_ptr<std::uint8_t[]> PicturePool::take()
{
    {
        // The pool needs its own mutex because pictures are taken while a batch is decoded without
        // the interpreter's lock. The scope ends before the allocation below, so a slow allocation
        // holds up no other thread.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!free_.empty()) {
            std::unique_ptr<std::uint8_t[]> picture = std::move(free_.back());
            free_.pop_back();
            return picture;
        }
    }
    return std::make_unique_for_overwrite<std::uint8_t[]>(picture_size_);
}

// Keeps the picture only while the total stays within kKeptBytes, otherwise frees it on return.
// With 64000-byte pictures the 65th fits (4160000 of 4194304 bytes) and a 66th is freed; a picture
// larger than the limit is never kept.
void PicturePool::give_back(std::unique_ptr<std::uint8_t[]> picture)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if ((free_.size() + 1) * picture_size_ <= kKeptBytes)
        free_.push_back(std::move(picture));
}

namespace {

// What a frame holds of C++'s: built in place in the object's storage when it is made, and
// destroyed with it.
struct FrameParts {
    std::optional<PooledPicture> picture;
    std::shared_ptr<PictureLoan> loan;
    std::shared_ptr<const Colours> colours;

    const std::uint8_t* pixels() const { return loan ? loan->pixels : picture->data(); }
};

// The Python object. Its fields are plain values, read by Python as members at their offsets, so
// the object stays a plain struct: the C++ parts live in raw storage at its end. That is safe
// because Python's allocator aligns every object to 16 bytes, more than FrameParts needs (the
// storage's own alignas keeps its offset right); new_frame builds the parts before the object is
// handed to anyone, and Python calls tp_dealloc once, after the last reference, which destroys
// them: no path sees the storage unbuilt or destroyed. The type cannot be made from Python.
struct FrameObject {
    // Must stay first: the casts between PyObject and FrameObject rely on both having the same
    // address.
    PyObject ob_base;
    long long index;
    int number;
    int pass;
    // A char because T_BOOL reads one; each field's type has to match its code in frame_members.
    char ring;
    int width;
    int height;
    double start;
    double duration;
    long long start_units;
    long long duration_units;
    // The picture's shape and steps as the buffer protocol gives them.
    Py_ssize_t shape[2];
    // Kept in the object because a Py_buffer only points at its shape and strides, which must last
    // as long as the view.
    Py_ssize_t strides[2];
    alignas(FrameParts) unsigned char parts[sizeof(FrameParts)];
};
static_assert(std::is_standard_layout_v<FrameObject>);
static_assert(alignof(FrameParts) <= 16, "Python aligns objects to 16 bytes");

FrameObject* as_frame(PyObject* object) { return reinterpret_cast<FrameObject*>(object); }

// Valid only from the placement new in new_frame until frame_dealloc. The launder is needed
// because the storage is declared as bytes, not as a FrameParts.
FrameParts& parts_of(PyObject* object) { return *std::launder(reinterpret_cast<FrameParts*>(as_frame(object)->parts)); }

// A heap type's instances hold a reference to their type, given back here after the object.
void frame_dealloc(PyObject* self)
{
    // tp_free releases raw memory and knows nothing of the C++ parts, so they are destroyed first.
    // An instance of a heap type owns a reference to its type, dropped last because the type is
    // still needed for tp_free.
    parts_of(self).~FrameParts();
    PyTypeObject* type = Py_TYPE(self);
    type->tp_free(self);
    Py_DECREF(type);
}

// The picture, read-only: height rows of width bytes. Every view of it keeps the frame alive (obj),
// and so the picture: an owned one is the frame's, a lent one the decoder's, which the loan's
// owner keeps, and which the decoder does not write while a view is exported (the count below,
// checked before every step, all with the interpreter's lock held).
int frame_getbuffer(PyObject* self, Py_buffer* view, int flags)
{
    if ((flags & PyBUF_WRITABLE) == PyBUF_WRITABLE) {
        PyErr_SetString(PyExc_BufferError, "a frame's pixels are read-only");
        view->obj = nullptr;
        return -1;
    }
    FrameParts& parts = parts_of(self);
    if (parts.loan && !parts.loan->current) {
        PyErr_SetString(PyExc_BufferError,
                        "this frame's pixels were lent until the next frame: frames(copy=False) has stepped on");
        view->obj = nullptr;
        return -1;
    }
    if (parts.loan)
        ++parts.loan->exports;
    FrameObject* frame = as_frame(self);
    view->buf = const_cast<std::uint8_t*>(parts.pixels());
    view->obj = Py_NewRef(self);
    view->len = frame->shape[0] * frame->shape[1];
    view->readonly = 1;
    view->itemsize = 1;
    view->format = (flags & PyBUF_FORMAT) == PyBUF_FORMAT ? const_cast<char*>("B") : nullptr;
    view->ndim = 2;
    view->shape = frame->shape;
    view->strides = frame->strides;
    view->suboffsets = nullptr;
    view->internal = nullptr;
    return 0;
}

// Counts the lent picture's buffers back in, so that the decoder may step on once none is left.
void frame_releasebuffer(PyObject* self, Py_buffer*)
{
    FrameParts& parts = parts_of(self);
    if (parts.loan)
        --parts.loan->exports;
}

PyObject* frame_pixels(PyObject* self, void*) { return PyMemoryView_FromObject(self); }

// Copies the colours into a new bytes object at each access, so the result does not depend on the
// frame.
PyObject* frame_palette(PyObject* self, void*)
{
    const Colours& colours = *parts_of(self).colours;
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(colours.data()),
                                     static_cast<Py_ssize_t>(colours.size()));
}

PyObject* frame_repr(PyObject* self)
{
    FrameObject* frame = as_frame(self);
    std::string text = "<vumo.Frame index=" + std::to_string(frame->index) +
                       " number=" + std::to_string(frame->number) + (frame->ring ? " ring" : "") + ">";
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

// clang-format off
PyMemberDef frame_members[] = {
    {"index", T_LONGLONG, offsetof(FrameObject, index), READONLY,
     "Its place in playback order: 0 for the first frame, counting on across passes."},
    {"number", T_INT, offsetof(FrameObject, number), READONLY,
     "The frame of the file: 1 to frame_count, or frame_count + 1 for the ring frame."},
    {"pass_", T_INT, offsetof(FrameObject, pass), READONLY,
     "The pass through the animation it belongs to, from 0."},
    {"ring", T_BOOL, offsetof(FrameObject, ring), READONLY,
     "Whether it is the ring frame, which turns the last picture back into the first."},
    {"width", T_INT, offsetof(FrameObject, width), READONLY, nullptr},
    {"height", T_INT, offsetof(FrameObject, height), READONLY, nullptr},
    {"start", T_DOUBLE, offsetof(FrameObject, start), READONLY,
     "When it is shown, in seconds from the first frame."},
    {"duration", T_DOUBLE, offsetof(FrameObject, duration), READONLY, "How long it stays, in seconds."},
    {"start_units", T_LONGLONG, offsetof(FrameObject, start_units), READONLY,
     "start, exact in the file's own unit (Animation.time_unit)."},
    {"duration_units", T_LONGLONG, offsetof(FrameObject, duration_units), READONLY,
     "duration, exact in the file's own unit (Animation.time_unit)."},
    {nullptr, 0, 0, 0, nullptr},
};

PyGetSetDef frame_getset[] = {
    {"pixels", frame_pixels, nullptr,
     "The picture: a read-only buffer of height x width colour indices, rows from the top, that the\n"
     "frame owns (numpy.asarray(frame.pixels) is a view of it, without a copy); from\n"
     "frames(copy=False), the decoder's own, lent until the next frame.", nullptr},
    {"palette", frame_palette, nullptr,
     "The colours as vumo shows them: 768 bytes, 8-bit red, green and blue of each index.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot frame_slots[] = {
    {Py_tp_doc, const_cast<char*>("One frame of an animation, as vumo shows it.")},
    {Py_tp_dealloc, reinterpret_cast<void*>(frame_dealloc)},
    {Py_tp_repr, reinterpret_cast<void*>(frame_repr)},
    {Py_tp_members, frame_members},
    {Py_tp_getset, frame_getset},
    {Py_bf_getbuffer, reinterpret_cast<void*>(frame_getbuffer)},
    {Py_bf_releasebuffer, reinterpret_cast<void*>(frame_releasebuffer)},
    {0, nullptr},
};
// clang-format on

// Made only by new_frame: a frame from Python's side would have no picture.
PyType_Spec frame_spec = {"vumo.Frame", sizeof(FrameObject), 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION,
                          frame_slots};

}  // namespace

PyObject* make_frame_type() { return PyType_FromSpec(&frame_spec); }

PyObject* new_frame(PyObject* type, DecodedFrame&& decoded, const FrameShape& shape)
{
    FrameObject* frame = PyObject_New(FrameObject, reinterpret_cast<PyTypeObject*>(type));
    if (frame == nullptr)
        return nullptr;
    frame->index = decoded.index;
    frame->number = decoded.number;
    frame->pass = decoded.pass;
    frame->ring = decoded.ring;
    frame->width = shape.width;
    frame->height = shape.height;
    frame->start = decoded.start;
    frame->duration = shape.pause_seconds;
    frame->start_units = shape.pause_units * decoded.index;
    frame->duration_units = shape.pause_units;
    frame->shape[0] = shape.height;
    frame->shape[1] = shape.width;
    frame->strides[0] = shape.width;
    frame->strides[1] = 1;
    new (frame->parts) FrameParts{std::move(decoded.picture), std::move(decoded.loan), std::move(decoded.colours)};
    return reinterpret_cast<PyObject*>(frame);
}

}  // namespace pyvumo
