/*
 * Turns the words of the command line into one Options value, and holds the usage and help texts.
 * parse_options gives a callback to toolsupport::read_command_line, which hands it the option
 * words; each value goes through a small parser that either returns a checked number or format, or
 * throws UsageError quoting the word. The numeric parsers share parse_count and add their own
 * range and message. Options are judged one at a time: nothing here compares one with another,
 * except that a run without help or version needs at least one input.
 */
#include "tools/fliexport/fliexport_options.h"

#include <charconv>
#include <limits>

namespace fliexport {

// Goes out after the message of every usage error and ahead of kHelp for --help. Both callers
// print it as it stands, so it must end with its own newline, and it must never be used as a
// printf format, because its %04d and %n are meant to be read literally.
const char* const kUsage =
    "Usage: vumo-fliexport FILE.fli... [-o OUT] [--format gif|webp|png] [-j N] [--once] [--min-delay MS]\n"
    "                      [--scale N] [--aspect 4:3] [--transparent INDEX]\n"
    "       vumo-fliexport FILE.fli... -o SHEET.png --sheet [COLUMNS] [--scale N] [--aspect 4:3]\n"
    "       OUT: OUT.gif, OUT.webp, 'DIR/frame-%04d.png', 'DIR/%n.gif', 'DIR/%n-%04d.png' or DIR/\n";

// Also printed unformatted, so "%%" appears as two percent signs, just as the user has to type it.
// The default of 20 ms and the limit of 16 are plain text here: a change to kDefaultMinDelayMs or
// kLargestScale has to be repeated by hand.
const char* const kHelp = "Converts FLI animations to animated GIFs, lossless animated WebPs, or one indexed PNG per\n"
                          "frame, in the colours and at the pace vumo plays them: frames 1 to the last, never the\n"
                          "ring frame. Each output appears only when it is whole.\n"
                          "  -o, --output OUT      the output: OUT.gif, OUT.webp, or a PNG name with one %d (as\n"
                          "                        %04d) for the frame's number; %n in it is each input's name\n"
                          "                        without its extension, %% a percent sign; a folder (DIR/) takes\n"
                          "                        NAME.gif, NAME.webp or NAME-%04d.png; missing folders are\n"
                          "                        made. Without -o, each output goes beside its input as\n"
                          "                        NAME.gif (or as --format says)\n"
                          "  --format FORMAT       gif, webp or png, where OUT does not say; default gif\n"
                          "  -j, --jobs N          convert N files at once; default one for each core the\n"
                          "                        process may use, fewer where memory is short\n"
                          "  --once                play the GIF or WebP once; without it, it loops for ever\n"
                          "  --min-delay MS        frames due less than MS milliseconds after the one before are\n"
                          "                        merged into the next (GIF and WebP); default 20, 0 merges none\n"
                          "  --scale N             every pixel N x N pixels (1 to 16)\n"
                          "  --aspect 4:3          the shape the player shows: rows repeated unevenly, 320 x 200\n"
                          "                        becoming 320 x 240 (960 x 720 with --scale 3); with either,\n"
                          "                        pictures larger than the output holds (GIF 65,535 a side,\n"
                          "                        WebP 16,383, PNG 1,000,000, any picture 2^28 pixels) are\n"
                          "                        refused before a frame is decoded\n"
                          "  --transparent INDEX   colour index INDEX (0 to 255) clear in every frame\n"
                          "  --sheet [COLUMNS]     every picture on one PNG, in COLUMNS columns or as near square\n"
                          "                        as they go, with SHEET.json beside it: each cell's frame,\n"
                          "                        position and start time; at most 16,384 pixels on a side\n"
                          "  --version             show the version\n"
                          "  -h, --help            show this text\n"
                          "Each file's line says how many frames it has and how many pictures were written. They\n"
                          "differ where a GIF or WebP frame shows the same picture as the one before (\"equal frames\n"
                          "shown as one\": it only holds that picture longer, whatever --min-delay says), where\n"
                          "frames are merged (--min-delay), and where a GIF pause longer than 655.35 s is split\n"
                          "into pictures that redraw one pixel. PNG frames are never folded, merged or split.\n";

namespace {

using toolsupport::Words;

// A whole number from `least` to the largest int, or nullopt.
std::optional<int> parse_count(const std::string& text, unsigned least)
{
    // Being unsigned, this makes from_chars refuse a minus sign; it takes no plus sign or leading
    // space either.
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end must be reached, or "12x" would pass as 12. A number too big for unsigned comes back
    // as an error, while 3000000000 fits a 32-bit unsigned and is stopped by the int limit, which
    // keeps the cast below from changing the value.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < least ||
        value > static_cast<unsigned>(std::numeric_limits<int>::max()))
        return std::nullopt;
    return static_cast<int>(value);
}

// 0 is allowed, and turns merging off.
int parse_min_delay(const std::string& text)
{
    if (std::optional<int> value = parse_count(text, 0))
        return *value;
    throw UsageError("--min-delay takes whole milliseconds, 0 or more, not \"" + toolsupport::shown_name(text) + "\"");
}

// 0 is refused because Options::jobs uses it for "no -j given", where the number of jobs is chosen
// from the machine.
int parse_jobs(const std::string& text)
{
    if (std::optional<int> value = parse_count(text, 1))
        return *value;
    throw UsageError("-j takes a number of files at once, 1 or more, not \"" + toolsupport::shown_name(text) + "\"");
}

int parse_scale(const std::string& text)
{
    // parse_count sets the lower limit, the second condition the upper: 16 passes, 0 and 17 both
    // reach the throw.
    if (std::optional<int> value = parse_count(text, 1); value && *value <= kLargestScale)
        return *value;
    throw UsageError("--scale takes a whole number from 1 to " + std::to_string(kLargestScale) + ", not \"" +
                     toolsupport::shown_name(text) + "\"");
}

int parse_index(const std::string& text)
{
    // 0 is a real colour index, so "no transparent colour" is told by the empty optional in
    // Options and not by a number.
    if (std::optional<int> value = parse_count(text, 0); value && *value <= 255)
        return *value;
    throw UsageError("--transparent takes a colour index from 0 to 255, not \"" + toolsupport::shown_name(text) + "\"");
}

// Matches whole lower-case words only, so "GIF" is refused. Format::kSheet can't be chosen here; a
// sheet is asked for with --sheet.
Format parse_format(const std::string& text)
{
    if (text == "gif")
        return Format::kGif;
    if (text == "webp")
        return Format::kWebp;
    if (text == "png")
        return Format::kPngFrames;
    throw UsageError("--format is gif, webp or png, not \"" + toolsupport::shown_name(text) + "\"");
}

}  // namespace

// The first callback collects the inputs in the order given, the second handles options. An option
// given twice simply overwrites, so the last value counts.
Options parse_options(std::span<const std::string> args)
{
    Options options = toolsupport::read_command_line<Options>(
        args, [&](Options& parsed, const std::string& word) { parsed.inputs.push_back(word); },
        [&](Options& parsed, const std::string& word, Words& words) {
            if (word == "-o" || word == "--output") {
                parsed.output = words.value_of(word);
                // An empty output in Options means "beside each input", so an explicit empty name
                // would otherwise pass for no -o at all.
                if (parsed.output.empty())
                    throw UsageError("-o needs a name");
            } else if (word == "--format") {
                parsed.format = parse_format(words.value_of(word));
            } else if (word == "-j" || word == "--jobs") {
                parsed.jobs = parse_jobs(words.value_of(word));
            } else if (word == "--once") {
                parsed.once = true;
            } else if (word == "--min-delay") {
                parsed.min_delay_ms = parse_min_delay(words.value_of(word));
            } else if (word == "--scale") {
                parsed.scale = parse_scale(words.value_of(word));
            } else if (word == "--aspect") {
                const std::string& shape = words.value_of(word);
                if (shape != "4:3")
                    throw UsageError("--aspect takes 4:3, not \"" + toolsupport::shown_name(shape) + "\"");
                parsed.four_by_three = true;
            } else if (word == "--sheet") {
                parsed.sheet = true;
                const std::string* next = words.peek();
                // The column count is optional, so the next word is only looked at first, and
                // taken only if it is all digits: "--sheet 4 a.fli" gives 4 columns, while
                // "--sheet a.fli" leaves the file name to be read as an input. An input named with
                // digits alone would be taken as the count here.
                if (next != nullptr && !next->empty() && next->find_first_not_of("0123456789") == std::string::npos) {
                    // The word is known to be digits, so this fails only for 0 or a number beyond
                    // int; "--sheet 0" is thus an error and not a file called 0.
                    std::optional<int> columns = parse_count(words.take(), 1);
                    if (!columns)
                        throw UsageError("--sheet takes a number of columns, 1 or more, not \"" +
                                         toolsupport::shown_name(*next) + "\"");
                    parsed.sheet_columns = columns;
                }
            } else if (word == "--transparent") {
                parsed.transparent = parse_index(words.value_of(word));
            } else {
                // Tells read_command_line that the word is none of these options.
                return false;
            }
            return true;
        });
    // Checked only after all words are read, since inputs may follow the options; help and version
    // need no file.
    if (!options.help && !options.version && options.inputs.empty())
        throw UsageError("no FLI file");
    return options;
}

}  // namespace fliexport
