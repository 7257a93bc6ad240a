// The two forms of an inspection's report: lines of text for a person, and one JSON document a
// file for scripts (its schema is in the man page, vumo-fliinfo(1)). Both write as the facts
// arrive, each file's report whole before the next's begins, and say the same things.
#pragma once

#include <cstdio>
#include <string>

#include "tools/fliinfo/inspection.h"
#include "tools/fliinfo/json.h"

namespace fliinfo {

// The version of the JSON documents' schema; it grows when a field changes meaning or goes.
inline constexpr int kSchema = 1;

// The command that saves the good frames of a damaged file, which a damaged file's report names.
inline constexpr const char* kSaveWith = "vumo-fliwrite --keep-good";

// Milliseconds as both reports write them: up to three decimals, no trailing zeros ("69.734", "50").
std::string milliseconds_text(double ms);

// The words for how the file loops.
const char* ring_words(Ring ring);

class TextReport : public Report {
public:
    TextReport(std::FILE* out, bool frames) : out_(out), frames_(frames) {}
    void file(const FileFacts& facts) override;
    void frame(const FrameFacts& facts) override;
    void end(const FileFacts& file, const Summary& summary, const std::optional<FaultFacts>& fault) override;

private:
    std::FILE* out_;
    bool frames_;
    Variant variant_ = Variant::kNone;
};

class JsonReport : public Report {
public:
    JsonReport(std::FILE* out, bool frames) : out_(out), frames_(frames) {}
    void file(const FileFacts& facts) override;
    void frame(const FrameFacts& facts) override;
    void end(const FileFacts& file, const Summary& summary, const std::optional<FaultFacts>& fault) override;

private:
    void flush();

    std::FILE* out_;
    bool frames_;
    Variant variant_ = Variant::kNone;
    JsonWriter json_;
};

}  // namespace fliinfo
