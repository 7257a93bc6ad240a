// The frames of a run's inputs in order, whatever their kind, one at a time: raw pictures with
// their palettes, or the frames of input files, each fitted to --fit where it is given.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/fliwrite/fliwrite_options.h"
#include "tools/frames/framesource.h"
#include "tools/frames/input.h"

namespace fliwrite {

class FrameFeed {
public:
    // `inputs` are the input files (none with --raw). A damaged FLIC input's message (with
    // --keep-good) goes to standard error where `announces_faults`: in the pass that writes.
    FrameFeed(const Options& options, const std::vector<frames::Input>& inputs, frames::Pixels pixels,
              bool announces_faults);

    // The next frame, or nullopt after the last; name() and place() say where it came from.
    // Throws frames::InputError.
    std::optional<frames::Frame> next();
    const std::string& name() const;
    // "frame N " in a file of many frames, for messages; nothing for a PNG or a raw picture.
    std::string place() const;

private:
    std::optional<frames::Frame> next_raw();

    const Options& options_;
    const std::vector<frames::Input>& inputs_;
    frames::Pixels pixels_;
    bool announces_faults_;
    std::size_t input_ = 0;
    std::size_t number_ = 0;
    std::unique_ptr<frames::FrameSource> source_;
};

}  // namespace fliwrite
