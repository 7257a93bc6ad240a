// The messages of the result codes, one line each.
#include "player/flierr.h"

#include <array>

#include "fli/errval.h"

namespace {

struct Message {
    Errval code;
    const char* text;
};

// Indexed by the negated code.
constexpr std::array<Message, 11> kMessages = {{
    {ERR_NONE, "Everything seems ok"},
    {ERR_UNKNOWN, "Unknown error"},
    {ERR_NO_MEMORY, "Out of memory"},
    {ERR_NOT_FOUND, "Can't find file"},
    {ERR_CANT_CREATE, "Can't make file (disk write-protected?)"},
    {ERR_WRONG_TYPE, "Not correct type of file"},
    {ERR_DAMAGED, "File internally damaged"},
    {ERR_WRONG_RESOLUTION, "Wrong resolution, not 320x200"},
    {ERR_SHORT_READ, "File too short"},
    {ERR_SHORT_WRITE, "Unable to write all of file"},
    {ERR_SEEK, "Error during seek"},
}};

constexpr bool indexed_by_negated_code()
{
    for (std::size_t i = 0; i < kMessages.size(); ++i) {
        if (kMessages[i].code != -static_cast<int>(i))
            return false;
    }
    return true;
}

static_assert(kMessages.size() == static_cast<std::size_t>(1 - ERR_LAST), "every result code has a message");
static_assert(indexed_by_negated_code(), "each message sits at its negated code");

}  // namespace

const char* fli_error_message(Errval err)
{
    if (err >= 0)
        return kMessages[0].text;
    if (err < ERR_LAST)
        return kMessages[1].text;
    return kMessages[static_cast<std::size_t>(-err)].text;
}
