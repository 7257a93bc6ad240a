#include "tools/fliwrite/animationwriter.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "format/colour.h"
#include "tools/fliwrite/inputerror.h"
#include "tools/frames/pngframe.h"
#include "tools/toolsupport/shownname.h"
#include "tools/writer/flc_writer.h"
#include "tools/writer/fli_writer.h"

namespace fliwrite {

namespace {

// The frame count is a signed 16-bit field of a FLI file's header, an unsigned one of FLC's.
constexpr std::size_t kMaxFliFrames = 32767;
constexpr std::size_t kMaxFlcFrames = writer::kMaxFlcFrames;
constexpr writer::PictureSize kFliSize{writer::kWidth, writer::kHeight};

std::string size_text(writer::PictureSize size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// A FLI file keeps 6-bit components; an FLC file 8-bit ones, a raw palette's widened as vumo
// shows them.
writer::Palette palette_for(bool flc, InputFrame& frame)
{
    if (flc == !frame.six_bit_palette)
        return std::move(frame.palette);
    if (flc) {
        for (auto& c : frame.palette)
            c = format::expand_component(c);
        return std::move(frame.palette);
    }
    return frames::six_bit_palette(frame.palette);
}

const char* too_many_frames(bool flc)
{
    return flc ? "too many frames: an FLC file holds at most 65535" : "too many frames: a FLI file holds at most 32767";
}

}  // namespace

// The kind of file follows from the first frame; what the options ask must suit it.
bool writes_flc(const Options& options, writer::PictureSize first)
{
    bool flc = options.flc || first != kFliSize;
    if (!flc && options.ms)
        throw Refusal("--ms gives an FLC file's pause, and 320x200 frames make a FLI file: add --flc, or give -s");
    if (!flc && options.aspect)
        throw Refusal("--aspect is an FLC file's field, and 320x200 frames make a FLI file: add --flc");
    if (options.frames.size() > (flc ? kMaxFlcFrames : kMaxFliFrames))
        throw Refusal(too_many_frames(flc));
    return flc;
}

namespace {

std::unique_ptr<writer::AnimationEncoder> encoder_for(const Options& options, bool flc, writer::PictureSize size)
{
    if (!flc)
        return std::make_unique<writer::FliEncoder>(options.speed);
    writer::FlcSettings settings;
    settings.size = size;
    settings.speed_ms = flc_speed_ms(options);
    if (options.aspect) {
        settings.aspect_dx = options.aspect->dx;
        settings.aspect_dy = options.aspect->dy;
    }
    return std::make_unique<writer::FlcEncoder>(settings);
}

}  // namespace

// Where the frames go as they are made. A regular output takes them at once and gets its
// header, which holds the file's size, written over the first bytes at the end; a device or
// a pipe, which cannot be written twice, gets the header first, so the frames wait for it in
// an unnamed temporary file (gone with the process, whatever ends it).
class AnimationWriter::FrameStream {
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

AnimationWriter::AnimationWriter(const Options& options) : options_(options) {}

AnimationWriter::~AnimationWriter() = default;

// The first frame decides the kind and the size; only then is the output made.
void AnimationWriter::start(const InputFrame& first)
{
    flc_ = writes_flc(options_, first.size);
    size_ = first.size;
    encoder_ = encoder_for(options_, flc_, size_);
    output_.emplace(options_.output);
    stream_ = std::make_unique<FrameStream>(*output_, encoder_->header_size());
    stream_->write(encoder_->lead());
}

void AnimationWriter::add(InputFrame frame, const std::string& name)
{
    if (!encoder_)
        start(frame);
    if (frame.size != size_) {
        throw InputError(name, "is " + size_text(frame.size) + " pixels, but the first frame is " + size_text(size_) +
                                   ": all frames must be one size");
    }
    if (frames_ == (flc_ ? kMaxFlcFrames : kMaxFliFrames))
        throw Refusal(too_many_frames(flc_));
    writer::Palette palette = palette_for(flc_, frame);
    stream_->write(encoder_->add(std::move(frame.picture), std::move(palette)));
    ++frames_;
}

void AnimationWriter::finish()
{
    if (!encoder_)
        throw Refusal("no frames");
    stream_->write(encoder_->ring());
    if (stream_->size() > std::numeric_limits<std::uint32_t>::max())
        throw Refusal(toolsupport::shown_name(options_.output) +
                      ": would be more than 4 GiB, which the file's size field cannot hold");
    stream_->finish(encoder_->file_header(stream_->size()));
    output_->commit();
}

}  // namespace fliwrite
