/*
 * Turns the program's words into an Options value in two stages. First parse_options walks the
 * words and hands numbers, sizes, colours and named choices to small parsers, which throw
 * UsageError unless the whole value is well formed and in range. Then check looks at the options
 * together, since a conflict such as -s with --ms shows only once the words have been read.
 * Pictures are collected in order, each with the palette in force at that point. flc_speed_ms
 * works from the finished Options and gives an FLC file's pause in milliseconds.
 */
#include "tools/fliwrite/fliwrite_options.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <utility>
#include <limits>

#include "format/units.h"
#include "tools/writer/flc_writer.h"

namespace fliwrite {

// The extern declaration in the header gives this constant external linkage; without that include,
// a const at namespace scope would be private to this file and other files would fail to link.
const char* const kUsage =
    "Usage: vumo-fliwrite [--flc] [-s SPEED | --ms N] [--aspect DX:DY] [OPTIONS] -o OUT.fli INPUT...\n"
    "       vumo-fliwrite [--flc] [-s SPEED | --ms N] -o OUT.fli --raw -p PALETTE PICTURE... "
    "[-p PALETTE PICTURE...]...\n";

// The ranges, defaults and choices in this text are written by hand, so a change to a parser
// below, to kDefaultSpeed or to a default in Options needs the same change here.
const char* const kHelp =
    "Makes an animation of the inputs' frames, in the order given, and ends it with the ring frame\n"
    "that leads from the last frame back to the first. An INPUT is a PNG of any kind (one frame), an\n"
    "animated GIF or WebP, or a FLI or FLC file (frames 1 to N), told by its content. Frames of\n"
    "320x200 make a FLI file, as vumo plays; frames of any other size, all of one size, or --flc,\n"
    "make an FLC file.\n"
    "  -s, --speed SPEED     pause between frames in units of about 14 ms (65 of the PC's clock\n"
    "                        units), 0 to 65535; default 5. A FLI file keeps SPEED as it is; an\n"
    "                        FLC file gets it in milliseconds, rounded: 5 is 70 ms\n"
    "  --ms N                an FLC file's pause in milliseconds, 0 to 4294967295\n"
    "                        Without -s or --ms, inputs with times (GIF, WebP, FLI, FLC) keep them:\n"
    "                        the pause is the greatest that their durations are multiples of (at\n"
    "                        least 10 ms), frames repeated to last as long as they did\n"
    "  --flc                 make an FLC file, even of 320x200 frames\n"
    "  --aspect DX:DY        an FLC file's pixel shape: DX pixels across are as long as DY down\n"
    "                        (6:5 for 320x200 shown at 4:3); 0:0, unknown, unless given\n"
    "  -o, --output OUT.fli  the file to write\n"
    "  --colours MODE        auto (default): frames of at most 256 colours keep them exactly,\n"
    "                        others get a palette of their own; global: one palette for all\n"
    "                        frames; per-frame: a palette for each frame\n"
    "  --fixed-palette FILE  every frame in this palette: an indexed PNG, a GIMP .gpl, a JASC\n"
    "                        .pal, an .act, or 768 raw bytes (with --palette-bits)\n"
    "  --palette-bits 6|8    what a raw fixed palette's components hold\n"
    "  --reserve N,...       colour indices that no pixel takes (0 to 255)\n"
    "  --dither MODE         none (default) or floyd-steinberg, on the pixels that changed\n"
    "  --transparent INDEX   the index of pixels less than half opaque; by default they take the\n"
    "                        background colour, with an index of its own\n"
    "  --background RRGGBB   the background colour, as hex (#000000, black, by default)\n"
    "  --fit WxH             scale every frame to fit WxH, its shape kept, with background bars\n"
    "  --scale-filter MODE   nearest (default) or area, how --fit scales\n"
    "  --keep-good           of a damaged FLI or FLC input, write the frames before the damage\n"
    "  --raw                 frames are raw pictures: 64000 bytes, one colour index a pixel\n"
    "  -p, --palette FILE    the palette of the raw pictures after it: 768 bytes, r g b 0-63\n"
    "  --version             show the version\n"
    "  -h, --help            show this text\n"
    "Every frame is 1 to 65535 pixels a side and at most 2^26 pixels. A FLI file takes the palette's\n"
    "8-bit components to the nearest 6-bit ones; an FLC file keeps them exactly.\n";

namespace {

using toolsupport::Words;

std::uint16_t parse_speed(const std::string& text)
{
    // Wider than the result, so that 70000 is read whole and then refused by the range check, not
    // cut to 4464 by the cast.
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use and still reports success, so "5ms"
    // gives 5 with end at the "m". Comparing end with the end of the text refuses such leftovers;
    // an empty text fails through error.
    if (error != std::errc() || end != text.data() + text.size() || value > std::numeric_limits<std::uint16_t>::max())
        throw UsageError("speed must be a whole number from 0 to 65535, not \"" + toolsupport::shown_name(text) + "\"");
    return static_cast<std::uint16_t>(value);
}

std::uint32_t parse_ms(const std::string& text)
{
    // The type's own range is the option's range, so from_chars reports 4294967296 as out of range
    // and no separate limit is needed.
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw UsageError("--ms must be a whole number from 0 to 4294967295, not \"" + toolsupport::shown_name(text) +
                         "\"");
    return value;
}

// Reads DX, a colon and DY in turn. Both fields are 16 bits wide, so from_chars itself refuses
// 65536. For "6:5" the first call stops at the colon with dx 6, and the second reads 5 up to the
// end. 0:0 is accepted.
Aspect parse_aspect(const std::string& text)
{
    Aspect aspect;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto [colon, error] = std::from_chars(first, last, aspect.dx);
    // The test against last must come before *colon is read: for "6" the number ends the text and
    // no character is left to look at.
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

// Returns the value paired with the name that equals the text exactly, case included. Callers
// spell out Choice because it can't be deduced from a nested braced list.
template <class Choice>
Choice parse_choice(const std::string& option, const std::string& text,
                    std::initializer_list<std::pair<const char*, Choice>> choices)
{
    std::string names;
    for (const auto& [name, choice] : choices) {
        if (text == name)
            return choice;
        // Names are gathered as they fail to match, so when the loop ends without a return the
        // list in the message holds every choice.
        names += names.empty() ? name : std::string(", ") + name;
    }
    throw UsageError(option + " must be one of " + names + ", not \"" + toolsupport::shown_name(text) + "\"");
}

int parse_index(const std::string& option, const std::string& text)
{
    int value = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An int takes a minus sign, so "-1" parses without error and has to be caught by the lower
    // bound.
    if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 255)
        throw UsageError(option + " takes colour indices from 0 to 255, not \"" + toolsupport::shown_name(text) + "\"");
    return value;
}

// Splits at commas and gives each piece to parse_index. "3,,7", "3," and an empty text each
// produce an empty piece, which parse_index refuses. Duplicates and order are kept;
// check_colour_options copes with both.
std::vector<int> parse_indices(const std::string& option, const std::string& text)
{
    std::vector<int> indices;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text.find(',', start);
        // For the last piece comma is npos, and npos - start is still at least the length that
        // remains, so substr takes the rest of the text.
        indices.push_back(parse_index(option, text.substr(start, comma - start)));
        if (comma == std::string::npos)
            return indices;
        start = comma + 1;
    }
}

// Accepts six hex digits with at most one leading #, so "#1a2b3c" and "1a2b3c" both give 0x1a2b3c.
frames::Rgb parse_colour(const std::string& text)
{
    std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    frames::Rgb value = 0;
    auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    // The length test refuses short forms such as "fff", which would otherwise parse as 0x000fff.
    // The end test refuses six characters that are not all digits, such as "0x12ab", where reading
    // stops at the "x".
    if (hex.size() != 6 || error != std::errc() || end != hex.data() + hex.size())
        throw UsageError("--background must be a colour as RRGGBB in hex (#1a2b3c), not \"" +
                         toolsupport::shown_name(text) + "\"");
    return value;
}

writer::PictureSize parse_size(const std::string& text)
{
    writer::PictureSize size;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto [x, error] = std::from_chars(first, last, size.width);
    bool good = error == std::errc() && x != last && (*x == 'x' || *x == 'X');
    if (good) {
        auto [end, second_error] = std::from_chars(x + 1, last, size.height);
        good = second_error == std::errc() && end == last;
    }
    // The sides are bounded before pixels() is called, so the area is worked out only for sides
    // from 1 to 65535. 8192x8192 is exactly 2^26 and passes; 8192x8193 does not.
    if (!good || size.width < 1 || size.height < 1 || size.width > 65535 || size.height > 65535 ||
        size.pixels() > writer::kMaxFlcPixels)
        throw UsageError("--fit must be WxH, 1 to 65535 pixels a side and at most 2^26 pixels, not \"" +
                         toolsupport::shown_name(text) + "\"");
    return size;
}

// Compares values, not which words were given, so an explicit "--colours auto" counts as no choice
// and passes beside --raw or --fixed-palette.
void check_colour_options(const Options& options)
{
    bool any = options.colours != frames::ColourMode::kAuto || options.fixed_palette || !options.reserve.empty() ||
               options.dither != frames::Dither::kNone || options.transparent || options.fit || options.keep_good;
    if (options.raw && any)
        throw UsageError("--raw pictures keep their indices and palettes: the colour, --fit and --keep-good options "
                         "are for input files");
    if (options.palette_bits && !options.fixed_palette)
        throw UsageError("--palette-bits says what a raw --fixed-palette holds; add --fixed-palette");
    if (options.fixed_palette && options.colours != frames::ColourMode::kAuto)
        throw UsageError("--fixed-palette and --colours both choose the palette; give one of them");
    // A copy, since the options are const and the list must be extended and sorted to count its
    // distinct indices.
    std::vector<int> taken = options.reserve;
    if (options.transparent)
        taken.push_back(*options.transparent);
    std::sort(taken.begin(), taken.end());
    // std::unique drops only neighbouring duplicates, hence the sort before it. With --reserve
    // 3,3,7 and --transparent 7 the sorted list is 3,3,7,7 and the count is 2. A count of 256
    // would leave pictures no index at all; 255 still leaves one.
    if (std::unique(taken.begin(), taken.end()) - taken.begin() >= 256)
        throw UsageError("--reserve and --transparent leave no index for the pictures' colours");
}

// Reports the first problem it finds, so the order of the tests decides which message the user
// sees. The two flags carry what the parser saw on the command line.
void check(const Options& options, bool palette_given, bool speed_given)
{
    check_colour_options(options);
    // speed holds its default when -s is absent, so its value can't tell whether the option was
    // given; the flag can.
    if (speed_given && options.ms)
        throw UsageError("-s and --ms both give the pause; give one of them");
    if (options.output.empty())
        throw UsageError("no output file (-o OUT.fli)");
    if (options.frames.empty())
        throw UsageError("no frames");
    if (palette_given && !options.raw)
        throw UsageError("-p names the palette of raw pictures; add --raw");
    // front() needs the test for no frames above. Looking at the first picture is enough: once a
    // -p has been read, each later picture gets a palette too. FrameFeed::next_raw relies on this
    // when it dereferences the palette.
    if (options.raw && !options.frames.front().palette)
        throw UsageError("the first raw picture has no palette; put -p PALETTE before it");
}

}  // namespace

// Options may come in any order except -p, which affects only the pictures after it. An option
// given twice keeps its last value, --reserve included, while pictures add up.
Options parse_options(std::span<const std::string> args)
{
    // The last -p seen so far. Both callbacks share it by reference: the option callback sets it
    // and the picture callback copies it into each new frame, so "-p A one two -p B three" pairs
    // one and two with A and three with B.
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
            } else if (word == "--colours") {
                parsed.colours = parse_choice<frames::ColourMode>(word, words.value_of(word),
                                                                  {{"auto", frames::ColourMode::kAuto},
                                                                   {"global", frames::ColourMode::kGlobal},
                                                                   {"per-frame", frames::ColourMode::kPerFrame}});
            } else if (word == "--fixed-palette") {
                parsed.fixed_palette = words.value_of(word);
            } else if (word == "--palette-bits") {
                parsed.palette_bits = parse_choice<int>(word, words.value_of(word), {{"6", 6}, {"8", 8}});
            } else if (word == "--reserve") {
                parsed.reserve = parse_indices(word, words.value_of(word));
            } else if (word == "--dither") {
                parsed.dither = parse_choice<frames::Dither>(
                    word, words.value_of(word),
                    {{"none", frames::Dither::kNone}, {"floyd-steinberg", frames::Dither::kFloydSteinberg}});
            } else if (word == "--transparent") {
                parsed.transparent = static_cast<std::uint8_t>(parse_index(word, words.value_of(word)));
            } else if (word == "--background") {
                parsed.background = parse_colour(words.value_of(word));
            } else if (word == "--fit") {
                parsed.fit = parse_size(words.value_of(word));
            } else if (word == "--scale-filter") {
                parsed.scale_filter = parse_choice<frames::ScaleFilter>(
                    word, words.value_of(word), {{"nearest", frames::ScaleFilter::kNearest}, {"area", frames::ScaleFilter::kArea}});
            } else if (word == "--keep-good") {
                parsed.keep_good = true;
            } else if (word == "-p" || word == "--palette") {
                palette = words.value_of(word);
                palette_given = true;
            } else {
                // Tells the reader that the word is none of the options matched here; --help and
                // --version are not among them, though their flags are read below.
                return false;
            }
            return true;
        });
    options.speed_given = speed_given;
    // A request for help or the version names no output or frames, so check would refuse it.
    if (!options.help && !options.version)
        check(options, palette_given, speed_given);
    return options;
}

// --ms wins when present, even when it is 0, because the test is whether the optional holds a
// value.
std::uint32_t flc_speed_ms(const Options& options)
{
    if (options.ms)
        return *options.ms;
    constexpr auto kCyclesPerUnit = static_cast<std::uint64_t>(format::kTimerCyclesPerSpeedUnit);
    constexpr auto kCyclesPerSecond = static_cast<std::uint64_t>(format::kTimerHz);
    // Adding half the divisor before dividing rounds to the nearest millisecond. For speed 5, 5 x
    // 16640 x 1000 + 596591 is 83796591, and dividing by 1193182 gives 70. The 64-bit constants
    // matter: at speed 65535 the product is about 1.09 x 10^12, past 32 bits, while the result,
    // about 914000, fits.
    return static_cast<std::uint32_t>((options.speed * kCyclesPerUnit * 1000 + kCyclesPerSecond / 2) /
                                      kCyclesPerSecond);
}

}  // namespace fliwrite
