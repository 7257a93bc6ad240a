#include "player/flierr.h"

#include <array>

namespace {

// Indexed by the negated code.
constexpr std::array<const char*, 11> kMessages = {
    "Everything seems ok",
    "Unknown error",
    "Out of memory",
    "Can't find file",
    "Can't make file (disk write-protected?)",
    "Not correct type of file",
    "File internally damaged",
    "Wrong resolution, not 320x200",
    "File too short",
    "Unable to write all of file",
    "Error during seek",
};

}  // namespace

const char* fli_error_message(Errval err)
{
    if (err >= 0)
        return kMessages[0];
    if (err < -10)
        return kMessages[1];
    return kMessages[static_cast<std::size_t>(-err)];
}
