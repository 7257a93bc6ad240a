// vumo-fliwrite: makes a FLI animation from 320 x 200 frames, or an FLC animation from frames of
// any one size, given as indexed-colour PNG pictures or as raw pictures with palettes. Each
// frame is stored in the smallest form the writer finds, and a ring frame after the last leads
// back to the first.
//
// The frames are streamed: each is read, encoded and written before the next is read, so the
// tool holds the first picture (for the ring frame), the one before and the one being encoded,
// whatever the number of frames.
//
// Exit status: 0 written, 1 a frame, palette or the output could not be used, 2 usage.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "format/colour.h"
#include "tools/fliwrite/fliwrite_options.h"
#include "tools/fliwrite/inputerror.h"
#include "tools/fliwrite/pngframe.h"
#include "tools/fliwrite/rawframe.h"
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

// One frame as read: a PNG's palette has 8-bit components, a raw one 6-bit.
struct Frame {
    writer::PictureSize size;
    writer::Picture picture;
    writer::Palette palette;
    bool six_bit_palette = false;
};

Frame read_frame(const fliwrite::Options& options, const fliwrite::FrameSource& source)
{
    if (options.raw)
        return {kFliSize, fliwrite::read_raw_picture(source.picture), fliwrite::read_raw_palette(*source.palette),
                true};
    fliwrite::IndexedFrame frame = fliwrite::read_png_frame(source.picture);
    return {frame.size, std::move(frame.picture), std::move(frame.palette), false};
}

std::string size_text(writer::PictureSize size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// A FLI file keeps 6-bit components; an FLC file 8-bit ones, a raw palette's widened as vumo
// shows them.
writer::Palette palette_for(bool flc, Frame& frame)
{
    if (flc == !frame.six_bit_palette)
        return std::move(frame.palette);
    if (flc) {
        for (auto& c : frame.palette)
            c = format::expand_component(c);
        return std::move(frame.palette);
    }
    return fliwrite::six_bit_palette(frame.palette);
}

// Every file the tool reads: the frames, and the palettes of raw ones.
std::vector<std::string> inputs_of(const fliwrite::Options& options)
{
    std::vector<std::string> inputs;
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
    std::size_t limit = flc ? kMaxFlcFrames : kMaxFliFrames;
    if (options.frames.size() > limit)
        throw Refusal(flc ? "too many frames: an FLC file holds at most 65535"
                          : "too many frames: a FLI file holds at most 32767");
    return flc;
}

std::unique_ptr<writer::AnimationEncoder> encoder_for(const fliwrite::Options& options, bool flc,
                                                      writer::PictureSize size)
{
    if (!flc)
        return std::make_unique<writer::FliEncoder>(options.speed);
    writer::FlcSettings settings;
    settings.size = size;
    settings.speed_ms = fliwrite::flc_speed_ms(options);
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

int run(const fliwrite::Options& options)
{
    if (options.frames.size() > kMaxFlcFrames)
        return fail("too many frames: an FLC file holds at most 65535, a FLI file 32767");
    toolsupport::refuse_an_input(options.output, inputs_of(options));
    Frame first = read_frame(options, options.frames.front());
    const bool flc = choose_flc(options, first.size);
    const writer::PictureSize size = first.size;
    std::unique_ptr<writer::AnimationEncoder> encoder = encoder_for(options, flc, size);

    toolsupport::OutputFile output(options.output);
    FrameStream stream(output, encoder->header_size());
    stream.write(encoder->lead());
    for (std::size_t i = 0; i < options.frames.size(); ++i) {
        Frame frame = i == 0 ? std::move(first) : read_frame(options, options.frames[i]);
        if (frame.size != size) {
            throw fliwrite::InputError(options.frames[i].picture,
                                       "is " + size_text(frame.size) + " pixels, but the first frame is " +
                                           size_text(size) + ": all frames must be one size");
        }
        writer::Palette palette = palette_for(flc, frame);
        stream.write(encoder->add(std::move(frame.picture), std::move(palette)));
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
    } catch (const fliwrite::InputError& e) {
        return fail(e.what());
    } catch (const toolsupport::OutputError& e) {
        return fail(e.what());
    } catch (const Refusal& e) {
        return fail(e.what());
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    }
}
