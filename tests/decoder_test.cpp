// The host decoder on its own: any number at once on any threads, each giving what it gives
// alone; a pipe read in order as the player's DOS reads it; and the PC program's frames, codes
// and ring frame on damaged files of every kind (the differential fuzz target's reference).
#include <gtest/gtest.h>

#include <cstdint>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "../fuzz/pcanimation.h"
#include "decoder/decoder.h"
#include "fli_fixtures.h"
#include "tools/writer/flc_writer.h"
#include "test_machine.h"

namespace {

using testing_support::TempFile;
using writer::Bytes;
using writer::Palette;
using writer::Picture;

// Everything a decoder hands out, frame after frame, and the code it ends with.
struct Seen {
    std::vector<std::uint8_t> bytes;
    std::int64_t frames = 0;
    format::Code status = 0;
    bool operator==(const Seen&) const = default;
};

void add_frame(Seen& seen, const decoder::Frame& frame)
{
    auto& out = seen.bytes;
    out.insert(out.end(), frame.pixels.begin(), frame.pixels.end());
    out.insert(out.end(), frame.colours.begin(), frame.colours.end());
    out.insert(out.end(), frame.colour_map.begin(), frame.colour_map.end());
    for (std::int64_t v :
         {frame.index, std::int64_t{frame.number}, std::int64_t{frame.pass}, frame.release_clock_units})
        for (int b = 0; b < 8; ++b)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
    ++seen.frames;
}

Seen all_of(decoder::Decoder decoder)
{
    Seen seen;
    while (const decoder::Frame* frame = decoder.next())
        add_frame(seen, *frame);
    seen.status = decoder.status();
    return seen;
}

// Eight different files: moving squares over noise, palettes of their own, some cut short.
Bytes file_number(int n)
{
    std::vector<Picture> pictures;
    std::vector<Palette> palettes;
    for (int i = 0; i < 6 + n; ++i) {
        Picture p = testing_support::noise_picture(static_cast<unsigned>(n), 16);
        for (int y = 20; y < 60; ++y)
            for (int x = 10 * i; x < 10 * i + 40; ++x)
                p[static_cast<std::size_t>(y * writer::kWidth + x)] = static_cast<std::uint8_t>(200 + n);
        pictures.push_back(p);
        palettes.push_back(testing_support::ramp_palette(n + i / 3));
    }
    Bytes bytes = writer::animation(pictures, palettes, static_cast<std::uint16_t>(n + 1));
    if (n % 3 == 2)
        bytes.resize(bytes.size() - 40);  // ends inside the ring frame: "File too short" in pass 2
    return bytes;
}

TEST(Decoder, EightAtOnceOnEightThreadsEqualOneAfterAnother)
{
    constexpr int kFiles = 8;
    std::vector<std::unique_ptr<TempFile>> files;
    for (int n = 0; n < kFiles; ++n)
        files.push_back(std::make_unique<TempFile>(file_number(n)));
    std::vector<Seen> alone;
    for (const auto& file : files)
        alone.push_back(all_of(decoder::Decoder::open_path(file->path(), 3)));

    std::vector<Seen> together(kFiles);
    std::latch start(kFiles);
    std::vector<std::thread> threads;
    for (int n = 0; n < kFiles; ++n) {
        threads.emplace_back([&, n] {
            auto i = static_cast<std::size_t>(n);
            // Opened before the start and decoded after it, so that all eight run at once.
            decoder::Decoder decoder = decoder::Decoder::open_path(files[i]->path(), 3);
            start.arrive_and_wait();
            together[i] = all_of(std::move(decoder));
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int n = 0; n < kFiles; ++n) {
        SCOPED_TRACE("file " + std::to_string(n));
        auto i = static_cast<std::size_t>(n);
        EXPECT_GT(alone[i].frames, 5);
        EXPECT_TRUE(together[i] == alone[i]);
    }
    EXPECT_EQ(alone[2].status, format::kShortRead) << "the cut files fail part way";
}

// A pipe cannot go back: one pass reads in order and gives what the file gives; a second pass,
// whose seek back fails as the player's would, reads on past the ring frame and ends.
TEST(Decoder, ReadsAPipeInOrder)
{
    Bytes bytes = file_number(1);
    TempFile file(bytes);
    for (int passes : {1, 2}) {
        SCOPED_TRACE(passes);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        std::thread writer([&] {
            std::size_t done = 0;
            while (done < bytes.size()) {
                ssize_t n = ::write(ends[1], bytes.data() + done, bytes.size() - done);
                if (n <= 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
            ::close(ends[1]);
        });
        decoder::Decoder piped = decoder::Decoder::open_descriptor(ends[0], passes);
        ::close(ends[0]);
        EXPECT_FALSE(piped.has_ring_frame()) << "a pipe has no end to look at";
        Seen seen = all_of(std::move(piped));
        writer.join();
        Seen from_file = all_of(decoder::Decoder::open_path(file.path(), 1));
        if (passes == 1) {
            EXPECT_TRUE(seen == from_file);
        } else {
            EXPECT_EQ(seen.frames, from_file.frames + 1) << "the ring frame, then nothing more to read";
            EXPECT_EQ(seen.status, format::kShortRead);
        }
    }
}

// The PC program and the host decoder on damaged files: the same frames, the same code at the
// same frame, the same answer about the ring frame.
TEST(Decoder, AgreesWithThePcProgramOnDamagedFiles)
{
    Bytes good = file_number(0);
    Bytes header = writer::header(3, 1);
    auto with = [&](const Bytes& frames) { return testing_support::concat({header, frames}); };
    Bytes first = writer::first_frame(testing_support::flat_picture(7), testing_support::ramp_palette(1));
    Bytes bright_colours = writer::frame({writer::chunk(writer::kColor, Bytes{1, 0, 0, 0, 0xFF, 0x40, 0x7F})});
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        // clang-format off
        {"whole", good},
        {"no file header", Bytes(100, 0)},
        {"wrong type", testing_support::concat({Bytes(4, 0), Bytes{0xAF, 0x11}, Bytes(122, 0)})},
        {"no frames at all", header},
        {"cut in a frame header", with(Bytes{40, 0, 0})},
        {"frame type wrong", with(writer::frame_raw(32, 0x1234, 0, Bytes(16, 0)))},
        {"frame size below 16", with(writer::frame_raw(12, 0xF1FA, 1, Bytes(40, 0)))},
        {"frame size 0", with(writer::frame_raw(0, 0xF1FA, 1, Bytes(40, 0)))},
        {"frame over 64 KiB of data", with(writer::frame_raw(16 + 70000, 0xF1FA, 1, Bytes(70000, 0)))},
        {"chunk size 0 repeated", with(writer::frame_raw(28, 0xF1FA, 5, Bytes{0, 0, 0, 0, 11, 0, 1, 0, 3, 1, 1, 2}))},
        {"chunk count past the data", with(testing_support::concat({first, writer::frame_raw(22, 0xF1FA, 40, Bytes{6, 0, 0, 0, 13, 0})}))},
        {"components above 63", with(testing_support::concat({first, bright_colours, writer::empty_frame()}))},
        {"cut in the last frame", Bytes(good.begin(), good.end() - 10)},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(c.bytes);
        for (int passes : {1, 2}) {
            Seen pc;
            bool pc_ring = false;
            {
                fuzzing::PcAnimation reference(file.path(), passes);
                while (const decoder::Frame* frame = reference.next())
                    add_frame(pc, *frame);
                pc.status = reference.status();
                pc_ring = reference.has_ring_frame();
            }
            decoder::Decoder host = decoder::Decoder::open_path(file.path(), passes);
            Seen seen;
            while (const decoder::Frame* frame = host.next())
                add_frame(seen, *frame);
            seen.status = host.status();
            EXPECT_EQ(seen.frames, pc.frames) << passes << " passes";
            EXPECT_EQ(seen.status, pc.status) << passes << " passes";
            EXPECT_TRUE(seen == pc) << passes << " passes";
            EXPECT_EQ(host.has_ring_frame(), pc_ring);
        }
    }
}

}  // namespace

namespace resume {

// A FLC file whose every frame changes the picture and the colours, so that a resume that loses
// either reads on to different frames.
Bytes small_flc(int frames)
{
    writer::FlcSettings settings;
    settings.size = {7, 5};
    settings.speed_ms = 40;
    std::vector<Picture> pictures;
    std::vector<Palette> palettes;
    for (int f = 0; f < frames; ++f) {
        Picture picture(35);
        for (std::size_t i = 0; i < picture.size(); ++i)
            picture[i] = static_cast<std::uint8_t>((i * 3 + static_cast<std::size_t>(f) * 5) % 11);
        pictures.push_back(picture);
        Palette palette(writer::kPaletteBytes);
        for (std::size_t i = 0; i < palette.size(); ++i)
            palette[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(f) * 13);
        palettes.push_back(palette);
    }
    return writer::flc_animation(settings, pictures, palettes);
}

}  // namespace resume

// Going back to any kept frame and reading on gives exactly what reading straight through gave
// from there: through the ring frame into the next pass, in FLI and FLC, and on a damaged file,
// whose failure comes again at the same frame.
TEST(Decoder, ResumesFromAKeptStateExactly)
{
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes cut = file_number(2);  // ends inside the ring frame
    for (const Case& c : {Case{"fli", file_number(3)}, Case{"flc", resume::small_flc(6)}, Case{"cut fli", cut}}) {
        SCOPED_TRACE(c.name);
        TempFile file(c.bytes);
        decoder::Decoder straight = decoder::Decoder::open_path(file.path(), 3);
        std::vector<decoder::KeptState> kept;
        std::vector<Seen> from_each;  // what follows each kept frame, the frame itself first
        while (const decoder::Frame* frame = straight.next()) {
            kept.push_back(*straight.keep());
            for (Seen& seen : from_each)
                add_frame(seen, *frame);
            from_each.emplace_back();
            add_frame(from_each.back(), *frame);
        }
        for (Seen& seen : from_each)
            seen.status = straight.status();
        ASSERT_GE(kept.size(), 8u);
        decoder::Decoder again = decoder::Decoder::open_path(file.path(), 3);
        while (again.next() != nullptr) {
        }
        // In an order that goes back and forth, each time after reading on some way.
        for (std::size_t i : {std::size_t{4}, std::size_t{0}, kept.size() - 1, std::size_t{7}, std::size_t{1}}) {
            SCOPED_TRACE(i);
            const decoder::Frame* frame = again.resume(kept[i]);
            ASSERT_NE(frame, nullptr);
            Seen seen;
            add_frame(seen, *frame);
            while (const decoder::Frame* next = again.next())
                add_frame(seen, *next);
            seen.status = again.status();
            EXPECT_TRUE(seen == from_each[i]);
        }
    }
}

// A pipe cannot go back, so nothing is resumed there.
TEST(Decoder, ResumesNothingOnAPipe)
{
    Bytes bytes = resume::small_flc(3);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(ends[1]);
    decoder::Decoder piped = decoder::Decoder::open_descriptor(ends[0]);
    ::close(ends[0]);
    ASSERT_NE(piped.next(), nullptr);
    std::optional<decoder::KeptState> kept = piped.keep();
    EXPECT_FALSE(kept) << "a pipe has no offset to come back to";
}
