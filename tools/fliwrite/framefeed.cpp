/*
 * Hands out frames one at a time, holding at most one input file's source open. input_ marks the
 * position in the list and number_ counts frames within the current file; name() and place() read
 * both, so they describe the frame that next() last returned.
 */
#include "tools/fliwrite/framefeed.h"

#include <cstdio>

#include "format/colour.h"
#include "tools/fliwrite/rawframe.h"
#include "tools/frames/fit.h"
#include "tools/toolsupport/shownname.h"

namespace fliwrite {

// The options and inputs are held by reference, so both must outlive the feed.
FrameFeed::FrameFeed(const Options& options, const std::vector<frames::Input>& inputs, frames::Pixels pixels,
                     bool announces_faults)
    : options_(options), inputs_(inputs), pixels_(pixels), announces_faults_(announces_faults)
{
}

std::optional<frames::Frame> FrameFeed::next()
{
    if (options_.raw)
        return next_raw();
    for (;;) {
        if (!source_) {
            if (input_ == inputs_.size())
                return std::nullopt;
            frames::ReadSettings settings;
            settings.keep_good = options_.keep_good;
            source_ = frames::open_frames(inputs_[input_], settings, pixels_);
            number_ = 0;
        }
        if (std::optional<frames::Frame> frame = source_->next()) {
            ++number_;
            if (options_.fit && pixels_ == frames::Pixels::kDecoded)
                return frames::fit(*frame, *options_.fit, options_.scale_filter, options_.background);
            return frame;
        }
        // Must come before ++input_, since name() would then give the following file, or run past
        // the list.
        if (source_->fault() && announces_faults_)
            std::fprintf(stderr, "vumo-fliwrite: %s: %s\n", toolsupport::shown_name(name()).c_str(),
                         source_->fault()->c_str());
        source_.reset();
        ++input_;
    }
}

const std::string& FrameFeed::name() const
{
    // next_raw has already stepped past its picture, hence the - 1; a file's index moves on only
    // once it is exhausted.
    return options_.raw ? options_.frames[input_ - 1].picture : inputs_[input_].path();
}

std::string FrameFeed::place() const
{
    bool many = !options_.raw && inputs_[input_].kind() != frames::InputKind::kPng;
    return many ? "frame " + std::to_string(number_) + " " : "";
}

std::optional<frames::Frame> FrameFeed::next_raw()
{
    if (input_ == options_.frames.size())
        return std::nullopt;
    const FrameSource& source = options_.frames[input_++];
    frames::Frame frame;
    frame.size = {writer::kWidth, writer::kHeight};
    // Otherwise neither file is opened and the frame carries only its size.
    if (pixels_ == frames::Pixels::kDecoded) {
        frame.picture = read_raw_picture(source.picture);
        frame.palette = read_raw_palette(*source.palette);
        for (auto& c : frame.palette)
            c = format::expand_component(c);  // as vumo shows it; a FLI file takes it back exactly
    }
    return frame;
}

}  // namespace fliwrite
