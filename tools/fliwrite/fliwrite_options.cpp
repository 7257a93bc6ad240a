/*
 * Turns the command line into the Options that the animation is written from, and works out an FLC
 * file's pause. The parser hands two lambdas to a shared reader, one for frame names and one for
 * options; they share the current palette and two flags through captured variables. Rules that
 * join several options are checked once all words are read. Rules that depend on the size of the
 * frames are not checked here, as no picture has been opened yet.
 */
#include "tools/fliwrite/fliwrite_options.h"

#include <charconv>
#include <limits>

#include "format/units.h"

namespace fliwrite {

const char* const kUsage = "Usage: vumo-fliwrite [--flc] [-s SPEED | --ms N] [--aspect DX:DY] -o OUT.fli FRAME.png...\n"
                           "       vumo-fliwrite [--flc] [-s SPEED | --ms N] -o OUT.fli --raw -p PALETTE PICTURE... "
                           "[-p PALETTE PICTURE...]...\n";

// The ranges quoted here are plain text and must be kept in step with the parsers below.
const char* const kHelp = "Makes an animation of the frames, in the order given, and ends it with the ring frame that\n"
                          "leads from the last frame back to the first. Frames of 320x200 make a FLI file, as vumo\n"
                          "plays; frames of any other size, all of one size, or --flc, make an FLC file.\n"
                          "  -s, --speed SPEED     pause between frames in units of about 14 ms (65 of the PC's clock\n"
                          "                        units), 0 to 65535; default 5. A FLI file keeps SPEED as it is; an\n"
                          "                        FLC file gets it in milliseconds, rounded: 5 is 70 ms\n"
                          "  --ms N                an FLC file's pause in milliseconds, 0 to 4294967295\n"
                          "  --flc                 make an FLC file, even of 320x200 frames\n"
                          "  --aspect DX:DY        an FLC file's pixel shape: DX pixels across are as long as DY down\n"
                          "                        (6:5 for 320x200 shown at 4:3); 0:0, unknown, unless given\n"
                          "  -o, --output OUT.fli  the file to write\n"
                          "  --raw                 frames are raw pictures: 64000 bytes, one colour index a pixel\n"
                          "  -p, --palette FILE    the palette of the raw pictures after it: 768 bytes, r g b 0-63\n"
                          "  --version             show the version\n"
                          "  -h, --help            show this text\n"
                          "Without --raw every frame is an indexed-colour PNG of 1 to 65535 pixels a side and at most\n"
                          "2^26 pixels. A FLI file takes its palette's 8-bit components to the nearest 6-bit ones; an\n"
                          "FLC file keeps them exactly.\n";

namespace {

using toolsupport::Words;

// Read into a wider type than the result, so 65536 parses and is then caught by the range test.
// Empty text needs no test of its own, because from_chars reports an error for it.
std::uint16_t parse_speed(const std::string& text)
{
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > std::numeric_limits<std::uint16_t>::max())
        throw UsageError("speed must be a whole number from 0 to 65535, not \"" + toolsupport::shown_name(text) + "\"");
    return static_cast<std::uint16_t>(value);
}

// The value has exactly the width of the range, so from_chars itself refuses 4294967296 as out of
// range.
std::uint32_t parse_ms(const std::string& text)
{
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw UsageError("--ms must be a whole number from 0 to 4294967295, not \"" + toolsupport::shown_name(text) +
                         "\"");
    return value;
}

// For "6:5" the first call reads 6 and stops at the colon, and the second reads 5 and must end at
// the end of the text. "6" fails for want of a colon, "6:" for want of a second number, and
// "6:5:4" because text is left over. A number too large for its field makes from_chars fail.
Aspect parse_aspect(const std::string& text)
{
    Aspect aspect;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto [colon, error] = std::from_chars(first, last, aspect.dx);
    bool good = error == std::errc() && colon != last && *colon == ':';
    if (good) {
        auto [end, second_error] = std::from_chars(colon + 1, last, aspect.dy);
        good = second_error == std::errc() && end == last && colon + 1 != last;
    }
    if (!good)
        throw UsageError("--aspect must be DX:DY, two whole numbers from 0 to 65535, not \"" +
                         toolsupport::shown_name(text) + "\"");
    return aspect;
}

// The first rule broken is the one reported. The two flags are passed in because Options cannot
// tell them: speed has a value even without -s, and a -p after the last picture leaves no trace in
// the frames.
void check(const Options& options, bool palette_given, bool speed_given)
{
    // Tests whether --ms was given, not its value, so "-s 5 --ms 0" is refused too.
    if (speed_given && options.ms)
        throw UsageError("-s and --ms both give the pause; give one of them");
    if (options.output.empty())
        throw UsageError("no output file (-o OUT.fli)");
    // Has to stay ahead of the palette test below, which calls front() on the frames.
    if (options.frames.empty())
        throw UsageError("no frames");
    if (palette_given && !options.raw)
        throw UsageError("-p names the palette of raw pictures; add --raw");
    // The first picture is enough to test: once set, the palette is only ever replaced, so every
    // later picture has one.
    if (options.raw && !options.frames.front().palette)
        throw UsageError("the first raw picture has no palette; put -p PALETTE before it");
}

}  // namespace

Options parse_options(std::span<const std::string> args)
{
    // The palette named last, copied into each frame that follows. With "--raw -p a 1 2 -p b 3",
    // pictures 1 and 2 get a, and 3 gets b.
    std::optional<std::string> palette;
    bool palette_given = false;
    bool speed_given = false;
    Options options = toolsupport::read_command_line<Options>(
        args,
        [&](Options& parsed, const std::string& word) {
            parsed.frames.push_back({word, palette});
        },
        [&](Options& parsed, const std::string& word, Words& words) {
            if (word == "-s" || word == "--speed") {
                parsed.speed = parse_speed(words.value_of(word));
                speed_given = true;
            } else if (word == "--ms") {
                parsed.ms = parse_ms(words.value_of(word));
            } else if (word == "--aspect") {
                parsed.aspect = parse_aspect(words.value_of(word));
            } else if (word == "--flc") {
                parsed.flc = true;
            } else if (word == "-o" || word == "--output") {
                parsed.output = words.value_of(word);
            } else if (word == "--raw") {
                parsed.raw = true;
            } else if (word == "-p" || word == "--palette") {
                palette = words.value_of(word);
                palette_given = true;
            } else {
                // Reached for a word that is none of the options above; -h and --version are not
                // among them.
                return false;
            }
            return true;
        });
    // Asking for help or the version needs neither frames nor an output.
    if (!options.help && !options.version)
        check(options, palette_given, speed_given);
    return options;
}

// A pause given with --ms is returned untouched, 0 included; otherwise the speed units are
// converted.
std::uint32_t flc_speed_ms(const Options& options)
{
    if (options.ms)
        return *options.ms;
    // The 64-bit constants make the whole product 64 bits wide, so multiplying by 1000 before
    // dividing keeps the fraction without overflow. Adding half the divisor rounds to the nearest
    // millisecond: 69.6 becomes 70, 69.4 becomes 69.
    constexpr auto kCyclesPerUnit = static_cast<std::uint64_t>(format::kTimerCyclesPerSpeedUnit);
    constexpr auto kCyclesPerSecond = static_cast<std::uint64_t>(format::kTimerHz);
    return static_cast<std::uint32_t>((options.speed * kCyclesPerUnit * 1000 + kCyclesPerSecond / 2) /
                                      kCyclesPerSecond);
}

}  // namespace fliwrite
