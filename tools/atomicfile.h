// An output file that appears whole or not at all: it is written under a temporary name in the
// same folder and takes its own name, by one rename, only once it is complete. Until then a file
// of that name is left as it was; a temporary file that was not committed is removed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace fliexport {

class AtomicFile {
public:
    // Creates the temporary file. Throws ExportError.
    explicit AtomicFile(std::string path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    std::FILE* stream() { return stream_; }
    const std::string& path() const { return path_; }
    // Flushes and closes the temporary file, keeping it for commit(). Throws ExportError when
    // anything written did not reach the file.
    void close();
    // Gives the temporary file its own name. Throws ExportError.
    void commit();
    // The bytes written, once closed.
    std::uintmax_t size() const { return size_; }

private:
    std::string path_;
    std::string temporary_;
    std::FILE* stream_ = nullptr;
    std::uintmax_t size_ = 0;
    bool committed_ = false;
};

}  // namespace fliexport
