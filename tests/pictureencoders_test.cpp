// The terminal's encoders on pictures of any size and shape, read back as a terminal takes them:
// half-blocks cell by cell (an odd height's last row half black), sixel pixel by pixel with the
// rows repeated by the pixels' shape, kitty's RGB whole at the picture's own size.
#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "display/terminal/halfblockencoder.h"
#include "display/terminal/kittyencoder.h"
#include "display/terminal/sixelencoder.h"
#include "terminal_decode.h"

namespace {

// The fixed seed makes mt19937 give the same sequence on each run, so a failure can be reproduced.
// Indices are drawn before colours from one generator; swapping the two loops would change the
// pictures the tests see.
display::Picture noise_picture(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    display::Picture picture;
    picture.width = width;
    picture.height = height;
    picture.indices.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (auto& index : picture.indices)
        index = static_cast<std::uint8_t>(random() % 40);
    // The top byte stays 0, which lets the tests compare whole values and take red as `rgb >> 16`
    // without a mask.
    for (auto& colour : picture.colours)
        colour = random() & 0xFFFFFF;
    return picture;
}

TEST(PictureEncoders, HalfBlocksShowEveryPixelOfAnySize)
{
    for (auto [width, height] : {std::pair{7, 5}, {33, 17}, {1, 1}, {640, 2}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        display::Picture picture = noise_picture(width, height, 3);
        display::HalfBlockEncoder encoder(width, height);
        // Two picture rows share one row of cells, rounded up: 5 rows need 3 cell rows, which read
        // back as 6 rows of pixels.
        terminal_decode::CellGrid grid(width, (height + 1) / 2);
        // The encoder and the grid both live through the two frames, so the second output is drawn
        // over what the first left. A changed pixel that the encoder failed to send would still
        // show its old colour here.
        for (int frame = 0; frame < 2; ++frame) {
            std::string out;
            encoder.encode(picture, out);
            ASSERT_TRUE(grid.draw(out));
            std::vector<std::uint32_t> shown = grid.picture();
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(shown[static_cast<std::size_t>(y * width + x)],
                              picture.colours[picture.indices[static_cast<std::size_t>(y * width + x)]])
                        << x << ", " << y;
            // The padding row starts right after the last picture pixel: for 7 x 5 that is entry
            // 35.
            if (height % 2 == 1) {
                EXPECT_EQ(shown[static_cast<std::size_t>(height * width)], 0u) << "the half below the last row";
            }
            // Flipping the lowest bit swaps neighbours such as 38 and 39, so the index stays below
            // 40.
            picture.indices[picture.indices.size() / 2] ^= 1;  // the second frame: one cell changes
        }
    }
}

TEST(PictureEncoders, SixelRepeatsRowsByThePixelsShape)
{
    struct Case {
        int width, height;
        display::PixelShape shape;
        int factor;
    };
    for (Case c : {Case{33, 17, {1, 1}, 2}, Case{50, 30, {2, 1}, 1}, Case{320, 200, display::kMode13hShape, 3}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        display::Picture picture = noise_picture(c.width, c.height, 5);
        display::SixelEncoder encoder(c.factor, {c.width, c.height}, c.shape);
        std::string out;
        encoder.encode(picture, out);
        // The output must save the cursor first (ESC 7) and restore it last (ESC 8). The literals
        // are split because `\x1b7` would be read as one longer hex escape.
        ASSERT_TRUE(out.starts_with("\x1b" "7") && out.ends_with("\x1b" "8"));
        terminal_decode::SixelImage image = terminal_decode::read_sixel(std::string_view(out).substr(2, out.size() - 4));
        display::Size size = display::sixel_size({c.width, c.height}, c.shape, c.factor);
        ASSERT_EQ(image.width, size.width);
        ASSERT_EQ(image.height, size.height);
        std::vector<int> covered(static_cast<std::size_t>(c.height));
        for (int y = 0; y < image.height; ++y) {
            int row = static_cast<int>(std::int64_t{y} * c.shape.down / (std::int64_t{c.shape.across} * c.factor));
            ++covered[static_cast<std::size_t>(row)];
            for (int x = 0; x < image.width; ++x) {
                int reg = image.pixels[static_cast<std::size_t>(y * image.width + x)];
                ASSERT_GE(reg, 0) << x << ", " << y;
                std::uint32_t rgb = picture.colours[picture.indices[static_cast<std::size_t>(row * c.width + x / c.factor)]];
                // Sixel colour registers hold percentages, not bytes, so the expected colour goes
                // through the same conversion before comparing.
                std::array<int, 3> want{display::sixel_percent_of(rgb >> 16), display::sixel_percent_of((rgb >> 8) & 0xFF),
                                        display::sixel_percent_of(rgb & 0xFF)};
                ASSERT_EQ(image.registers[reg], want) << x << ", " << y;
            }
        }
        auto [least, most] = std::minmax_element(covered.begin(), covered.end());
        // The division rounds down, so a height of 3.6 lines a row would allow 3 or 4 lines, and
        // the next check keeps the spread to one.
        EXPECT_GE(*least, c.factor * c.shape.across / c.shape.down) << "every row shown, none dropped";
        EXPECT_LE(*most - *least, 1) << "rows repeated evenly";
    }
}

TEST(PictureEncoders, KittySendsThePictureAtItsOwnSize)
{
    display::Picture picture = noise_picture(37, 23, 7);
    for (bool deflate : {false, true}) {
        display::KittyEncoder encoder(77, 12, 5, deflate, {37, 23});
        std::string out;
        encoder.encode(picture, out);
        // s and v are the picture's pixels, while c and r are the cells that the terminal scales
        // it into.
        EXPECT_NE(out.find("s=37,v=23,i=77,p=1,c=12,r=5,"), std::string::npos) << out.substr(0, 80);
        std::string payload;
        // The data may come in several escapes. Each payload runs from its semicolon to the
        // closing ESC backslash, and base64 contains neither, so the pieces can be cut out and
        // joined before decoding.
        for (std::size_t at = out.find(';'); at != std::string::npos; at = out.find(';', at + 1)) {
            std::size_t end = out.find("\x1b\\", at);
            payload += out.substr(at + 1, end - at - 1);
            at = end;
        }
        std::vector<std::uint8_t> rgb = terminal_decode::from_base64(payload);
        if (deflate) {
            // The buffer holds exactly 2553 bytes, so a stream that unpacks to more makes
            // uncompress fail instead of passing.
            std::vector<std::uint8_t> unpacked(37 * 23 * 3);
            auto size = static_cast<uLongf>(unpacked.size());
            ASSERT_EQ(uncompress(unpacked.data(), &size, rgb.data(), static_cast<uLong>(rgb.size())), Z_OK);
            rgb = unpacked;
        }
        ASSERT_EQ(rgb.size(), 37u * 23u * 3u);
        for (std::size_t i = 0; i < picture.indices.size(); ++i) {
            std::uint32_t want = picture.colours[picture.indices[i]];
            ASSERT_EQ(rgb[3 * i], want >> 16) << i;
            ASSERT_EQ(rgb[3 * i + 1], (want >> 8) & 0xFF) << i;
            ASSERT_EQ(rgb[3 * i + 2], want & 0xFF) << i;
        }
    }
}

}  // namespace
