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
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/fliwrite/fliwrite_options.h"
#include "tools/fliwrite/framefeed.h"
#include "tools/fliwrite/survey.h"
#include "tools/frames/input.h"
#include "tools/frames/inputerror.h"
#include "tools/frames/palettefile.h"
#include "tools/frames/pause.h"
#include "tools/frames/pngframe.h"
#include "tools/frames/recolour.h"
#include "tools/toolsupport/outputfile.h"
#include "tools/toolsupport/shownname.h"
#include "tools/writer/flc_writer.h"
#include "tools/writer/fli_writer.h"

namespace {

enum ExitStatus { kWritten = 0, kFailed = 1, kUsage = 2 };

// The frame count is a signed 16-bit field of a FLI file's header, an unsigned one of FLC's.
constexpr std::size_t kMaxFliFrames = 32767;
constexpr std::size_t kMaxFlcFrames = writer::kMaxFlcFrames;
constexpr writer::PictureSize kFliSize{writer::kWidth, writer::kHeight};

// A failure the tool reports in its own words; the message says it all.
class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string size_text(writer::PictureSize size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// A FLI file keeps 6-bit components, the nearest to the 8-bit ones; an FLC file the 8-bit ones.
writer::Palette palette_for(bool flc, writer::Palette palette)
{
    return flc ? palette : frames::six_bit_palette(palette);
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

// The kind of file follows from the first frame; what the options ask must suit it.
bool choose_flc(const fliwrite::Options& options, writer::PictureSize first)
{
    bool flc = options.flc || first != kFliSize;
    if (!flc && options.ms)
        throw Refusal("--ms gives an FLC file's pause, and 320x200 frames make a FLI file: add --flc, or give -s");
    if (!flc && options.aspect)
        throw Refusal("--aspect is an FLC file's field, and 320x200 frames make a FLI file: add --flc");
    return flc;
}

std::unique_ptr<writer::AnimationEncoder> encoder_for(const fliwrite::Options& options, bool flc,
                                                      writer::PictureSize size, std::uint32_t pause)
{
    if (!flc)
        return std::make_unique<writer::FliEncoder>(static_cast<std::uint16_t>(pause));
    writer::FlcSettings settings;
    settings.size = size;
    settings.speed_ms = pause;
    if (options.aspect) {
        settings.aspect_dx = options.aspect->dx;
        settings.aspect_dy = options.aspect->dy;
    }
    return std::make_unique<writer::FlcEncoder>(settings);
}

// Where the frames go as they are made. A regular output takes them at once and gets its
// header, which holds the file's size, written over the first bytes at the end; a device or
// a pipe, which cannot be written twice, gets the header first, so the frames wait for it in
// an unnamed temporary file (gone with the process, whatever ends it).
class FrameStream {
public:
    FrameStream(toolsupport::OutputFile& output, int header_size) : output_(output)
    {
        if (output_.rewritable()) {
            put(output_.stream(), writer::Bytes(static_cast<std::size_t>(header_size), 0));
        } else {
            spool_.reset(std::tmpfile());
            if (!spool_)
                throw toolsupport::OutputError(output_.path(), "no temporary file for the frames");
        }
        bytes_ = static_cast<std::uint64_t>(header_size);
    }

    void write(const writer::Bytes& bytes)
    {
        put(spool_ ? spool_.get() : output_.stream(), bytes);
        bytes_ += bytes.size();
    }

    std::uint64_t size() const { return bytes_; }

    void finish(const writer::Bytes& header)
    {
        if (!spool_) {
            output_.rewrite(0, header);
            return;
        }
        put(output_.stream(), header);
        std::rewind(spool_.get());
        std::vector<char> buffer(1 << 16);
        while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), spool_.get()))
            std::fwrite(buffer.data(), 1, n, output_.stream());
        if (std::ferror(spool_.get()))
            throw toolsupport::OutputError(output_.path(), "the temporary file for the frames could not be read");
    }

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    // A write that fails leaves its reason in the output for commit() to report.
    void put(std::FILE* stream, const writer::Bytes& bytes)
    {
        if (bytes.empty())
            return;  // an empty vector's data() may be null, which fwrite must not get
        if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size() && stream == spool_.get())
            throw toolsupport::OutputError(output_.path(), "the temporary file for the frames is full");
    }

    toolsupport::OutputFile& output_;
    std::unique_ptr<std::FILE, Closer> spool_;
    std::uint64_t bytes_ = 0;
};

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
        throw Refusal(flc ? "too many frames: an FLC file holds at most 65535"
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
        throw Refusal("too many frames: an FLC file holds at most 65535, a FLI file 32767");

    fliwrite::FrameFeed feed(options, inputs, frames::Pixels::kDecoded, true);
    std::optional<frames::Frame> first = feed.next();
    if (!first)
        throw Refusal("the inputs hold no frames");
    const writer::PictureSize size = first->size;
    const bool flc = choose_flc(options, size);
    const std::size_t count = options.raw ? options.frames.size() : surveyed.durations.size();
    const frames::Schedule schedule =
        fliwrite::schedule_for(options, surveyed, flc, count, flc ? kMaxFlcFrames : kMaxFliFrames);
    check_frame_count(schedule, flc);
    std::unique_ptr<writer::AnimationEncoder> encoder = encoder_for(options, flc, size, schedule.pause);

    toolsupport::OutputFile output(options.output);
    FrameStream stream(output, encoder->header_size());
    stream.write(encoder->lead());
    std::optional<frames::Frame> frame = std::move(first);
    for (std::size_t i = 0; frame; ++i, frame = feed.next()) {
        if (frame->size != size) {
            throw frames::InputError(feed.name(), feed.place() + "is " + size_text(frame->size) +
                                                      " pixels, but the first frame is " + size_text(size) +
                                                      ": all frames must be one size (or give --fit)");
        }
        frames::Coloured coloured = recolour.colour(*frame);
        writer::Palette palette = palette_for(flc, std::move(coloured.palette));
        const std::uint32_t repeats = i < schedule.repeats.size() ? schedule.repeats[i] : 1;
        for (std::uint32_t r = 1; r < repeats; ++r)
            stream.write(encoder->add(coloured.picture, palette));
        stream.write(encoder->add(std::move(coloured.picture), std::move(palette)));
    }
    stream.write(encoder->ring());
    if (stream.size() > std::numeric_limits<std::uint32_t>::max())
        return fail(toolsupport::shown_name(options.output) +
                    ": would be more than 4 GiB, which the file's size field cannot hold");
    stream.finish(encoder->file_header(stream.size()));
    output.commit();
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
    } catch (const Refusal& e) {
        return fail(e.what());
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    }
}
