/*
 * Bridges the decoder's byte requests to a Python object's read method. The function made by
 * read_function enters read, which takes the interpreter's lock and lets read_locked call Python
 * and copy the bytes. An exception cannot be reported through the byte count, so it is kept in
 * error_ and the decoder sees 0. The caller then checks failed() and collects it with
 * raise_failure or take_failure.
 */
#include "python/filereader.h"

#include <cstring>
#include <string>
#include <utility>

namespace py = pybind11;

namespace pyvumo {

FileReader::~FileReader()
{
    py::gil_scoped_acquire locked;
    read_.reset();
    error_.reset();
}

void FileReader::raise_failure()
{
    // Needs a kept failure and the interpreter's lock; this sets Python's error indicator and
    // throws nothing itself.
    error_->restore();
    error_.reset();
}

py::object FileReader::take_failure()
{
    py::object value = error_->value();
    error_.reset();
    return value;
}

std::size_t FileReader::read(std::uint8_t* into, std::size_t count)
{
    py::gil_scoped_acquire locked;
    // Once a failure is kept, further reads give 0 without calling Python, so the first one is not
    // overwritten.
    if (error_ || !read_)
        return 0;
    try {
        return read_locked(into, count);
    } catch (py::error_already_set& e) {
        error_.emplace(std::move(e));
    } catch (const std::exception& e) {
        // A C++ failure inside pybind11's casts: told as Python's own error would be.
        PyErr_SetString(PyExc_RuntimeError, e.what());
        // Built with no argument, it takes over the Python error set just above and clears the
        // indicator.
        error_.emplace();
    }
    return 0;
}

// Raises a Python error of `type` with `text`, to be kept as the failure.
[[noreturn]] void refuse(PyObject* type, const std::string& text)
{
    PyErr_SetString(type, text.c_str());
    throw py::error_already_set();
}

std::size_t FileReader::read_locked(std::uint8_t* into, std::size_t count)
{
    py::object data = (*read_)(count);
    if (data.is_none())
        refuse(PyExc_BlockingIOError, "the file object's read() gave None: vumo needs a blocking stream");
    if (PyUnicode_Check(data.ptr()))
        refuse(PyExc_TypeError, "vumo.open needs a file opened in binary mode: read() gave str");
    if (!PyObject_CheckBuffer(data.ptr()))
        refuse(PyExc_TypeError, std::string("the file object's read() gave ") + Py_TYPE(data.ptr())->tp_name +
                                    ", not bytes");
    Py_buffer view;
    if (PyObject_GetBuffer(data.ptr(), &view, PyBUF_SIMPLE) != 0)
        throw py::error_already_set();
    auto size = static_cast<std::size_t>(view.len);
    if (size <= count && size > 0)
        std::memcpy(into, view.buf, size);
    // Released before the size check, because refuse throws and a Py_buffer does not release
    // itself. With count 100 and 120 bytes given, nothing is copied and ValueError follows.
    PyBuffer_Release(&view);
    if (size > count)
        refuse(PyExc_ValueError, "the file object's read(" + std::to_string(count) + ") gave " +
                                     std::to_string(size) + " bytes");
    return size;
}

vumo::Animation::ReadFunction read_function(std::shared_ptr<FileReader> reader)
{
    return [reader = std::move(reader)](std::uint8_t* into, std::size_t count) { return reader->read(into, count); };
}

}  // namespace pyvumo
