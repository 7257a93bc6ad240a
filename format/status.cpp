/*
 * Turns a result code into its line of text by using the negated code as the index into a constant
 * table, so -3 picks entry 3. The table's size and order are checked while compiling, so a code
 * added without its message stops the build.
 */
#include "format/status.h"

#include <array>
#include <cstddef>

namespace format {

namespace {

struct Message {
    Code code;
    const char* text;
};

// Indexed by the negated code.
constexpr std::array<Message, 11> kMessages = {{
    {kNone, "Everything seems ok"},
    {kUnknown, "Unknown error"},
    {kNoMemory, "Out of memory"},
    {kNotFound, "Can't find file"},
    {kCantCreate, "Can't make file (disk write-protected?)"},
    {kWrongType, "Not correct type of file"},
    {kDamaged, "File internally damaged"},
    {kWrongResolution, "Wrong resolution, not 320x200"},
    {kShortRead, "File too short"},
    {kShortWrite, "Unable to write all of file"},
    {kSeek, "Error during seek"},
}};

constexpr bool indexed_by_negated_code()
{
    for (std::size_t i = 0; i < kMessages.size(); ++i) {
        if (kMessages[i].code != -static_cast<int>(i))
            return false;
    }
    return true;
}

static_assert(kMessages.size() == static_cast<std::size_t>(1 - kLast), "every result code has a message");
static_assert(indexed_by_negated_code(), "each message sits at its negated code");

}  // namespace

const char* message(Code err)
{
    // Positive codes count as success too.
    if (err >= 0)
        return kMessages[0].text;
    // Without this test -11 would index one past the last of the 11 entries.
    if (err < kLast)
        return kMessages[1].text;
    return kMessages[static_cast<std::size_t>(-err)].text;
}

}  // namespace format
