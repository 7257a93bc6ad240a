// Kitty graphics commands read back: the picture's RGB exactly, as it is or deflated, in chunks
// that the protocol allows, with the image's keys on the first chunk only.
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "display/terminal/kittyencoder.h"
#include "terminal_decode.h"

namespace {

using display::KittyEncoder;
using machine::Snapshot;
using terminal_decode::from_base64;

std::vector<std::uint8_t> inflated(const std::vector<std::uint8_t>& packed)
{
    // One byte more than a picture's 192,000, so that output a byte too long still unpacks and is
    // caught by the caller's size check.
    std::vector<std::uint8_t> bytes(320 * 200 * 3 + 1);
    // In and out: uncompress reads the room from it and leaves the length written.
    auto size = static_cast<uLongf>(bytes.size());
    EXPECT_EQ(uncompress(bytes.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
    bytes.resize(size);
    return bytes;
}

// The last key of first_keys tells whether more chunks follow: m=1 if so, m=0 if the picture fits
// in one.
struct Case {
    const char* name;
    bool deflate;
    unsigned seed;
    int colours;  // pixels take the first this many
    const char* first_keys;
};

void expect_reads_back(const Case& c)
{
    SCOPED_TRACE(c.name);
    std::mt19937 random(c.seed);
    Snapshot s;
    // The fixed seed makes each run the same. Fewer colours deflate better, and with 1 every pixel
    // is 0.
    for (auto& pixel : s.pixels)
        pixel = static_cast<std::uint8_t>(random() % static_cast<unsigned>(c.colours));
    // A DAC component has 6 bits, so 0 to 63.
    for (auto& component : s.dac)
        component = static_cast<std::uint8_t>(random() & 63);
    // The id, columns and rows come back in the first command as i=123456, c=96 and r=36.
    KittyEncoder encoder(123456, 96, 36, c.deflate);
    std::string out;
    encoder.encode(s, out);

    std::string payload;
    std::vector<std::string> keys;
    std::string_view rest = out;
    while (!rest.empty()) {
        ASSERT_TRUE(rest.starts_with("\x1b_G")) << "not a graphics command";
        std::size_t end = rest.find("\x1b\\");
        ASSERT_NE(end, std::string_view::npos) << "unterminated command";
        // Drops the three bytes of the opening; the two of the terminator are skipped when `rest`
        // moves on.
        std::string_view command = rest.substr(3, end - 3);
        std::size_t semicolon = command.find(';');
        keys.emplace_back(command.substr(0, semicolon));
        std::string_view chunk = command.substr(semicolon + 1);
        EXPECT_LE(chunk.size(), 4096u);
        payload += chunk;
        rest = rest.substr(end + 2);
    }
    // Undeflated, 192,000 bytes become 256,000 base64 characters, far past one chunk of 4096.
    // Deflated, the picture may fit in a single command.
    ASSERT_GE(keys.size(), c.deflate ? 1u : 2u);
    EXPECT_EQ(keys.front(), c.first_keys);
    // Written as i + 1 < size, the loop leaves out the last command, which must say m=0 instead.
    for (std::size_t i = 1; i + 1 < keys.size(); ++i)
        EXPECT_EQ(keys[i], "m=1") << "chunk " << i;
    if (keys.size() > 1) {
        EXPECT_EQ(keys.back(), "m=0");
    }

    std::vector<std::uint32_t> colours = terminal_decode::colours_of(s);
    // The chunks are joined before decoding, because they are pieces of one base64 text and, if
    // deflated, of one zlib stream.
    std::vector<std::uint8_t> rgb = c.deflate ? inflated(from_base64(payload)) : from_base64(payload);
    ASSERT_EQ(rgb.size(), colours.size() * 3);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // Packed as 0xRRGGBB to compare with the expected colour: bytes 1, 2, 3 give 0x010203.
        std::uint32_t got = static_cast<std::uint32_t>(rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2]);
        ASSERT_EQ(got, colours[i]) << "pixel " << i;
    }
}

TEST(KittyEncoderTest, SendsTheRgbInProtocolChunks)
{
    const std::vector<Case> cases = {
        // clang-format off
        {"as it is", false, 1, 256, "a=T,f=24,s=320,v=200,i=123456,p=1,c=96,r=36,C=1,q=2,m=1"},
        {"deflated noise", true, 2, 256, "a=T,f=24,o=z,s=320,v=200,i=123456,p=1,c=96,r=36,C=1,q=2,m=1"},
        {"deflated, few colours", true, 3, 3, "a=T,f=24,o=z,s=320,v=200,i=123456,p=1,c=96,r=36,C=1,q=2,m=1"},
        {"deflated into one chunk", true, 4, 1, "a=T,f=24,o=z,s=320,v=200,i=123456,p=1,c=96,r=36,C=1,q=2,m=0"},
        // clang-format on
    };
    for (const Case& c : cases)
        expect_reads_back(c);
}

}  // namespace
