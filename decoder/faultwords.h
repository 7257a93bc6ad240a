// The words of the faults that the decoder tells an observer of its walk (decoder/walk.h):
// where a record lies and what is wrong with it, counts of bytes written as people read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "decoder/walk.h"
#include "format/status.h"

namespace decoder {

class Source;

// Tells the observer, if there is one, of a fault, with the words that `words()` makes only then;
// returns `code`.
template <class Words>
format::Code tell_fault(WalkObserver* observer, format::Code code, std::int64_t offset, Words&& words)
{
    if (observer)
        observer->fault(offset, words());
    return code;
}

// A count of bytes as the words of a fault write it: groups of three digits apart, 1,204,332.
std::string grouped(std::int64_t value);

// "0xF1FA": a type word as the words of a fault write it.
std::string hex_word(std::uint16_t value);

// " at byte N", or nothing where the offset is not known.
std::string at_byte(std::int64_t offset);

// The words for the faults that both variants share, for the frame whose header is at `at`.
std::string header_cut_words(const Source& source, std::int64_t at);
std::string frame_cut_words(const Source& source, std::int64_t at, std::uint32_t size);
std::string wrong_type_words(std::int64_t at, std::uint16_t type);
std::string below_header_words(std::int64_t at, std::int64_t size, std::size_t header_size);

}  // namespace decoder
