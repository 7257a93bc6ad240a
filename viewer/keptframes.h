// Any frame of a file on demand, forward or back, without decoding from the start: the decoder
// keeps where it stood every so many frames, and a frame is reached by going back to the nearest
// kept place at or before it and decoding forward from there. The kept places take at most
// max(64 MiB, two pictures) whatever the file (docs/limits.md), spread evenly over playback order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "decoder/decoder.h"

namespace viewer {

inline constexpr std::size_t kKeptBytesAtLeast = std::size_t{64} << 20;

// The memory that kept places may take for pictures of `picture_bytes`.
std::size_t kept_budget(std::size_t picture_bytes);

class KeptFrames {
public:
    // `places` is how many places in playback order the decoder hands out (frames x passes).
    KeptFrames(decoder::Decoder decoder, std::int64_t places);

    // The frame at `index` in playback order; null where the file fails before it (the decoder's
    // status says why). Valid until the next call.
    const decoder::Frame* at(std::int64_t index);

    // The last frame that decoded, where a call failed: the one shown before the damage.
    const decoder::Frame* last_good() const { return last_good_; }
    const decoder::Decoder& decoder() const { return decoder_; }
    std::size_t kept_bytes() const { return kept_bytes_; }
    // Every how many places one is kept.
    std::int64_t spacing() const { return spacing_; }

private:
    bool go_back_for(std::int64_t index);
    void keep_if_due();

    decoder::Decoder decoder_;
    std::map<std::int64_t, decoder::KeptState> kept_;
    std::size_t budget_;
    std::size_t kept_bytes_ = 0;
    std::int64_t spacing_ = 1;
    std::int64_t current_ = -1;  // the place of frame_
    const decoder::Frame* frame_ = nullptr;
    const decoder::Frame* last_good_ = nullptr;
};

}  // namespace viewer
