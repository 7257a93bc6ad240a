// Arbitrary bytes as a whole animation file for the host decoder, FLC files above all: the first
// byte picks the number of passes and whether the ring frame is looked for first. Every frame
// must be the picture's size, the status a code with its message, and nothing may crash, hang,
// read past a chunk (ASan) or allocate more than the picture's size a few times over.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "decoder/decoder.h"
#include "format/status.h"

namespace {

// Pictures this large are valid, but holding two of them makes each input slow: the fuzzer
// spends its time better on the packets. The decoder's own bound is checked in the tests.
constexpr std::int64_t kLargestFuzzedPicture = std::int64_t{1} << 22;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool claims_a_huge_picture(const std::uint8_t* file, std::size_t size)
{
    if (size < 12 || file[4] != 0x12 || file[5] != 0xAF)
        return false;
    std::int64_t width = file[8] | file[9] << 8, height = file[10] | file[11] << 8;
    return width * height > kLargestFuzzedPicture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || claims_a_huge_picture(data + 1, size - 1))
        return 0;
    int passes = 1 + (data[0] & 3);
    bool ring_first = (data[0] & 4) != 0;
    decoder::Decoder d = decoder::Decoder::open_bytes(std::vector<std::uint8_t>(data + 1, data + size), passes);
    if (ring_first)
        d.has_ring_frame();
    std::int64_t frames = 0;
    while (const decoder::Frame* frame = d.next()) {
        check(frame->index == frames);
        check(frame->width == d.width() && frame->height == d.height());
        check(frame->pixels.size() == static_cast<std::size_t>(d.width()) * static_cast<std::size_t>(d.height()));
        check(frame->number >= 1 && frame->number <= d.frame_count() + 1);
        ++frames;
    }
    check(frames == d.frames_decoded());
    check(frames <= std::int64_t{std::max(d.frame_count(), 0)} * passes);
    check(d.status() <= 0 && d.status() >= format::kLast);
    check(d.message() != nullptr && std::strlen(d.message()) > 0);
    if (!ring_first)
        d.has_ring_frame();
    return 0;
}
