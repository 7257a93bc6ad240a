// What the tools share in reading their command lines: the words one after another, and the
// error that says a command line names no valid run.
#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>

#include "tools/toolsupport/shownname.h"

namespace toolsupport {

// A command line that names no valid run; the message says what is wrong.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The words after the program's name, taken in order.
class Words {
public:
    explicit Words(std::span<const std::string> args) : args_(args) {}
    bool done() const { return next_ == args_.size(); }
    const std::string& take() { return args_[next_++]; }
    // The next word, left to be taken, or null at the end.
    const std::string* peek() const { return done() ? nullptr : &args_[next_]; }
    // The word after `option`, which must have one. Throws UsageError.
    const std::string& value_of(const std::string& option)
    {
        if (done())
            throw UsageError(option + " needs a value");
        return take();
    }

private:
    std::span<const std::string> args_;
    std::size_t next_ = 0;
};

}  // namespace toolsupport
