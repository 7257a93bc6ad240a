// vumo-fliwrite's rules for making a file of frames, one frame at a time: the kind of file that
// the first frame and the options make, the frame-count limits, one size for every frame, each
// palette in the kind's own components, and the output written in place only once it is whole.
// The tool and the Python package's vumo.write() both write through it, so that the same frames
// and options make the same file.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "tools/fliwrite/fliwrite_options.h"
#include "tools/toolsupport/outputfile.h"
#include "tools/writer/animation_encoder.h"
#include "tools/writer/pixel_bodies.h"

namespace fliwrite {

// A failure the tool reports in its own words; the message says it all.
class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One frame as read: a PNG's palette has 8-bit components, a raw one 6-bit.
struct InputFrame {
    writer::PictureSize size;
    writer::Picture picture;
    writer::Palette palette;
    bool six_bit_palette = false;
};

// Whether the first frame's size and the options make an FLC file (else FLI); throws Refusal where
// the options do not suit that kind, or more frames are given than it holds.
bool writes_flc(const Options& options, writer::PictureSize first);

class AnimationWriter {
public:
    // Writes to options.output, with the options' pause, kind and aspect; options.frames only
    // says how many frames are coming, where that is known (empty where it is not).
    explicit AnimationWriter(const Options& options);
    ~AnimationWriter();
    AnimationWriter(const AnimationWriter&) = delete;
    AnimationWriter& operator=(const AnimationWriter&) = delete;

    // The next frame; `name` names it in a refusal. Throws Refusal, InputError (a frame of
    // another size than the first) and toolsupport::OutputError.
    void add(InputFrame frame, const std::string& name);
    // The ring frame and the header; the output then has its name. Throws as add() does, and
    // Refusal for no frames or a file past 4 GiB.
    void finish();

private:
    class FrameStream;
    void start(const InputFrame& first);

    Options options_;
    bool flc_ = false;
    writer::PictureSize size_;
    std::size_t frames_ = 0;
    std::unique_ptr<writer::AnimationEncoder> encoder_;
    std::optional<toolsupport::OutputFile> output_;
    std::unique_ptr<FrameStream> stream_;
};

}  // namespace fliwrite
