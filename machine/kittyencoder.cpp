/*
 * Turns a snapshot into terminal escape sequences appended to out. The 256 palette entries are
 * first encoded as base64 quads, and each pixel's colour index then selects the quad to copy.
 * Pixels go out in chunks, and only the first carries the image's keys, built once in the
 * constructor.
 */
#include "kittyencoder.h"

#include <algorithm>
#include <cstddef>

namespace machine {

namespace {

constexpr std::size_t kPixelsPerChunk = 1024;  // 4096 characters of base64, the protocol's limit
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes of RGB are four characters of base64 exactly, so each colour's characters are
// worked out once a frame and every pixel is one copy.
using Quad = std::array<char, 4>;

Quad base64_of(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // Red (255, 0, 0) gives 0xFF0000, cut into the six-bit indexes 63, 48, 0 and 0, which is
    // "/wAA".
    std::uint32_t bits = (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
    return {kAlphabet[(bits >> 18) & 63], kAlphabet[(bits >> 12) & 63], kAlphabet[(bits >> 6) & 63], kAlphabet[bits & 63]};
}

std::array<Quad, 256> quads_of(const Palette& dac)
{
    std::array<Quad, 256> quads{};
    for (std::size_t i = 0; i < quads.size(); ++i)
        quads[i] = base64_of(expand_component(dac[3 * i]), expand_component(dac[3 * i + 1]), expand_component(dac[3 * i + 2]));
    return quads;
}

}  // namespace

KittyEncoder::KittyEncoder(std::uint32_t image_id, int columns, int rows)
    : first_keys_("a=T,f=24,s=320,v=200,i=" + std::to_string(image_id) + ",p=1,c=" + std::to_string(columns) +
                  ",r=" + std::to_string(rows) + ",C=1,q=2,")
{
}

void KittyEncoder::encode(const Snapshot& snapshot, std::string& out)
{
    std::array<Quad, 256> quads = quads_of(snapshot.dac);
    const std::size_t pixels = snapshot.pixels.size();
    for (std::size_t start = 0; start < pixels; start += kPixelsPerChunk) {
        std::size_t end = std::min(start + kPixelsPerChunk, pixels);
        out += "\x1b_G";
        if (start == 0)
            out += first_keys_;
        // 64000 pixels make 62 full chunks with m=1 and a last one of 512 pixels with m=0.
        out += end == pixels ? "m=0;" : "m=1;";
        std::size_t at = out.size();
        out.resize(at + 4 * (end - start));
        // Taken after the resize, which may move the string's buffer.
        char* to = out.data() + at;
        for (std::size_t i = start; i < end; ++i, to += 4) {
            const Quad& quad = quads[snapshot.pixels[i]];
            to[0] = quad[0];
            to[1] = quad[1];
            to[2] = quad[2];
            to[3] = quad[3];
        }
        out += "\x1b\\";
    }
}

}  // namespace machine
