// A word for the person who types `vumo --help`: the player, like the PC program it runs, takes
// its one argument as a file name and says it cannot find one called `--help`; standard error
// then tells how vumo is used and where its manual is.
#pragma once

#include <string>

namespace host {

// Whether `word` looks like an option (it starts with '-') and names no file: such a word was
// meant as an option, not as a file's name.
bool is_option_word(const std::string& word);

// The line said on standard error after the player could not find such a file.
inline constexpr const char* kUsageHint = "vumo: usage: vumo FILE.fli (vumo takes no options; see man vumo)\n";

// What standard error says after such a word: the usage line, after the version where the word
// asked for it (`--version`), since the program itself knows of no version.
std::string usage_hint(const std::string& word);

}  // namespace host
