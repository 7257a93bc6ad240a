// A Python file object as a source of the decoder: its read(n) is called as the frames need bytes,
// with the interpreter's lock taken for each call, so that a stream is never read to its end first
// and one that never ends costs no more than the frames taken from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include <pybind11/pybind11.h>

#include "animation/animation.h"

namespace pyvumo {

class FileReader {
public:
    explicit FileReader(pybind11::object file) : read_(file.attr("read")) {}
    // Its Python parts go with the interpreter's lock held, wherever the last owner lets go.
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // What the file object raised, or what it gave that is no bytes, as the exception to raise in
    // the caller's place; the read that met it gave 0, which the decoder takes as the end.
    bool failed() const { return error_.has_value(); }
    void raise_failure();
    // The same as an object, no longer kept.
    pybind11::object take_failure();

    // Up to `count` bytes into `into`; called by the decoder without the interpreter's lock.
    std::size_t read(std::uint8_t* into, std::size_t count);

private:
    std::size_t read_locked(std::uint8_t* into, std::size_t count);

    std::optional<pybind11::object> read_;
    std::optional<pybind11::error_already_set> error_;
};

// The decoder's read function over `reader`, which it shares.
vumo::Animation::ReadFunction read_function(std::shared_ptr<FileReader> reader);

}  // namespace pyvumo
