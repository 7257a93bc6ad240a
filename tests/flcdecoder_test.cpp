// FLC files through the decoding API: the writer's files in every form it has, read back to
// their pictures, colours and times; looping through the ring frame and oframe2; the faults of the
// format and the sizes it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <unistd.h>

#include "animation/animation.h"
#include "tools/writer/flc_writer.h"

namespace {

using writer::Bytes;
using writer::FlcSettings;
using writer::Palette;
using writer::Picture;
using writer::PixelForm;

// The pictures and palettes run in parallel: entry i of both belongs to frame i + 1. A picture
// holds size.width * size.height colour numbers row by row, and a palette holds 768 bytes, three
// for each of 256 colours.
struct Film {
    writer::PictureSize size;
    std::vector<Picture> pictures;
    std::vector<Palette> palettes;
};

// Frames of an odd size with a block that moves and grows, and colours that change twice.
Film film(int width = 37, int height = 23, int frames = 5)
{
    Film f{{width, height}, {}, {}};
    // Worked example at the default size: i = 4 puts value 204 in rows 4 to 11 and columns 8 to
    // 18. Each block starts one row lower and two columns further right than the one before, so a
    // delta has to clear old pixels as well as set new ones.
    for (int i = 0; i < frames; ++i) {
        // The background drops from 9 to 0 for the third frame and returns to 9 for the fourth, so
        // those two steps change nearly the whole picture while the others change only a small
        // part of it.
        Picture p(f.size.pixels(), static_cast<std::uint8_t>(i == 2 ? 0 : 9));
        // The std::min limits keep the block inside small pictures. In a 1000 x 2 film the third
        // and fourth frames start at rows 2 and 3, so they get no block at all.
        for (int y = i; y < std::min(height, i + 4 + i); ++y)
            for (int x = 2 * i; x < std::min(width, 3 * i + 7); ++x)
                p[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(200 + i);
        // The last pixel of each line, which only DELTA_FLC's own word reaches on odd widths.
        p[static_cast<std::size_t>(width - 1)] = static_cast<std::uint8_t>(i);
        f.pictures.push_back(std::move(p));
        // The colours hold for frames 1 and 2, change at frame 3 and change again at frame 5. A
        // film of two frames therefore has one palette throughout, and one of three or four frames
        // changes colours once. Entry c = 40 is 280 & 0xFF = 24 at first and (280 + 91) & 0xFF =
        // 115 from frame 3.
        Palette palette(768);
        for (std::size_t c = 0; c < palette.size(); ++c)
            palette[c] = static_cast<std::uint8_t>((c * 7 + (i < 2 ? 0 : i < 4 ? 91 : 183)) & 0xFF);
        f.palettes.push_back(std::move(palette));
    }
    return f;
}

// Settings as `change` leaves them.
template <class Change>
FlcSettings settings(Change change)
{
    // Starting from the defaults means a case names only what it changes, and returning the result
    // lets it stand as one expression inside a table of cases.
    FlcSettings s;
    change(s);
    return s;
}

Bytes flc(const Film& f, FlcSettings settings = {})
{
    // The size always comes from the film, so a size set by the caller is overwritten. The
    // settings are passed by value, which leaves the caller's copy as it was.
    settings.size = f.size;
    return writer::flc_animation(settings, f.pictures, f.palettes);
}

std::vector<vumo::Frame> all_frames(vumo::Animation& animation)
{
    // Each frame is copied out, so the list stays valid while the animation moves on. next() gives
    // null at damage as well as at the normal end, so a caller has to look at status() to tell the
    // two apart. The animation must have a finite number of passes, or the loop would not finish.
    std::vector<vumo::Frame> frames;
    while (const vumo::Frame* frame = animation.next())
        frames.push_back(*frame);
    return frames;
}

// Plays the animation to its end, so it needs one that no frame has been taken from and that makes
// a single pass. An ASSERT that fails here returns from this helper only; a test that calls it in
// a loop goes on to its next case.
void expect_film(vumo::Animation& animation, const Film& f)
{
    ASSERT_TRUE(animation.ok()) << animation.status().message;
    EXPECT_EQ(animation.kind(), vumo::Kind::kFlc);
    EXPECT_EQ(animation.width(), f.size.width);
    EXPECT_EQ(animation.height(), f.size.height);
    EXPECT_EQ(animation.frame_count(), static_cast<int>(f.pictures.size()));
    std::vector<vumo::Frame> frames = all_frames(animation);
    // The status is asked for a second time because damage inside a frame shows only once playback
    // reaches it, long after opening has succeeded.
    ASSERT_TRUE(animation.ok()) << animation.status().message;
    // This has to stop the helper on a mismatch, since the loop below uses the index of a frame to
    // reach into the film's pictures and palettes.
    ASSERT_EQ(frames.size(), f.pictures.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].number, static_cast<int>(i) + 1);
        EXPECT_EQ(frames[i].pixels, f.pictures[i]);
        EXPECT_EQ(Bytes(frames[i].colours.begin(), frames[i].colours.end()), f.palettes[i]);
    }
}

TEST(FlcDecoder, EveryFormAndEveryExtraReadsBackExactly)
{
    // Five pictures, while the longer lists of forms below have six entries, leaving one for the
    // ring frame that closes the loop. The delta lists begin with BYTE_RUN because a delta only
    // alters an earlier picture and the first frame has none.
    Film f = film();
    struct Case {
        const char* name;
        FlcSettings settings;
    } cases[] = {
        // clang-format off
        {"smallest forms", FlcSettings{}},
        {"COPY", settings([&](FlcSettings& s) { s.forms = {PixelForm::kCopy, PixelForm::kCopy, PixelForm::kCopy, PixelForm::kCopy, PixelForm::kCopy}; })},
        {"BYTE_RUN", settings([&](FlcSettings& s) { s.forms = std::vector<PixelForm>(6, PixelForm::kByteRun); })},
        {"DELTA_FLI", settings([&](FlcSettings& s) { s.forms = {PixelForm::kByteRun, PixelForm::kDeltaFli, PixelForm::kDeltaFli, PixelForm::kDeltaFli,
                                 PixelForm::kDeltaFli, PixelForm::kDeltaFli}; })},
        {"DELTA_FLC", settings([&](FlcSettings& s) { s.forms = {PixelForm::kByteRun, PixelForm::kDeltaFlc, PixelForm::kDeltaFlc, PixelForm::kDeltaFlc,
                                 PixelForm::kDeltaFlc, PixelForm::kDeltaFlc}; })},
        {"prefix chunk", settings([&](FlcSettings& s) { s.prefix_chunk = true; })},
        {"postage stamp", settings([&](FlcSettings& s) { s.postage_stamp = true; })},
        {"unknown chunks", settings([&](FlcSettings& s) { s.unknown_chunk = 0x7777; })},
        {"padded chunks", settings([&](FlcSettings& s) { s.pad_chunks = true; })},
        {"oframes left at 0", settings([&](FlcSettings& s) { s.prefix_chunk = true; s.zero_oframes = true; })},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vumo::Animation animation = vumo::Animation::from_bytes(flc(f, c.settings));
        expect_film(animation, f);
    }
}

TEST(FlcDecoder, SizesFromOnePixelToWide)
{
    // Only the first entry spells out std::pair; the element type is deduced from it and the other
    // braces convert to that type. At 1 x 1 the write to the end of the top row replaces the whole
    // picture, so the four frames are the single values 0, 1, 2 and 3.
    for (auto [w, h] : {std::pair{1, 1}, {2, 1}, {1, 3}, {320, 200}, {641, 3}, {1000, 2}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        Film f = film(w, h, 4);
        vumo::Animation animation = vumo::Animation::from_bytes(flc(f));
        expect_film(animation, f);
    }
}

TEST(FlcDecoder, TimesAreMillisecondsAndLoopsGoBackToFrameTwo)
{
    // Both rounds must give the same result. With the frame offsets left at 0 the header does not
    // say where frames 1 and 2 are, so the decoder has to find them itself, past the prefix chunk,
    // and still return to frame 2 after the ring.
    Film f = film(37, 23, 3);
    for (bool zero_oframes : {false, true}) {
        SCOPED_TRACE(zero_oframes);
        vumo::Animation animation = vumo::Animation::from_bytes(flc(f, settings([&](FlcSettings& s) {
                                                                        s.speed_ms = 45;
                                                                        s.prefix_chunk = true;
                                                                        s.zero_oframes = zero_oframes;
                                                                    })),
                                                                3);
        EXPECT_EQ(animation.time_unit(), vumo::kMillisecond);
        EXPECT_EQ(animation.speed(), 45u);
        EXPECT_EQ(animation.pause_milliseconds(), 45);
        EXPECT_DOUBLE_EQ(animation.pause_seconds(), 0.045);
        EXPECT_TRUE(animation.has_ring_frame());
        EXPECT_FALSE(animation.has_colour_map());
        std::vector<vumo::Frame> frames = all_frames(animation);
        ASSERT_TRUE(animation.ok()) << animation.status().message;
        // 1 2 3 | ring 2 3 | ring 2 3: the ring frame shows frame 1's picture again.
        const int numbers[] = {1, 2, 3, 4, 2, 3, 4, 2, 3};
        // Indexes into the film for the nine expected frames. Three pictures make the ring frame
        // number 4, and it maps back to picture 0.
        const int pictures[] = {0, 1, 2, 0, 1, 2, 0, 1, 2};
        ASSERT_EQ(frames.size(), std::size(numbers));
        for (std::size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(frames[i].number, numbers[i]);
            EXPECT_EQ(frames[i].ring, numbers[i] == 4);
            EXPECT_EQ(frames[i].pixels, f.pictures[static_cast<std::size_t>(pictures[i])]);
            EXPECT_EQ(Bytes(frames[i].colours.begin(), frames[i].colours.end()),
                      f.palettes[static_cast<std::size_t>(pictures[i])]);
            // Time runs on across passes and the ring frame takes up a full pause, standing in for
            // frame 1. The first ring frame, at i = 3, is due at 135 ms and the last frame, at i =
            // 8, at 360 ms.
            EXPECT_EQ(frames[i].release_milliseconds, static_cast<std::int64_t>(45 * i));
            EXPECT_DOUBLE_EQ(frames[i].release_seconds, 0.045 * static_cast<double>(i));
        }
    }
}

TEST(FlcDecoder, PixelAspectFromTheHeaderOr4To3At320x200)
{
    // Zeros in the header mean square pixels, except at 320 x 200. Filling a 4:3 screen there
    // makes six pixels across (6 * 4/320 = 0.075) as long as five down (5 * 3/200 = 0.075), hence
    // 6 to 5. The last case shows that a ratio given in the header wins even at that size.
    struct Case {
        int width, height;
        std::uint16_t dx, dy;
        vumo::PixelAspect expected;
    } cases[] = {
        // clang-format off
        {37, 23, 0, 0, {1, 1}},
        {37, 23, 3, 2, {3, 2}},
        {320, 200, 0, 0, {6, 5}},
        {320, 200, 1, 1, {1, 1}},
        // clang-format on
    };
    for (const auto& c : cases) {
        vumo::Animation animation =
            vumo::Animation::from_bytes(flc(film(c.width, c.height, 2), settings([&](FlcSettings& s) {
                                                s.aspect_dx = c.dx;
                                                s.aspect_dy = c.dy;
                                            })));
        EXPECT_EQ(animation.pixel_aspect(), c.expected) << c.width << " " << c.dx;
    }
}

// Overwrites two bytes in place, low byte first as the format stores them: 0xAF12 becomes 12 AF.
// The index is not checked, so both bytes must already exist.
void put16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The low half goes first, so 130 becomes the bytes 130, 0, 0, 0.
void put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    put16(b, at, static_cast<std::uint16_t>(v));
    put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

TEST(FlcDecoder, HeadersThatAreRefusedSayWhy)
{
    Film f = film(37, 23, 3);
    Bytes good = flc(f);
    // Each case changes its own copy of the good file, so the field it alters is the only reason
    // for a refusal.
    auto with = [&](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    // Just enough of a header to claim one frame of 65535 x 65535, over four thousand million
    // pixels, in 300 bytes. The refusal has to come from the size limit, before any frame data
    // matters.
    Bytes huge(300, 0);
    put16(huge, 4, 0xAF12);
    put16(huge, 6, 1);
    put16(huge, 8, 65535);
    put16(huge, 10, 65535);
    // The two offsets test different checks: 1 << 30 lies beyond the end of the file, while 130
    // lies inside it but two bytes into frame 1, where no frame header begins.
    struct Case {
        const char* name;
        Bytes bytes;
        vumo::Errval code;
        const char* message;
    } cases[] = {
        // clang-format off
        {"width 0", with([](Bytes& b) { put16(b, 8, 0); }), -5, "Not correct type of file: its width is 0"},
        {"height 0", with([](Bytes& b) { put16(b, 10, 0); }), -5, "Not correct type of file: its height is 0"},
        {"depth 16", with([](Bytes& b) { put16(b, 12, 16); }), -5,
         "Not correct type of file: 16 bits a pixel, where 8 are read"},
        {"65535 x 65535 in 300 bytes", huge, -7, "picture too large: 65535 x 65535 pixels, more than 8192 x 8192"},
        {"oframe1 outside the file", with([](Bytes& b) { put32(b, 80, 1u << 30); }), -6,
         "File internally damaged: frame 1 is not where the header says"},
        {"oframe1 not at a frame", with([](Bytes& b) { put32(b, 80, 130); }), -6,
         "File internally damaged: frame 1 is not where the header says"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vumo::Animation animation = vumo::Animation::from_bytes(c.bytes);
        EXPECT_EQ(animation.status().code, c.code);
        EXPECT_STREQ(animation.status().message, c.message);
        // A refused file yields no frame at all, unlike damage further in, which lets the frames
        // before it play.
        EXPECT_EQ(animation.next(), nullptr);
    }
    // Depth 0 is how some writers leave it: read as 8.
    vumo::Animation depth0 = vumo::Animation::from_bytes(with([](Bytes& b) { put16(b, 12, 0); }));
    expect_film(depth0, f);
}

// Frame 1's offset: just after the header, where the writer puts it.
constexpr std::size_t kFrame1 = 128;

// Reads the 32-bit size, low byte first, that opens a frame. Chunks begin with the same field, so
// it also serves to step from chunk to chunk. Adding the result to `at` gives the start of
// whatever follows.
std::uint32_t frame_size_at(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
}

TEST(FlcDecoder, DamageEndsPlaybackAtItsFrameAfterTheFramesBefore)
{
    Film f = film(37, 23, 3);
    // Frame 1 is a plain copy that depends on nothing, and the damage is placed from frame 2 on or
    // in the header's offset to it, so exactly one good frame is expected in every case.
    FlcSettings copies = settings([&](FlcSettings& s) {
        s.forms = {PixelForm::kCopy, PixelForm::kDeltaFlc, PixelForm::kDeltaFlc, PixelForm::kDeltaFlc};
    });
    Bytes good = flc(f, copies);
    std::size_t frame2 = kFrame1 + frame_size_at(good, kFrame1);
    std::size_t chunk2 = frame2 + 16;  // frame 2's first chunk
    auto with = [&](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    // Code -8 is for data that ends too soon and -6 for data that contradicts itself. The 4 GiB
    // claim counts as -8 because the bytes simply run out. A chunk size of 5 cannot even cover the
    // chunk's own header, a 4-byte size and a 2-byte type.
    struct Case {
        const char* name;
        Bytes bytes;
        vumo::Errval code;
        int frames_before;
    } cases[] = {
        // clang-format off
        {"cut inside frame 2", Bytes(good.begin(), good.begin() + static_cast<long>(frame2 + 20)), -8, 1},
        {"cut inside frame 2's header", Bytes(good.begin(), good.begin() + static_cast<long>(frame2 + 9)), -8, 1},
        {"frame 2 of the wrong type", with([&](Bytes& b) { put16(b, frame2 + 4, 0x1234); }), -6, 1},
        {"frame 2 of another variant", with([&](Bytes& b) { put16(b, frame2 + 4, 0xF1FB); }), -6, 1},
        {"a chunk smaller than its header", with([&](Bytes& b) { put32(b, chunk2, 5); }), -6, 1},
        {"a chunk past its frame", with([&](Bytes& b) { put32(b, chunk2, 1u << 20); }), -6, 1},
        {"a frame claiming 4 GiB", with([&](Bytes& b) { put32(b, frame2, 0xFFFFFFFF); }), -8, 1},
        {"oframe2 outside the file", with([&](Bytes& b) { put32(b, 84, 1u << 30); }), -6, 1},
        {"oframe2 not at a frame", with([&](Bytes& b) { put32(b, 84, 130); }), -6, 1},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vumo::Animation animation = vumo::Animation::from_bytes(c.bytes);
        // Opening must succeed even with a bad oframe2: that offset is judged only when playback
        // moves on to frame 2, whereas a bad oframe1 is refused at once.
        ASSERT_TRUE(animation.ok()) << animation.status().message;
        std::vector<vumo::Frame> frames = all_frames(animation);
        EXPECT_EQ(animation.status().code, c.code);
        ASSERT_EQ(static_cast<int>(frames.size()), c.frames_before);
        EXPECT_EQ(frames[0].pixels, f.pictures[0]);
    }
}

TEST(FlcDecoder, AnUndefinedDeltaWordIsDamage)
{
    Film f = film(37, 23, 2);
    Bytes b = flc(f, settings([&](FlcSettings& s) {
                      s.forms = {PixelForm::kCopy, PixelForm::kDeltaFlc, PixelForm::kCopy};
                  }));
    std::size_t frame2 = kFrame1 + frame_size_at(b, kFrame1);
    // Frame 2's chunks: the changed colours, then the delta; find the delta by its type.
    std::size_t at = frame2 + 16;
    // Walks the chunks by their sizes until the type's low byte is 7. The walk has no other end,
    // so it relies on the forms above having put a DELTA_FLC chunk into frame 2. From there, 6
    // bytes of chunk header and a 2-byte line count lead to the first line's word.
    while (b[at + 4] != 7)
        at += frame_size_at(b, at);
    put16(b, at + 6 + 2, 0x4000);  // the first line's word: top bits 01
    vumo::Animation animation = vumo::Animation::from_bytes(b);
    std::vector<vumo::Frame> frames = all_frames(animation);
    EXPECT_EQ(animation.status().code, -6);
    EXPECT_STREQ(animation.status().message, "File internally damaged");
    EXPECT_EQ(frames.size(), 1u);
}

TEST(FlcDecoder, APipeReadsInOrder)
{
    // The prefix chunk adds something to pass over before frame 1, which in a pipe can only be
    // done by reading on, as there is no seeking.
    Film f = film(37, 23, 3);
    Bytes b = flc(f, settings([&](FlcSettings& s) { s.prefix_chunk = true; }));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Everything is written before anything reads, in one thread, so the file must fit into the
    // pipe's buffer or this call would block for good. Keep the film small. Closing the write end
    // afterwards is what lets the reader see the end of the data.
    ASSERT_EQ(write(fds[1], b.data(), b.size()), static_cast<ssize_t>(b.size()));
    close(fds[1]);
    vumo::Animation animation = vumo::Animation::from_descriptor(fds[0]);
    // Closed before any frame is asked for, so playback must not depend on the caller's descriptor
    // staying open.
    close(fds[0]);
    expect_film(animation, f);
}

}  // namespace

namespace {

// A pipe has no length to bound a frame by, so a frame that claims more than the largest a
// picture needs (256 MiB) is damage at once, before any of it is read or held; up to that, a
// frame that the pipe does not send is cut short. A regular file's own length bounds its frames.
TEST(FlcDecoder, AFrameLargerThanAnyPictureNeedsIsDamagedInAPipe)
{
    Film f = film(37, 23, 3);
    Bytes good = flc(f);
    std::size_t frame2 = kFrame1 + frame_size_at(good, kFrame1);
    // The limit is tested on both sides: 1 << 28 bytes is still accepted and then found cut short
    // (-8), and one byte more is damage (-6). The last case makes the largest claim without a
    // pipe, where the known length turns it into -8.
    struct Case {
        std::uint32_t claimed;
        bool piped;
        vumo::Errval code;
    } cases[] = {
        // clang-format off
        {0xFFFFFFFFu, true, -6},
        {(1u << 28) + 1, true, -6},
        {1u << 28, true, -8},
        {0xFFFFFFFFu, false, -8},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.claimed) + (c.piped ? " piped" : " in a file"));
        // Frame 1 whole, then frame 2's header and nothing of its data.
        Bytes b(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(frame2 + 16));
        // Only the claimed size changes; the type and the rest of frame 2's header stay valid, so
        // the size alone decides the result.
        put32(b, frame2, c.claimed);
        vumo::Animation animation = vumo::Animation::from_bytes(b);
        if (c.piped) {
            int fds[2];
            ASSERT_EQ(pipe(fds), 0);
            ASSERT_EQ(write(fds[1], b.data(), b.size()), static_cast<ssize_t>(b.size()));
            close(fds[1]);
            // Replaces the animation made from memory, so the checks below serve both kinds of
            // source.
            animation = vumo::Animation::from_descriptor(fds[0]);
            close(fds[0]);
        }
        std::vector<vumo::Frame> frames = all_frames(animation);
        EXPECT_EQ(frames.size(), 1u);
        EXPECT_EQ(animation.status().code, c.code) << animation.status().message;
    }
}

}  // namespace
