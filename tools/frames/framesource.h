// The frames of one input file, one at a time, whatever its kind: a PNG is one frame; a GIF's
// and a WebP's are composed on their canvas as a browser composes them; a FLI or FLC file's are
// frames 1 to N as the host decoder decodes them.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "tools/frames/frame.h"
#include "tools/frames/input.h"
#include "tools/frames/pngframe.h"

namespace frames {

// A pass that needs only how many frames there are and how long each lasts may leave their
// pixels out (frames then carry their size and times alone) where that saves the decoding.
enum class Pixels { kDecoded, kTimesOnly };

struct ReadSettings {
    // A FLI or FLC file that fails part way gives the frames before the fault and ends there,
    // with the decoder's message in FrameSource::fault(); otherwise the fault is an InputError.
    bool keep_good = false;
    Checksums checksums = Checksums::kChecked;
};

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // The next frame, or nullopt after the last. Throws InputError naming the file and frame.
    virtual std::optional<Frame> next() = 0;
    // After the last frame of a damaged file read with keep_good: the decoder's message.
    const std::optional<std::string>& fault() const { return fault_; }

protected:
    std::optional<std::string> fault_;
};

std::unique_ptr<FrameSource> open_frames(const Input& input, const ReadSettings& settings, Pixels pixels);

// The sources of each kind, from a file open at its start named `name` in the messages.
std::unique_ptr<FrameSource> gif_frames(InputFile file, const std::string& name, Pixels pixels);
std::unique_ptr<FrameSource> webp_frames(InputFile file, const std::string& name, Pixels pixels);
std::unique_ptr<FrameSource> flic_frames(InputFile file, const std::string& name, bool keep_good);

// How long a GIF or WebP frame lasts as browsers show it: 10 ms or less is taken as 100 ms, since
// such files were made for programs that shown them so.
std::uint32_t browser_duration_ms(std::uint32_t ms);

}  // namespace frames
