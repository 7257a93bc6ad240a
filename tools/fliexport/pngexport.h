// One indexed-colour PNG per frame, named from a pattern: the FLI's indices as they are, and the
// colours shown as the file's PLTE. Every file is written under a temporary name, and all of
// them take their names only once the last frame is written.
#pragma once

#include "tools/fliexport/framepattern.h"
#include "tools/fliexport/framesink.h"
#include "tools/toolsupport/outputfile.h"

namespace fliexport {

class PngExport final : public FrameSink {
public:
    // `key`, unless -1, is the colour index shown clear (tRNS).
    explicit PngExport(FramePattern pattern, int key = -1) : pattern_(std::move(pattern)), key_(key) {}

    void add(const vumo::Frame& frame, std::int64_t delay) override;
    std::uintmax_t finish() override;
    Pictures pictures() const override { return {written_, 0, 0}; }

    // The names of the first and last frame written.
    const std::string& first_name() const { return files_.front().path(); }
    const std::string& last_name() const { return files_.back().path(); }

private:
    FramePattern pattern_;
    int key_;
    toolsupport::OutputSet files_;
    std::int64_t written_ = 0;
};

}  // namespace fliexport
