/*
 * Builds JSON text in a string, call by call. Keys and values pass through before_value(), which
 * settles the comma, while first_ holds one flag for each open level. Nesting is not checked: the
 * caller must match each begin with its end.
 */
#include "tools/fliinfo/json.h"

#include <cstdio>

namespace fliinfo {

std::string json_string(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        // Unsigned, so that the bytes of a multi-byte UTF-8 character do not compare as below 0x20
        // where char is signed.
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

void JsonWriter::before_value()
{
    // A value right after its key takes no comma; the key has already dealt with it. In
    // {"a":1,"b":2} only the key "b" finds its level no longer empty.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back())
            out_ += ',';
        first_.back() = false;
    }
}

JsonWriter& JsonWriter::begin_object()
{
    before_value();
    out_ += '{';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::end_object()
{
    out_ += '}';
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::begin_array()
{
    before_value();
    out_ += '[';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::end_array()
{
    out_ += ']';
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name)
{
    before_value();
    out_ += json_string(name);
    out_ += ':';
    after_key_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text)
{
    before_value();
    out_ += json_string(text);
    return *this;
}

JsonWriter& JsonWriter::value(std::int64_t number)
{
    before_value();
    out_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(bool truth)
{
    before_value();
    out_ += truth ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::raw_number(std::string_view digits)
{
    before_value();
    out_ += digits;
    return *this;
}

JsonWriter& JsonWriter::null()
{
    before_value();
    out_ += "null";
    return *this;
}

std::string JsonWriter::take()
{
    std::string out;
    // Only the text is taken: first_ and after_key_ stay, so a document can be handed out in
    // pieces and go on with its commas right.
    out.swap(out_);
    return out;
}

}  // namespace fliinfo
