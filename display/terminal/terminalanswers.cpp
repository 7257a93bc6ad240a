#include "display/terminal/terminalanswers.h"

#include <charconv>
#include <string_view>
#include <vector>

namespace display {

namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';
// Answers are short; a longer run is not an answer, and is dropped rather than kept.
constexpr std::size_t kLongestAnswer = 256;
// No number that a terminal answers these questions with is larger (sizes, rows, columns are
// 16 bits); a larger one counts as no number, so nothing computed from it can overflow.
constexpr int kLargestNumber = 65535;

bool is_final(char byte) { return byte >= 0x40 && byte <= 0x7E; }

// The numbers of a parameter string, split at ';' and ':'; an empty field, or one that is not a
// number up to kLargestNumber, is -1.
std::vector<int> numbers_of(std::string_view text)
{
    std::vector<int> numbers;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find_first_of(";:", start);
        std::string_view field =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        int value = -1;
        if (!field.empty()) {
            auto [end_of_number, error] = std::from_chars(field.data(), field.data() + field.size(), value);
            if (error != std::errc() || end_of_number != field.data() + field.size() || value > kLargestNumber)
                value = -1;
        }
        numbers.push_back(value);
        if (end == std::string_view::npos)
            return numbers;
        start = end + 1;
    }
}

bool contains(const std::vector<int>& numbers, int wanted)
{
    for (int n : numbers) {
        if (n == wanted)
            return true;
    }
    return false;
}

// Whether a reported graphic rendition holds the background (1, 2, 3) in direct colour, in any
// of the spellings terminals use: 48;2;1;2;3, 48:2:1:2:3 or 48:2::1:2:3 (an empty colour space).
bool holds_test_background(const std::vector<int>& numbers)
{
    for (std::size_t i = 0; i + 4 < numbers.size(); ++i) {
        if (numbers[i] != 48 || numbers[i + 1] != 2)
            continue;
        std::size_t at = i + 2;
        if (numbers[at] == -1 && at + 3 < numbers.size())
            ++at;
        if (numbers[at] == 1 && numbers[at + 1] == 2 && numbers[at + 2] == 3)
            return true;
    }
    return false;
}

// Whether the comma-separated keys hold `key` (as "k=v") exactly.
bool has_key(std::string_view keys, std::string_view key)
{
    while (!keys.empty()) {
        std::size_t comma = keys.find(',');
        if (keys.substr(0, comma) == key)
            return true;
        if (comma == std::string_view::npos)
            return false;
        keys.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

bool AnswerReader::take(char byte)
{
    if (complete_)
        return true;
    switch (state_) {
    case State::kText:
        if (byte == kEsc)
            state_ = State::kEscape;
        else if (typed_.size() < kLongestAnswer)
            typed_ += byte;  // no answer starts so: a key typed meanwhile
        break;
    case State::kEscape:
        body_.clear();
        kind_ = byte;
        if (byte == '[')
            state_ = State::kControl;
        else if (byte == '_' || byte == 'P' || byte == ']')
            state_ = State::kString;
        else if (byte == 'O')
            state_ = State::kSingleShift;
        else
            state_ = byte == kEsc ? State::kEscape : State::kText;
        break;
    case State::kSingleShift:
        state_ = byte == kEsc ? State::kEscape : State::kText;  // a key such as an arrow: not text
        break;
    case State::kControl:
        if (byte == kEsc) {
            state_ = State::kEscape;
        } else if (body_.size() < kLongestAnswer) {
            body_ += byte;
            if (is_final(byte)) {
                state_ = State::kText;
                finish_control();
            }
        } else {
            state_ = State::kText;
        }
        break;
    case State::kString:
        if (byte == kEsc)
            state_ = State::kStringEscape;
        else if (byte == kBel && kind_ == ']')
            state_ = State::kText;
        else if (body_.size() < kLongestAnswer)
            body_ += byte;
        break;
    case State::kStringEscape:
        if (byte == '\\') {
            state_ = State::kText;
            finish_string();
        } else {
            // Not a string terminator: the string was cut short, and this starts something new.
            state_ = State::kEscape;
            return take(byte);
        }
        break;
    }
    return complete_;
}

void AnswerReader::finish_control()
{
    std::string_view body = body_;
    char final = body.back();
    body.remove_suffix(1);
    bool is_private = !body.empty() && body.front() == '?';
    if (is_private)
        body.remove_prefix(1);
    bool dollar = !body.empty() && body.back() == '$';
    if (dollar)
        body.remove_suffix(1);
    std::vector<int> numbers = numbers_of(body);
    if (is_private && final == 'c' && !dollar) {
        answers_.sixel = contains(numbers, 4);
        complete_ = true;
    } else if (!is_private && final == 't' && numbers.size() == 3 && numbers[0] == 6) {
        bool known = numbers[1] > 0 && numbers[2] > 0;
        answers_.cell_height = known ? numbers[1] : 0;
        answers_.cell_width = known ? numbers[2] : 0;
    } else if (is_private && dollar && final == 'y' && numbers.size() == 2 && numbers[0] == 2026) {
        answers_.synchronised = numbers[1] == 1 || numbers[1] == 2;
    } else if (!is_private && final == 'R' && numbers.size() == 2 && numbers[0] > 0 && numbers[1] > 0) {
        answers_.cursor_row = numbers[0];
        answers_.cursor_column = numbers[1];
    }
}

void AnswerReader::finish_string()
{
    std::string_view body = body_;
    if (kind_ == '_' && body.starts_with('G')) {
        std::size_t semicolon = body.find(';');
        std::string_view keys = body.substr(1, semicolon == std::string_view::npos ? 0 : semicolon - 1);
        std::string_view message =
            semicolon == std::string_view::npos ? std::string_view{} : body.substr(semicolon + 1);
        if (message == "OK" && has_key(keys, "i=31"))
            answers_.kitty = true;
        if (message == "OK" && has_key(keys, "i=32"))
            answers_.kitty_deflate = true;
    } else if (kind_ == 'P' && body.starts_with("1+r")) {
        std::string_view names = body.substr(3);
        if (names.starts_with("524742") && (names.size() == 6 || names[6] == '=' || names[6] == ';'))
            answers_.direct_colour = true;
    } else if (kind_ == 'P' && body.starts_with("1$r") && body.ends_with('m')) {
        std::string_view rendition = body.substr(3, body.size() - 4);
        if (holds_test_background(numbers_of(rendition)))
            answers_.direct_colour = true;
    }
}

}  // namespace display
