/*
 * Sends a picture through kitty's graphics protocol as base64 RGB, split into chunks. Both encode
 * overloads lead to encode_pixels, which tries encode_deflated where the encoder was made for it
 * and otherwise uses encode_plain. Both ways open their chunks with begin_chunk and close them
 * with ESC \. The deflating way reuses rgb_ and packed_, sized once in the constructor, from frame
 * to frame.
 */
#include "display/terminal/kittyencoder.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include <zlib.h>

namespace display {

namespace {

constexpr std::size_t kChunk = 4096;  // characters of base64 in one command, the protocol's limit
// 1024 pixels, as one pixel is four characters.
constexpr std::size_t kPixelsPerChunk = kChunk / 4;
// Deflate's fastest level: a frame's RGB packs almost as small as at its best, in a fraction
// of the time.
constexpr int kDeflateLevel = 1;
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes of RGB are four characters of base64 exactly, so each colour's characters are
// worked out once a frame and every pixel is one copy.
using Quad = std::array<char, 4>;

// Takes the low 24 bits, six at a time from the top: 0xFF0000 gives 63, 48, 0, 0, which is "/wAA".
Quad base64_of(std::uint32_t bits)
{
    return {kAlphabet[(bits >> 18) & 63], kAlphabet[(bits >> 12) & 63], kAlphabet[(bits >> 6) & 63],
            kAlphabet[bits & 63]};
}

std::array<Quad, 256> quads_of(const std::array<std::uint32_t, 256>& colours)
{
    std::array<Quad, 256> quads{};
    for (std::size_t i = 0; i < quads.size(); ++i)
        quads[i] = base64_of(colours[i]);
    return quads;
}

void append_base64(const unsigned char* bytes, std::size_t size, std::string& out)
{
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3)
        for (char c : base64_of(std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2]))
            out += c;
    if (i == size)
        return;
    // One or two bytes are left. Missing ones count as zero bits and = fills the group up to four
    // characters: a lone 0xFF becomes "/w==".
    std::uint32_t bits = std::uint32_t{bytes[i]} << 16 | (i + 1 < size ? std::uint32_t{bytes[i + 1]} << 8 : 0);
    Quad quad = base64_of(bits);
    out += quad[0];
    out += quad[1];
    out += i + 1 < size ? quad[2] : '=';
    out += '=';
}

}  // namespace

// The keys stay the same for every frame, so they are joined once; the comma at the end is for the
// m key that begin_chunk adds. C=1 leaves the cursor where it is and q=2 keeps the terminal from
// answering.
KittyEncoder::KittyEncoder(std::uint32_t image_id, int columns, int rows, bool deflate, Size size)
    : keys_("s=" + std::to_string(size.width) + ",v=" + std::to_string(size.height) + ",i=" + std::to_string(image_id) +
            ",p=1,c=" + std::to_string(columns) + ",r=" + std::to_string(rows) + ",C=1,q=2,"),
      deflate_(deflate)
{
    if (deflate_) {
        std::size_t rgb_size = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 3;
        rgb_.resize(rgb_size);
        // compressBound is the worst case for this many bytes, so deflating cannot run out of
        // room.
        packed_.resize(compressBound(static_cast<uLong>(rgb_size)));
    }
}

void KittyEncoder::encode(const Snapshot& snapshot, std::string& out)
{
    std::array<std::uint32_t, 256> colours = rgb_colours(snapshot.dac);
    encode_pixels({snapshot.pixels.data(), snapshot.pixels.size(), colours}, out);
}

void KittyEncoder::encode(const Picture& picture, std::string& out)
{
    encode_pixels({picture.indices.data(), picture.indices.size(), picture.colours}, out);
}

// The count has to match because encode_deflated fills rgb_ without checking bounds. Falling back
// after a failure is possible since nothing has been added to out by then.
void KittyEncoder::encode_pixels(const Pixels& pixels, std::string& out)
{
    // Deflating fails only where memory has run out; the frame then goes as it is.
    if (!deflate_ || pixels.count * 3 != rgb_.size() || !encode_deflated(pixels, out))
        encode_plain(pixels, out);
}

void KittyEncoder::begin_chunk(std::size_t start, bool last, bool deflated, std::string& out) const
{
    out += "\x1b_G";
    // Only the first chunk describes the image; later ones carry just m, which is 1 while more
    // follow and 0 on the last.
    if (start == 0) {
        out += deflated ? "a=T,f=24,o=z," : "a=T,f=24,";
        out += keys_;
    }
    out += last ? "m=0;" : "m=1;";
}

void KittyEncoder::encode_plain(const Pixels& picture, std::string& out) const
{
    std::array<Quad, 256> quads = quads_of(picture.colours);
    const std::size_t pixels = picture.count;
    // 64,000 pixels make 63 chunks, the last with 512 pixels.
    for (std::size_t start = 0; start < pixels; start += kPixelsPerChunk) {
        std::size_t end = std::min(start + kPixelsPerChunk, pixels);
        begin_chunk(start, end == pixels, false, out);
        // The text grows once a chunk and is then filled in place. The pointer is taken after the
        // resize, which may move the buffer.
        std::size_t at = out.size();
        out.resize(at + 4 * (end - start));
        char* to = out.data() + at;
        for (std::size_t i = start; i < end; ++i, to += 4) {
            const Quad& quad = quads[picture.indices[i]];
            std::copy(quad.begin(), quad.end(), to);
        }
        out += "\x1b\\";
    }
}

bool KittyEncoder::encode_deflated(const Pixels& picture, std::string& out)
{
    unsigned char* to = rgb_.data();
    for (std::size_t i = 0; i < picture.count; ++i) {
        std::uint32_t rgb = picture.colours[picture.indices[i]];
        *to++ = static_cast<unsigned char>(rgb >> 16);
        *to++ = static_cast<unsigned char>(rgb >> 8);
        *to++ = static_cast<unsigned char>(rgb);
    }
    // compress2 reads the room from size and writes the packed length back, so it must start from
    // the full buffer each frame.
    auto size = static_cast<uLongf>(packed_.size());
    if (compress2(packed_.data(), &size, rgb_.data(), static_cast<uLong>(rgb_.size()), kDeflateLevel) != Z_OK)
        return false;
    // Each chunk's 4096 characters are 3072 bytes of the deflated data.
    constexpr std::size_t kBytesPerChunk = kChunk / 4 * 3;
    // 3072 divides by three, so = can appear only in the last chunk: 7000 bytes go as 3072, 3072
    // and 856.
    for (std::size_t start = 0; start < size; start += kBytesPerChunk) {
        std::size_t end = std::min<std::size_t>(start + kBytesPerChunk, size);
        begin_chunk(start, end == size, true, out);
        append_base64(packed_.data() + start, end - start, out);
        out += "\x1b\\";
    }
    return true;
}

}  // namespace display
