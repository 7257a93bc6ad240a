// An animation's frames as the PC program's own routines give them, on a headless stand-in PC:
// fli_open and fli_next_frame read and decode each frame into video memory, the DAC and the colour
// map, and the frame is taken from there, in the playback order of the looping player. This is
// the reference that the host decoder must agree with byte for byte; only the fuzz target and
// the tests use it, since a process can hold one such machine at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "decoder/frame.h"
#include "fli/errval.h"
#include "fli/flinext.h"
#include "fli/flirecs.h"
#include "fli/openfli.h"
#include "format/colour.h"
#include "format/units.h"
#include "machine/headlesspc.h"
#include "pc/dosfile.h"
#include "pc/vgavars.h"

namespace fuzzing {

class PcAnimation {
public:
    PcAnimation(const std::string& path, int passes)
    {
        zo_init_colors();
        frame_.width = 320;
        frame_.height = 200;
        frame_.pixels.assign(64000, 0);
        Errval opened = open(path);
        if (opened < 0) {
            status_ = opened;
            return;
        }
        file_ = opened;
        if (frame_count_ > 0)
            total_ = std::int64_t{frame_count_} * (passes < 1 ? 1 : passes);
    }
    ~PcAnimation()
    {
        if (file_ > 0)
            dos_close(file_);
    }
    PcAnimation(const PcAnimation&) = delete;
    PcAnimation& operator=(const PcAnimation&) = delete;

    Errval status() const { return status_; }
    int frame_count() const { return frame_count_; }
    std::uint16_t speed() const { return speed_; }
    std::int64_t frames_decoded() const { return decoded_; }

    // As the playback loop does: every pass after the first goes back to frame 2 once the ring
    // frame has brought the picture back to frame 1.
    const decoder::Frame* next()
    {
        if (status_ < 0 || decoded_ >= total_)
            return nullptr;
        std::int64_t index = decoded_;
        if (index > 0 && (index - 1) % frame_count_ == 0)
            dos_seek(file_, second_frame_, DOS_SEEK_START);
        Errval result = fli_next_frame(file_);
        if (result < 0) {
            status_ = result;
            return nullptr;
        }
        if (index == 0)
            second_frame_ = dos_tell(file_);
        if (index == frame_count_ - 1)
            after_last_ = dos_tell(file_);
        take_frame(index);
        ++decoded_;
        return &frame_;
    }

    // Whether a whole frame follows frame frame_count, walked with the program's DOS calls.
    bool has_ring_frame()
    {
        if (!ring_) {
            if (file_ <= 0 || frame_count_ <= 0)
                ring_ = false;
            else if (after_last_ >= 0)
                ring_ = frame_after(after_last_) >= 0;
            else
                ring_ = ring_frame_follows();
        }
        return *ring_;
    }

private:
    Errval open(const std::string& path)
    {
        if (path.find('\0') != std::string::npos || path.size() >= machine::kCommandLineSize)
            return ERR_NOT_FOUND;
        StackRecord header(sizeof(Flihead));
        Errval opened = fli_open(pc_.put_text(path), header.at());
        if (opened < 0)
            return opened;
        auto head = far_load<Flihead>(header.at());
        frame_count_ = head.frame_count;
        speed_ = head.speed;
        pause_ = format::fli_pause_clock_units(speed_);
        return opened;
    }

    void take_frame(std::int64_t index)
    {
        frame_.index = index;
        frame_.number = index == 0 ? 1 : 2 + static_cast<int>((index - 1) % frame_count_);
        frame_.pass = static_cast<int>(index / frame_count_);
        frame_.ring = frame_.number == frame_count_ + 1;
        far_read(zo_screen.p, frame_.pixels);
        const machine::Palette& dac = pc_.machine().dac().colors();
        for (std::size_t i = 0; i < dac.size(); ++i)
            frame_.colours[i] = format::expand_component(dac[i]);
        far_read(zo_screen.cmap, frame_.colour_map);
        frame_.release_clock_units = index * pause_;
        frame_.release_seconds = format::kClockUnit.seconds(frame_.release_clock_units);
    }

    // Sizes are checked in 64 bits: a frame's size field is 32 bits, unsigned.
    std::int32_t frame_end(std::int32_t at, std::int32_t file_end)
    {
        constexpr std::int32_t kHead = sizeof(Framehead);
        StackRecord record(sizeof(Framehead));
        if (std::int64_t{at} + kHead > file_end || dos_seek(file_, at, DOS_SEEK_START) != at ||
            dos_rw(file_, record.at(), kHead, DOS_READ) != kHead)
            return -1;
        auto head = far_load<Framehead>(record.at());
        std::int64_t end = std::int64_t{at} + std::uint32_t{head.size};
        if (head.type != FRAME_MAGIC || std::uint32_t{head.size} < kHead || end > file_end)
            return -1;
        return static_cast<std::int32_t>(end);
    }

    std::int32_t frame_after(std::int32_t at)
    {
        std::int32_t was = dos_tell(file_);
        std::int32_t end = frame_end(at, dos_seek(file_, 0, DOS_SEEK_END));
        dos_seek(file_, was, DOS_SEEK_START);
        return end;
    }

    bool ring_frame_follows()
    {
        std::int32_t was = dos_tell(file_);
        std::int32_t file_end = dos_seek(file_, 0, DOS_SEEK_END);
        std::int32_t at = sizeof(Flihead);
        for (int frame = 0; frame <= frame_count_ && at >= 0; ++frame)
            at = frame_end(at, file_end);
        dos_seek(file_, was, DOS_SEEK_START);
        return at >= 0;
    }

    machine::HeadlessPc pc_;
    Errval status_ = ERR_NONE;
    Dfile file_ = 0;
    int frame_count_ = 0;
    std::uint16_t speed_ = 0;
    std::int32_t pause_ = 0;
    std::int64_t total_ = 0;
    std::int64_t decoded_ = 0;
    std::int32_t second_frame_ = -1;
    std::int32_t after_last_ = -1;
    std::optional<bool> ring_;
    decoder::Frame frame_;
};

}  // namespace fuzzing
