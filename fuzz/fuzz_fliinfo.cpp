// Arbitrary bytes as a whole animation file for vumo-fliinfo's inspection, with the decoder
// telling its walk: the first byte is passed over (the decoder target's seeds serve here too).
// Whatever the bytes, the report must hold together: frames numbered in order, the ring frame
// last, each chunk inside its frame, each change inside the picture, a fault exactly where the
// file is not whole, at the frame after the last good one; and both reports must be written
// without a crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/fliinfo/inspection.h"
#include "tools/fliinfo/reports.h"

namespace {

// As in the decoder's target: pictures this large are valid but slow the fuzzer down.
constexpr std::int64_t kLargestFuzzedPicture = std::int64_t{1} << 22;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

class Checked : public fliinfo::Report {
public:
    void file(const fliinfo::FileFacts& f) override
    {
        width_ = f.width;
        height_ = f.height;
        frame_count_ = f.frame_count;
    }

    void frame(const fliinfo::FrameFacts& f) override
    {
        check(f.number == ++seen_);
        check(f.ring == (f.number == frame_count_ + 1));
        check(!ring_seen_);
        ring_seen_ = f.ring;
        check(f.offset >= 128);
        std::int64_t end = f.offset + std::int64_t{f.size};
        std::int64_t before = -1;
        for (const fliinfo::ChunkFacts& c : f.chunks) {
            if (c.prefix) {
                check(c.offset < f.offset);
                continue;
            }
            check(c.offset >= f.offset + 16 && c.offset >= before && c.offset + 6 <= end);
            before = c.offset;
            check_change(c.change);
        }
        check_change(f.change);
    }

    void end(const fliinfo::FileFacts& file, const fliinfo::Summary& s,
             const std::optional<fliinfo::FaultFacts>& fault) override
    {
        check(s.good_frames <= file.frame_count && s.colours_used <= 256);
        if (!fault)
            return;
        check(!fault->reason.empty() && fault->message.rfind(fault->reason, 0) == 0);
        if (file.open)
            check(fault->frame == (fault->ring ? file.frame_count + 1 : s.good_frames + 1));
    }

private:
    void check_change(const fliinfo::Change& c) const
    {
        check(c.colours >= 0 && c.colours <= 256);
        if (c.empty())
            return;
        check(c.left >= 0 && c.top >= 0 && c.left + c.width <= width_ && c.top + c.height <= height_);
        check(c.lines >= 1 && c.pixels >= 1);
    }

    int width_ = 0, height_ = 0, frame_count_ = 0, seen_ = 0;
    bool ring_seen_ = false;
};

bool claims_a_huge_picture(const std::uint8_t* file, std::size_t size)
{
    if (size < 12 || file[4] != 0x12 || file[5] != 0xAF)
        return false;
    std::int64_t width = file[8] | file[9] << 8, height = file[10] | file[11] << 8;
    return width * height > kLargestFuzzedPicture;
}

bool inspect(const std::vector<std::uint8_t>& bytes, fliinfo::Report& report)
{
    decoder::Decoder decoder = decoder::Decoder::open_bytes(bytes, 2);
    return fliinfo::inspect(decoder, "input", static_cast<std::int64_t>(bytes.size()), report);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || claims_a_huge_picture(data + 1, size - 1))
        return 0;
    const std::vector<std::uint8_t> bytes(data + 1, data + size);
    Checked checked;
    bool whole = inspect(bytes, checked);
    static std::FILE* nowhere = std::fopen("/dev/null", "w");
    fliinfo::TextReport text(nowhere, true);
    fliinfo::JsonReport json(nowhere, true);
    check(inspect(bytes, text) == whole && inspect(bytes, json) == whole);
    return 0;
}
