// What the tools share in reading their command lines: the words one after another, the
// options every tool reads alike, and the error that says a command line names no valid run.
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

// Whether `word` is an option: a lone "-" is a name, as it is to most programs.
inline bool is_option(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

// Reads a command line as both tools do. A word that is not an option is an operand, given to
// `operand(options, word)`, and so is every word after "--". -h or --help and --version end the
// reading at once with `help` or `version` set, whatever else the line holds. Any other option
// goes to `option(options, word, words)`, which takes its value from `words` and returns whether
// it knows the option; one it does not know throws UsageError.
template <typename Options, typename Operand, typename Option>
Options read_command_line(std::span<const std::string> args, Operand&& operand, Option&& option)
{
    Options options;
    Words words(args);
    bool only_operands = false;
    while (!words.done()) {
        const std::string& word = words.take();
        if (only_operands || !is_option(word)) {
            operand(options, word);
        } else if (word == "--") {
            only_operands = true;
        } else if (word == "-h" || word == "--help") {
            options.help = true;
            return options;
        } else if (word == "--version") {
            options.version = true;
            return options;
        } else if (!option(options, word, words)) {
            throw UsageError("unknown option " + shown_name(word));
        }
    }
    return options;
}

}  // namespace toolsupport
