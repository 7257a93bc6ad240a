#include "host/optionword.h"

#include <sys/stat.h>

namespace host {

bool is_option_word(const std::string& word)
{
    // A file that is there, whatever its name, was the file meant; lstat, so that a dangling
    // link named `-x` counts as a file too.
    struct stat st {};
    return !word.empty() && word.front() == '-' && ::lstat(word.c_str(), &st) != 0;
}

std::string usage_hint(const std::string& word)
{
    return (word == "--version" ? std::string("vumo " VUMO_VERSION "\n") : std::string()) + kUsageHint;
}

}  // namespace host
