// vumo-fliwrite: makes a FLI animation from 320 x 200 frames, or an FLC animation from frames of
// any one size, given as PNG, GIF, WebP, FLI or FLC files (tools/frames/ reads them and fits
// their colours) or as raw pictures with palettes. Each frame is stored in the smallest form
// the writer finds, and a ring frame after the last leads back to the first.
//
// A first pass reads the frames' times (and with one palette for all, their colours); then the
// frames are streamed: each is read, encoded and written before the next is read, so the tool
// holds the first picture (for the ring frame), the one before and the one being encoded,
// whatever the number of frames.
//
// Exit status: 0 written, 1 an input, palette or the output could not be used, 2 usage.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/fliwrite/animationwriter.h"
#include "tools/fliwrite/fliwrite_options.h"
#include "tools/fliwrite/framefeed.h"
#include "tools/fliwrite/survey.h"
#include "tools/frames/input.h"
#include "tools/frames/inputerror.h"
#include "tools/frames/palettefile.h"
#include "tools/frames/pause.h"
#include "tools/frames/recolour.h"
#include "tools/writer/flc_writer.h"
#include "tools/toolsupport/outputfile.h"

namespace {

enum ExitStatus { kWritten = 0, kFailed = 1, kUsage = 2 };

constexpr std::size_t kMaxFliFrames = 32767;
constexpr std::size_t kMaxFlcFrames = writer::kMaxFlcFrames;

std::string size_text(writer::PictureSize size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// Every file the tool reads: the frames, the palettes of raw ones and a fixed palette.
std::vector<std::string> inputs_of(const fliwrite::Options& options)
{
    std::vector<std::string> inputs;
    if (options.fixed_palette)
        inputs.push_back(*options.fixed_palette);
    for (const fliwrite::FrameSource& source : options.frames) {
        inputs.push_back(source.picture);
        if (source.palette)
            inputs.push_back(*source.palette);
    }
    return inputs;
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "vumo-fliwrite: %s\n", message.c_str());
    return kFailed;
}

frames::ColourSettings colour_settings(const fliwrite::Options& options)
{
    frames::ColourSettings settings;
    settings.mode = options.colours;
    if (options.fixed_palette)
        settings.fixed = frames::read_fixed_palette(*options.fixed_palette, options.palette_bits);
    settings.reserved = options.reserve;
    settings.transparent = options.transparent;
    settings.background = options.background;
    settings.dither = options.dither;
    return settings;
}

// The frames written, each input frame's repeats among them, must fit the header's count.
void check_frame_count(const frames::Schedule& schedule, bool flc)
{
    std::uint64_t total = 0;
    for (std::uint32_t r : schedule.repeats)
        total += r;
    if (total > (flc ? kMaxFlcFrames : kMaxFliFrames))
        throw fliwrite::Refusal(flc ? "too many frames: an FLC file holds at most 65535"
                          : "too many frames: a FLI file holds at most 32767");
}

int run(const fliwrite::Options& options)
{
    if (options.frames.size() > kMaxFlcFrames)
        return fail("too many frames: an FLC file holds at most 65535, a FLI file 32767");
    toolsupport::refuse_an_input(options.output, inputs_of(options));
    frames::Recolour recolour(colour_settings(options));
    std::vector<frames::Input> inputs;
    if (!options.raw)
        for (const fliwrite::FrameSource& source : options.frames)
            inputs.emplace_back(source.picture);
    const fliwrite::Survey surveyed = fliwrite::survey(options, inputs, recolour, kMaxFlcFrames);
    if (surveyed.durations.size() > kMaxFlcFrames)
        throw fliwrite::Refusal("too many frames: an FLC file holds at most 65535, a FLI file 32767");

    fliwrite::FrameFeed feed(options, inputs, frames::Pixels::kDecoded, true);
    std::optional<frames::Frame> first = feed.next();
    if (!first)
        throw fliwrite::Refusal("the inputs hold no frames");
    const writer::PictureSize size = first->size;
    const bool flc = fliwrite::writes_flc(options, size);
    const std::size_t count = options.raw ? options.frames.size() : surveyed.durations.size();
    const frames::Schedule schedule =
        fliwrite::schedule_for(options, surveyed, flc, count, flc ? kMaxFlcFrames : kMaxFliFrames);
    check_frame_count(schedule, flc);

    // The pause chosen from the inputs' times is the file's, as if given on the command line.
    fliwrite::Options written = options;
    if (flc)
        written.ms = schedule.pause;
    else
        written.speed = static_cast<std::uint16_t>(schedule.pause);
    fliwrite::AnimationWriter writer(written);
    std::optional<frames::Frame> frame = std::move(first);
    for (std::size_t i = 0; frame; ++i, frame = feed.next()) {
        if (frame->size != size) {
            throw frames::InputError(feed.name(), feed.place() + "is " + size_text(frame->size) +
                                                      " pixels, but the first frame is " + size_text(size) +
                                                      ": all frames must be one size (or give --fit)");
        }
        frames::Coloured coloured = recolour.colour(*frame);
        const std::uint32_t repeats = i < schedule.repeats.size() ? schedule.repeats[i] : 1;
        for (std::uint32_t r = 1; r < repeats; ++r)
            writer.add({size, coloured.picture, coloured.palette, false}, feed.name());
        writer.add({size, std::move(coloured.picture), std::move(coloured.palette), false}, feed.name());
    }
    writer.finish();
    return kWritten;
}

}  // namespace

int main(int argc, char** argv)
{
    // Past a file-size limit (ulimit -f) a write then fails with EFBIG, which the tool reports
    // and cleans up after, instead of the signal ending it in the middle of the file.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    fliwrite::Options options;
    try {
        options = fliwrite::parse_options(args);
    } catch (const fliwrite::UsageError& e) {
        std::fprintf(stderr, "vumo-fliwrite: %s\n%s", e.what(), fliwrite::kUsage);
        return kUsage;
    }
    if (options.help) {
        std::fputs(fliwrite::kUsage, stdout);
        std::fputs(fliwrite::kHelp, stdout);
        return kWritten;
    }
    if (options.version) {
        std::puts("vumo-fliwrite " VUMO_VERSION);
        return kWritten;
    }
    try {
        return run(options);
    } catch (const frames::InputError& e) {
        return fail(e.what());
    } catch (const std::invalid_argument& e) {
        return fail(e.what());
    } catch (const toolsupport::OutputError& e) {
        return fail(e.what());
    } catch (const fliwrite::Refusal& e) {
        return fail(e.what());
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    }
}
