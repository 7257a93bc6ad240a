#include "tools/fliexport/outputplan.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <system_error>

#include "tools/toolsupport/outputfile.h"
#include "tools/toolsupport/shownname.h"

namespace fliexport {

namespace {

namespace fs = std::filesystem;

bool ends_with(const std::string& text, const std::string& ending)
{
    if (text.size() < ending.size())
        return false;
    return std::equal(ending.rbegin(), ending.rend(), text.rbegin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

std::optional<Format> format_of_name(const std::string& name)
{
    if (ends_with(name, ".gif"))
        return Format::kGif;
    if (ends_with(name, ".webp"))
        return Format::kWebp;
    if (ends_with(name, ".png"))
        return Format::kPngFrames;
    return std::nullopt;
}

// The name an output gets in a folder, or beside its input, as a pattern of its own.
std::string pattern_in_folder(Format format)
{
    switch (format) {
    case Format::kGif: return "%n.gif";
    case Format::kWebp: return "%n.webp";
    case Format::kPngFrames: return "%n-%04d.png";
    case Format::kSheet: return "%n.png";
    }
    return "";
}

bool names_a_folder(const std::string& output)
{
    std::error_code error;
    return output.back() == '/' || fs::is_directory(output, error);
}

// %n becomes the input's name and, in a GIF or WebP name, %% a percent sign; any other % is
// kept as it is. In a PNG pattern %% and %d are left for the frame pattern to read, so a
// percent sign in the input's name is doubled to stay one.
std::string with_input_name(const std::string& pattern, const std::string& name, Format format)
{
    const bool frames = format == Format::kPngFrames;
    std::string escaped_name;
    for (char c : name) {
        escaped_name += c;
        if (c == '%' && frames)
            escaped_name += '%';
    }
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'n') {
            out += escaped_name;
            ++i;
        } else if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += frames ? "%%" : "%";
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

Format choose_format(const Options& options, const std::string& pattern)
{
    if (options.sheet) {
        if (!ends_with(pattern, ".png"))
            throw UsageError("--sheet writes a PNG: the output's name must end in .png");
        return Format::kSheet;
    }
    std::optional<Format> named = format_of_name(pattern);
    if (!named)
        throw UsageError("the output's name must end in .gif, .webp or .png, or be a folder (DIR/)");
    if (options.format && *options.format != *named)
        throw UsageError("--format and the output's name ask for different formats");
    return *named;
}

// The same for two outputs that would be one file: their folder's real name, then the name in
// it (or the PNG pattern with its number's width left out, since "%d" and "%04d" name the same
// files from frame 1000 on).
std::string identity_of(const Conversion& conversion)
{
    std::string name = conversion.pattern ? conversion.pattern->name_without_number() : conversion.output;
    std::size_t slash = name.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    // A frame's number in a folder's name: the names as they stand.
    if (folder.find('\0') != std::string::npos)
        return fs::absolute(name).lexically_normal().string();
    std::error_code error;
    fs::path real_folder = fs::weakly_canonical(fs::absolute(folder), error);
    fs::path whole = (error ? fs::absolute(folder) : real_folder) / file;
    if (conversion.pattern)
        return whole.string();
    // A link as the output leads to the file written.
    fs::path target = fs::weakly_canonical(whole, error);
    return (error ? whole : target).string();
}

void refuse_shared_outputs(const std::vector<Conversion>& conversions)
{
    std::map<std::string, const Conversion*> seen;
    for (const Conversion& conversion : conversions) {
        auto [at, added] = seen.emplace(identity_of(conversion), &conversion);
        if (!added) {
            const std::string& shown = conversion.pattern ? conversion.input : conversion.output;
            throw UsageError(toolsupport::shown_name(at->second->input) + " and " +
                             toolsupport::shown_name(conversion.input) + " would write the same output" +
                             (conversion.pattern ? "" : " " + toolsupport::shown_name(shown)));
        }
    }
}

}  // namespace

std::string input_name(const std::string& input)
{
    fs::path path(input);
    std::string name = path.filename().string();
    std::string stem = path.stem().string();
    return stem.empty() ? name : stem;
}

std::vector<Conversion> plan_conversions(const Options& options)
{
    std::string pattern = options.output;
    bool beside_input = pattern.empty();
    if (!beside_input && names_a_folder(pattern)) {
        Format format = options.sheet ? Format::kSheet : options.format.value_or(Format::kGif);
        pattern = (pattern.back() == '/' ? pattern : pattern + "/") + pattern_in_folder(format);
    }
    std::vector<Conversion> conversions;
    for (const std::string& input : options.inputs) {
        std::string named = pattern;
        if (beside_input) {
            fs::path folder = fs::path(input).parent_path();
            named = (folder.empty() ? "" : folder.string() + "/") +
                    pattern_in_folder(options.sheet ? Format::kSheet : options.format.value_or(Format::kGif));
        }
        Conversion conversion{input, choose_format(options, named), {}, {}};
        std::string name = with_input_name(named, input_name(input), conversion.format);
        if (conversion.format == Format::kPngFrames) {
            conversion.pattern = FramePattern::parse(name);
            if (!conversion.pattern)
                throw UsageError("a PNG output is one file per frame: its name needs exactly one %d (as in "
                                 "frame-%04d.png) and no other % but %% and %n");
        } else {
            conversion.output = name;
        }
        conversions.push_back(std::move(conversion));
    }
    refuse_shared_outputs(conversions);
    return conversions;
}

void make_output_folders(const Conversion& conversion)
{
    if (conversion.pattern) {
        // Text after the number holds a slash: each frame would have a folder of its own.
        const std::string around = conversion.pattern->name_without_number();
        if (around.find('/', around.find('\0')) != std::string::npos)
            return;
    }
    const std::string output = conversion.pattern ? conversion.pattern->name(1) : conversion.output;
    const fs::path folder = fs::path(output).parent_path();
    if (folder.empty())
        return;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw toolsupport::OutputError(folder.string() + "/", error.message());
}

}  // namespace fliexport
