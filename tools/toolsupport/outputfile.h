// The files the tools write. An output is never one of the tool's inputs, and it appears whole or
// not at all: it goes to a new file beside it, which takes the output's name only once every
// byte of it is on the disk. An old file of that name stays as it was until then, and after any
// failure; the temporary file is never left behind, whichever signal ends the process (but
// SIGKILL, which none can catch).
//
// An existing output must be one the user may write, and keeps its permissions, and its owner
// and group where the process may give them; a new one gets the permissions a plain open would
// give. A symbolic link keeps pointing at the file it named, which is the one replaced; a
// dangling one leads to the file made, as a plain open would make it. A device or a pipe cannot
// be replaced, so it is written as it is.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/toolsupport/shownname.h"
#include "tools/toolsupport/temporaries.h"

namespace toolsupport {

// An output that cannot or must not be written. The message names the file, as shown_name()
// shows it, and says why.
class OutputError : public std::runtime_error {
public:
    OutputError(const std::string& path, const std::string& reason)
        : std::runtime_error(shown_name(path) + ": " + reason)
    {
    }
};

// Throws OutputError when `output` exists and is the same file as one of `inputs`, by the same
// name or through a hard or symbolic link: writing it would destroy that input. A name that
// does not exist yet cannot be an input.
void refuse_an_input(const std::string& output, std::span<const std::string> inputs);

// The files a run reads, known by what they are rather than by name, so that many outputs are
// each checked against every input without looking at the inputs again.
class InputFiles {
public:
    explicit InputFiles(std::span<const std::string> names);
    // Throws OutputError, as refuse_an_input() does, when `output` is one of them.
    void refuse_as_output(const std::string& output) const;

private:
    struct Known {
        std::uint64_t device, inode;
        std::string name;
    };
    std::vector<Known> known_;
};

// One output being written: a stream into its temporary file, given the output's name by
// commit(). Destroyed without commit(), it leaves the output as it was.
class OutputFile {
public:
    // Makes the temporary file, or opens a device or pipe. Throws OutputError.
    explicit OutputFile(std::string path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Fully buffered; a write that fails is reported by close(). Null once closed.
    std::FILE* stream() { return stream_; }
    const std::string& path() const { return path_; }
    // Puts everything written on the disk and closes the file, keeping it for commit(). Throws
    // OutputError, with the system's reason, when anything written did not reach the file.
    void close();
    // close(), then gives the file the output's name. Throws OutputError.
    void commit();
    // The bytes written.
    std::uintmax_t size() const { return sink_.bytes; }
    // Whether bytes already written can be written again: the temporary file of a regular
    // output can, a device or a pipe cannot.
    bool rewritable() const { return !temporary_.empty(); }
    // Writes `bytes` again at `offset`, over what was written there, before close(); only when
    // rewritable(). A write that fails is reported by close().
    void rewrite(std::uintmax_t offset, std::span<const std::uint8_t> bytes);

    // Where the stream's bytes go, counted, with the reason of the first write that failed.
    struct Sink {
        int fd = -1;
        std::uintmax_t bytes = 0;
        int error = 0;
    };

private:
    friend class OutputSet;

    void rename_into_place();

    std::string path_;       // as the user named it, for messages
    std::string target_;     // the file replaced: the output, or the file its link leads to
    std::string folder_;     // the target's folder, where the temporary file is made
    std::string temporary_;  // empty when a device or pipe is written in place
    HeldTemporary held_;
    Sink sink_;
    std::FILE* stream_ = nullptr;
    bool closed_ = false;
    int close_error_ = 0;
    bool renamed_ = false;
};

// Outputs that belong together, such as one PNG per frame: none takes its name until every one
// is whole.
class OutputSet {
public:
    // Starts the next file. Throws OutputError.
    OutputFile& add(std::string path);
    // Closes every file and renames them all, not cut in the middle by a signal. Returns the
    // bytes of all. Throws OutputError.
    std::uintmax_t commit();

    bool empty() const { return files_.empty(); }
    const OutputFile& front() const { return *files_.front(); }
    const OutputFile& back() const { return *files_.back(); }

private:
    std::vector<std::unique_ptr<OutputFile>> files_;
};

// Writes `bytes` as the file `path`, whole or not at all. Throws OutputError.
void write_whole(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace toolsupport
