/*
 * Turns the command line's words into an Options in one pass from left to right, then checks the
 * result as a whole. parse_options() carries the state of the pass: the palette in force, which
 * each frame name copies, and whether options have ended. Rules that span several words wait for
 * check() after the last word, so --raw or -o may follow the frames, while a -p counts only for
 * frames after it. A help or version request returns at once, without that check.
 */
#include "fliwrite_options.h"

#include <charconv>
#include <limits>

namespace fliwrite {

const char* const kUsage =
    "Usage: vumo-fliwrite [-s SPEED] -o OUT.fli FRAME.png...\n"
    "       vumo-fliwrite [-s SPEED] -o OUT.fli --raw -p PALETTE PICTURE... [-p PALETTE PICTURE...]...\n";

const char* const kHelp =
    "Makes a FLI animation of 320x200 frames, in the order given, and ends it with the ring\n"
    "frame that leads from the last frame back to the first.\n"
    "  -s, --speed SPEED     pause between frames in units of about 14 ms, 0 to 65535; default 5\n"
    "  -o, --output OUT.fli  the file to write\n"
    "  --raw                 frames are raw pictures: 64000 bytes, one colour index a pixel\n"
    "  -p, --palette FILE    the palette of the raw pictures after it: 768 bytes, r g b 0-63\n"
    "  --version             show the version\n"
    "  -h, --help            show this text\n"
    "Without --raw every frame is an indexed-colour PNG of 320x200 pixels; its palette's\n"
    "8-bit components become the nearest 6-bit ones.\n";

namespace {

using toolsupport::Words;

std::uint16_t parse_speed(const std::string& text)
{
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text fails in three ways: "abc", "-5" or an empty word sets the error, "5x" leaves end at
    // the x, and 70000 fits the unsigned but not the 16 bits returned.
    if (error != std::errc() || end != text.data() + text.size() || value > std::numeric_limits<std::uint16_t>::max())
        throw UsageError("speed must be a whole number from 0 to 65535, not \"" + toolsupport::shown_name(text) + "\"");
    return static_cast<std::uint16_t>(value);
}

// A lone "-" and an empty word are too short to be options, so both count as frame names.
bool is_option(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

void check(const Options& options, bool palette_given)
{
    if (options.output.empty())
        throw UsageError("no output file (-o OUT.fli)");
    if (options.frames.empty())
        throw UsageError("no frames");
    if (palette_given && !options.raw)
        throw UsageError("-p names the palette of raw pictures; add --raw");
    // Testing the first frame is enough, since a palette once given is never cleared. front()
    // relies on the test for no frames above.
    if (options.raw && !options.frames.front().palette)
        throw UsageError("the first raw picture has no palette; put -p PALETTE before it");
}

}  // namespace

Options parse_options(std::span<const std::string> args)
{
    Options options;
    Words words(args);
    std::optional<std::string> palette;
    bool palette_given = false;
    bool only_frames = false;
    while (!words.done()) {
        const std::string& word = words.take();
        if (only_frames || !is_option(word)) {
            // With -p A x y -p B z, x and y carry A and z carries B.
            options.frames.push_back({word, palette});
        } else if (word == "--") {
            // From here on even -s or a second -- is a frame name.
            only_frames = true;
        } else if (word == "-h" || word == "--help") {
            options.help = true;
            return options;
        } else if (word == "--version") {
            options.version = true;
            return options;
        } else if (word == "-s" || word == "--speed") {
            options.speed = parse_speed(words.value_of(word));
        } else if (word == "-o" || word == "--output") {
            options.output = words.value_of(word);
        } else if (word == "--raw") {
            options.raw = true;
        } else if (word == "-p" || word == "--palette") {
            palette = words.value_of(word);
            palette_given = true;
        } else {
            throw UsageError("unknown option " + toolsupport::shown_name(word));
        }
    }
    check(options, palette_given);
    return options;
}

}  // namespace fliwrite
