// A small JSON writer that streams one document as it is told it: objects, arrays, keys and
// values, the commas between them put in by itself. Strings are written as JSON wants them:
// the quote, the backslash and every control character escaped, the rest as it stands, so a
// caller hands it text that is already valid UTF-8 (the inspector's file names are shown names,
// which are).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fliinfo {

class JsonWriter {
public:
    JsonWriter& begin_object();
    JsonWriter& end_object();
    JsonWriter& begin_array();
    JsonWriter& end_array();
    JsonWriter& key(std::string_view name);
    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(std::int64_t number);
    JsonWriter& value(int number) { return value(std::int64_t{number}); }
    JsonWriter& value(std::uint32_t number) { return value(std::int64_t{number}); }
    JsonWriter& value(bool truth);
    // A number already written as JSON wants it (a fixed number of decimals, say).
    JsonWriter& raw_number(std::string_view digits);
    JsonWriter& null();

    // What has been written and not yet taken.
    std::string take();

private:
    void before_value();

    std::string out_;
    std::vector<bool> first_;  // for each open object or array: nothing in it yet
    bool after_key_ = false;
};

// `text` as a JSON string, quotes included.
std::string json_string(std::string_view text);

}  // namespace fliinfo
