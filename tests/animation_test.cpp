// The decoding API over files made with the writer: the header's facts, every frame's pixels and
// colours (shown and given), release times, looping through the ring frame, failures as values,
// agreement with the player, and any number at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "animation/animation.h"
#include "fli/errval.h"
#include "fli/flionce.h"
#include "fli_fixtures.h"
#include "machine/dac.h"
#include "pc/vgavars.h"
#include "test_machine.h"

namespace {

using testing_support::TempFile;
using writer::Bytes;
using writer::Palette;
using writer::Picture;

// Widens a 6-bit DAC component to 8 bits by repeating its top two bits at the bottom, so 0 stays
// 0, 32 gives 130 and 63 gives 255. The argument must be at most 63: the cast drops whatever the
// shift pushes past bit 7.
std::uint8_t eight(std::uint8_t six) { return static_cast<std::uint8_t>((six << 2) | (six >> 4)); }

// Gives the colours expected in Frame::colours for a palette as stored in the file. The mask comes
// before the widening, so a stored 0x7F becomes 63 and then 255.
std::vector<std::uint8_t> shown(const Palette& six)
{
    std::vector<std::uint8_t> eight_bit;
    for (std::uint8_t c : six)
        eight_bit.push_back(eight(static_cast<std::uint8_t>(c & 63)));
    return eight_bit;
}

// Copies an array of bytes into a vector, so that a frame's pixels and colours compare directly
// with a Picture or Palette. The braces pick the vector's range constructor, since the iterators
// don't convert to a byte.
template <class Array>
std::vector<std::uint8_t> bytes_of(const Array& a)
{
    return {a.begin(), a.end()};
}

// Four pictures with a square in a new place each, and a palette that changes at frame 3.
struct Film {
    // Entry i of both vectors describes frame i + 1, so the two must have the same length:
    // without_ring counts by pictures and indexes palettes with the same i.
    std::vector<Picture> pictures;
    std::vector<Palette> palettes;
};

Film film(int frames = 4)
{
    Film f;
    for (int i = 0; i < frames; ++i) {
        f.pictures.push_back(testing_support::square_picture(10 * i, 5 * i, 30, static_cast<std::uint8_t>(100 + i)));
        // Frames 1 and 2 share a palette and frame 3 is the first with new colours. A film of 2
        // therefore has no colour change, while the way back from frame 3 or 4 to frame 1 must
        // change the colours as well as the picture.
        f.palettes.push_back(testing_support::ramp_palette(i < 2 ? 0 : 7));
    }
    return f;
}

// Frames 1 to N without the ring frame after them, then `tail`.
Bytes without_ring(const Film& f, std::uint16_t speed, const Bytes& tail = {})
{
    // The count in the header covers the film's own pictures and leaves out the tail, so whatever
    // the tail holds stands where a ring frame would.
    Bytes file = writer::header(static_cast<std::int16_t>(f.pictures.size()), speed);
    Bytes first = writer::first_frame(f.pictures[0], f.palettes[0]);
    file.insert(file.end(), first.begin(), first.end());
    // A delta holds the change from the picture and palette before it, so the frames must be
    // written in order, starting from the full first frame. At least one picture is needed, as the
    // first is taken without a check.
    for (std::size_t i = 1; i < f.pictures.size(); ++i) {
        Bytes delta = writer::delta_frame(f.pictures[i - 1], f.palettes[i - 1], f.pictures[i], f.palettes[i]);
        file.insert(file.end(), delta.begin(), delta.end());
    }
    file.insert(file.end(), tail.begin(), tail.end());
    return file;
}

// Collects copies, because callers compare the frames after further calls to next(). The loop ends
// on a null pointer, which means either the end of the passes or a failure, so callers look at
// ok() or status() afterwards.
std::vector<vumo::Frame> all_frames(vumo::Animation& animation)
{
    std::vector<vumo::Frame> frames;
    while (const vumo::Frame* frame = animation.next())
        frames.push_back(*frame);
    return frames;
}

TEST(Animation, RoundTripGivesEveryFrameInTheColoursShownAndGiven)
{
    Film f = film();
    TempFile file(writer::animation(f.pictures, f.palettes, 3));
    vumo::Animation animation(file.path());
    ASSERT_TRUE(animation.ok());
    // The writer's file also holds a ring frame, but the count is the header's 4, and a single
    // pass, the default, ends without giving the ring frame.
    EXPECT_EQ(animation.frame_count(), 4);
    EXPECT_EQ(animation.speed(), 3);
    EXPECT_TRUE(animation.has_ring_frame());
    auto frames = all_frames(animation);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_TRUE(animation.ok());
    EXPECT_EQ(animation.frames_decoded(), 4);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        EXPECT_EQ(frames[i].index, static_cast<std::int64_t>(i));
        EXPECT_EQ(frames[i].number, static_cast<int>(i + 1));
        EXPECT_FALSE(frames[i].ring);
        EXPECT_TRUE(bytes_of(frames[i].pixels) == f.pictures[i]);
        EXPECT_EQ(bytes_of(frames[i].colours), shown(f.palettes[i]));
        EXPECT_EQ(bytes_of(frames[i].colour_map), f.palettes[i]);
        // Frame 1 is due at once and each later one a pause after the one before: at speed 3 the
        // pause is 3 x 65 = 195 units, so frame 4 is due at 585.
        EXPECT_EQ(frames[i].release_clock_units, static_cast<std::int64_t>(i) * 3 * 65);
    }
    EXPECT_EQ(animation.next(), nullptr);
}

// The ring frame takes the place of frame 1 from the second pass on and carries the number after
// the last frame, here 4. It shows picture 0 and already belongs to the new pass: index 3 has
// number 4 and pass 3 / 3 = 1.
TEST(Animation, PassesLoopThroughTheRingFrameBackToFrameTwo)
{
    Film f = film(3);
    TempFile file(writer::animation(f.pictures, f.palettes, 1));
    vumo::Animation animation(file.path(), 3);
    auto frames = all_frames(animation);
    ASSERT_TRUE(animation.ok());
    const int numbers[] = {1, 2, 3, 4, 2, 3, 4, 2, 3};
    const std::size_t pictures[] = {0, 1, 2, 0, 1, 2, 0, 1, 2};
    ASSERT_EQ(frames.size(), std::size(numbers));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(frames[i].number, numbers[i]);
        EXPECT_EQ(frames[i].ring, numbers[i] == 4);
        EXPECT_EQ(frames[i].pass, static_cast<int>(i / 3));
        EXPECT_TRUE(bytes_of(frames[i].pixels) == f.pictures[pictures[i]]);
        EXPECT_EQ(bytes_of(frames[i].colour_map), f.palettes[pictures[i]]);
        // Release times run on across passes without starting again, so the ring frame at index 3
        // is due at 195 units.
        EXPECT_EQ(frames[i].release_clock_units, static_cast<std::int64_t>(i) * 65);
    }
}

TEST(Animation, PauseIsTheHeadersUnsignedSpeedInThirtyTwoBits)
{
    // The speeds straddle the signed 16-bit limit: 504 x 65 = 32,760 still fits, 505 x 65 = 32,825
    // does not. 0xFFFF would be -1 if read as signed, but must give 65,535 x 65 = 4,259,775.
    const std::uint16_t speeds[] = {0, 1, 504, 505, 0xFFFF};
    Film f = film(2);
    for (std::uint16_t speed : speeds) {
        SCOPED_TRACE(speed);
        TempFile file(writer::animation(f.pictures, f.palettes, speed));
        vumo::Animation animation(file.path());
        EXPECT_EQ(animation.pause_clock_units(), std::int32_t{speed} * 65);
        // A clock unit is 256 cycles of the 1,193,182 Hz timer, so speed 1 pauses 65 x 256 /
        // 1,193,182 seconds, about 13.9 ms.
        EXPECT_NEAR(animation.pause_seconds(), speed * 65 * 256 / 1'193'182.0, 1e-9);
        auto frames = all_frames(animation);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[1].release_clock_units, std::int64_t{speed} * 65);
        EXPECT_NEAR(frames[1].release_seconds, animation.pause_seconds(), 1e-9);
    }
}

TEST(Animation, RingFrameIsWhatFollowsTheLastFrame)
{
    Film f = film(3);
    // A true ring frame is the delta from the last picture and palette back to the first. The cut
    // version lacks its final byte, so its header is whole but promises more than the file holds.
    Bytes ring = writer::delta_frame(f.pictures[2], f.palettes[2], f.pictures[0], f.palettes[0]);
    Bytes cut(ring.begin(), ring.end() - 1);
    Bytes not_a_frame = writer::frame_raw(16, 0x1234, 0, {});
    Bytes shorter_than_its_header = writer::frame_raw(15, writer::kFrameMagic, 0, {});
    struct Case {
        const char* name;
        Bytes tail;
        bool ring;
    } cases[] = {
        // clang-format off
        {"the writer's ring frame", ring, true},
        {"an empty frame", writer::empty_frame(), true},
        {"a frame and bytes after it", testing_support::concat({ring, {1, 2, 3}}), true},
        {"nothing", {}, false},
        {"a frame cut short by the file's end", cut, false},
        {"a header without the frame type", not_a_frame, false},
        {"a frame header smaller than itself", shorter_than_its_header, false},
        {"half a frame header", {0x10, 0, 0, 0, 0xFA, 0xF1}, false},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(without_ring(f, 2, c.tail));
        {
            // Asking for the ring frame before decoding makes the library look past the last
            // frame. The three frames decoded afterwards show that this look leaves the reading
            // position as it was.
            vumo::Animation animation(file.path());
            EXPECT_EQ(animation.has_ring_frame(), c.ring) << "asked before decoding";
            auto frames = all_frames(animation);
            ASSERT_EQ(frames.size(), 3u) << "the walk moved the file";
            EXPECT_TRUE(bytes_of(frames.back().pixels) == f.pictures[2]);
        }
        // A fresh Animation is used so that the answer after decoding can't be one remembered from
        // the question asked before it.
        vumo::Animation animation(file.path());
        all_frames(animation);
        EXPECT_EQ(animation.has_ring_frame(), c.ring) << "asked after decoding";
    }
}

TEST(Animation, FailuresAreValuesWithTheFramesBeforeThem)
{
    Film f = film(4);
    Bytes damaged = without_ring(f, 1);
    damaged.resize(damaged.size() - 1);  // the file ends inside frame 4
    Bytes bad_magic = writer::animation(f.pictures, f.palettes, 1);
    // Frame 2 starts after the 128-byte file header and the first frame. A frame opens with a
    // 4-byte size and then its type, low byte first, so clearing the byte at offset 4 spoils the
    // type and leaves the size intact.
    std::size_t frame2 = 128 + writer::first_frame(f.pictures[0], f.palettes[0]).size();
    bad_magic[frame2 + 4] = 0;
    struct Case {
        const char* name;
        Bytes bytes;
        int passes;
        vumo::Errval code;
        const char* message;
        // Both the library's counter and the number of frames handed out must equal this. In the
        // two-pass case all 4 frames come out first, and the failure appears when the second pass
        // needs the ring frame.
        std::int64_t decoded;
    } cases[] = {
        // clang-format off
        {"file ends inside a frame", damaged, 1, ERR_SHORT_READ, "File too short", 3},
        {"frame 2 is not a frame", bad_magic, 1, ERR_DAMAGED, "File internally damaged", 1},
        {"a second pass without a ring frame", without_ring(f, 1), 2, ERR_SHORT_READ, "File too short", 4},
        {"shorter than a header", Bytes(100, 0), 1, ERR_WRONG_TYPE, "Not correct type of file", 0},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(c.bytes);
        vumo::Animation animation(file.path(), c.passes);
        auto frames = all_frames(animation);
        EXPECT_EQ(animation.status().code, c.code);
        EXPECT_STREQ(animation.status().message, c.message);
        EXPECT_FALSE(animation.ok());
        EXPECT_EQ(animation.frames_decoded(), c.decoded);
        EXPECT_EQ(static_cast<std::int64_t>(frames.size()), c.decoded);
        EXPECT_EQ(animation.next(), nullptr) << "a failure stays";
    }
}

TEST(Animation, NamesThatCannotBeOpenedAsGiven)
{
    TempFile file(writer::animation(film(2).pictures, film(2).palettes, 1));
    // The second name is an existing file's path followed by a zero byte and more text. Passed on
    // as a C string it would end at the zero and open that file, so it must be refused. The last
    // name exists but is a directory.
    const std::string names[] = {"/nonexistent/x.fli", file.path() + std::string(1, '\0') + "more",
                                 std::string(70'000, 'a'), "/tmp"};
    for (const auto& name : names) {
        vumo::Animation animation(name);
        EXPECT_EQ(animation.status().code, ERR_NOT_FOUND);
        EXPECT_STREQ(animation.status().message, "Can't find file");
        EXPECT_EQ(animation.next(), nullptr);
        EXPECT_EQ(animation.frame_count(), 0);
    }
}

// Components above 63 reach the DAC as their low 6 bits and the map as they are; a file that
// sets no colours shows the DAC's power-on colours, while the map keeps its starting contents.
TEST(Animation, ColoursComeFromTheDacAndTheMapIsTheFilesOwn)
{
    // 0x7F has a bit above the low six, which tells the two outputs apart: the DAC keeps 63, shown
    // as 255, while the colour map keeps 0x7F.
    Palette bright(768, 0x7F);
    Bytes with_bright =
        testing_support::concat({writer::header(1, 1), writer::first_frame(testing_support::flat_picture(9), bright)});
    // The single frame has a pixel chunk and no colour chunk, so nothing in the file touches the
    // DAC or the map.
    Bytes no_colours = testing_support::concat(
        {writer::header(1, 1),
         writer::frame({writer::chunk(writer::kCopy, writer::copy_body(testing_support::flat_picture(9)))})});

    // The map's starting contents are taken from zo_init_colors itself, on a machine that lives
    // just for this block and is gone before the animations are opened.
    std::vector<std::uint8_t> map;
    {
        testing_support::TestMachine m;
        zo_init_colors();
        map = testing_support::colour_map(zo_colors);
    }
    machine::Palette power_on = machine::vga_default_palette();
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<std::uint8_t> colours, colour_map;
    } cases[] = {
        {"components above 63", with_bright, std::vector<std::uint8_t>(768, 255), bright},
        {"no colour chunk", no_colours, shown(Palette(power_on.begin(), power_on.end())), map},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(c.bytes);
        vumo::Animation animation(file.path());
        const vumo::Frame* frame = animation.next();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(bytes_of(frame->colours), c.colours);
        EXPECT_EQ(bytes_of(frame->colour_map), c.colour_map);
    }
}

// The frames the player shows, taken from its monitor, are the frames the API gives.
TEST(Animation, AgreesWithThePlayerOnTheDemo)
{
    std::vector<std::vector<std::uint8_t>> player;
    {
        testing_support::TestMachine m;
        zo_init_colors();
        ASSERT_EQ(fli_once(testing_support::put_name(VUMO_DEMO)), ERR_NONE);
        m.pc.snapshot(true);  // as the host does when the program ends
        for (const auto& shot : m.monitor.snapshots()) {
            // A picture is recorded as its pixels followed by its colours widened to 8 bits, the
            // same layout as built from the API's frames below, so that a difference in either
            // shows up.
            std::vector<std::uint8_t> seen = bytes_of(shot.pixels);
            for (std::uint8_t c : shot.dac)
                seen.push_back(eight(c));
            // Only neighbouring repeats are dropped. A picture that comes back later is kept, so
            // the order of the sequence still counts.
            if (player.empty() || player.back() != seen)
                player.push_back(seen);
        }
    }
    std::vector<std::vector<std::uint8_t>> api;
    vumo::Animation animation(VUMO_DEMO);
    while (const vumo::Frame* frame = animation.next()) {
        std::vector<std::uint8_t> seen = bytes_of(frame->pixels);
        seen.insert(seen.end(), frame->colours.begin(), frame->colours.end());
        if (api.empty() || api.back() != seen)
            api.push_back(seen);
    }
    ASSERT_TRUE(animation.ok());
    // Guards the comparison below against passing on two empty or nearly empty sequences.
    ASSERT_GT(api.size(), 10u);
    // The monitor is shown only what changed, so both sides are taken without repeats.
    EXPECT_TRUE(player == api);
}

// Animations share nothing: two on one file step on independently, beside a machine of the
// caller's, and one moved keeps its frame where it was.
TEST(Animation, ManyAtOnceBesideAMachine)
{
    Film f = film(3);
    TempFile file(writer::animation(f.pictures, f.palettes, 1));
    testing_support::TestMachine m;
    vumo::Animation first(file.path());
    vumo::Animation second(file.path());
    ASSERT_NE(first.next(), nullptr);
    const vumo::Frame* frame = first.next();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(bytes_of(frame->pixels) == f.pictures[1]);
    const vumo::Frame* other = second.next();
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(bytes_of(other->pixels) == f.pictures[0]) << "the second starts at frame 1";
    // The pointer got from `first` is read after the move, and `moved` then goes on with frame 3,
    // so the decoding position moves along with the frame.
    vumo::Animation moved = std::move(first);
    EXPECT_EQ(frame->number, 2) << "a frame stays in place across a move";
    frame = moved.next();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(bytes_of(frame->pixels) == f.pictures[2]);
}

// A descriptor and bytes in memory give what the path gives, and the descriptor stays the caller's.
TEST(Animation, OpensADescriptorAndBytes)
{
    Film f = film(3);
    Bytes bytes = writer::animation(f.pictures, f.palettes, 2);
    TempFile file(bytes);
    // Takes the animation by value, so it is destroyed on return. The descriptor checks that
    // follow thus also cover what its destruction does to the caller's descriptor.
    auto frames_of = [](vumo::Animation animation) {
        std::vector<std::vector<std::uint8_t>> seen;
        while (const vumo::Frame* frame = animation.next()) {
            seen.push_back(bytes_of(frame->pixels));
            seen.back().insert(seen.back().end(), frame->colours.begin(), frame->colours.end());
        }
        EXPECT_TRUE(animation.ok());
        return seen;
    };
    auto by_path = frames_of(vumo::Animation(file.path(), 3));
    // Three passes of three frames, with the ring frame opening the second and third, so the
    // comparisons below cover going back in the file as well as reading it once.
    ASSERT_EQ(by_path.size(), 9u);
    int descriptor = ::open(file.path().c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    ::lseek(descriptor, 100, SEEK_SET);  // a regular file is read from its start all the same
    EXPECT_TRUE(frames_of(vumo::Animation::from_descriptor(descriptor, 3)) == by_path);
    EXPECT_EQ(::lseek(descriptor, 0, SEEK_CUR), 100) << "the caller's descriptor is left as it was";
    ::close(descriptor);
    EXPECT_TRUE(frames_of(vumo::Animation::from_bytes(bytes, 3)) == by_path);
    EXPECT_EQ(vumo::Animation::from_descriptor(-1).status().code, ERR_NOT_FOUND);
    // Empty input is reported as a file of the wrong type, like one shorter than a header, whereas
    // a descriptor that can't be used counts as a file not found.
    EXPECT_EQ(vumo::Animation::from_bytes({}).status().code, ERR_WRONG_TYPE);
}

// A read function gives what the path gives, however few bytes each call hands over, and is asked
// only for what the frames need: never past the last frame that is taken.
TEST(Animation, ReadsThroughAReadFunctionOnlyAsFarAsTheFramesNeed)
{
    Film f = film(3);
    Bytes bytes = writer::animation(f.pictures, f.palettes, 2);
    // One byte and seven bytes a call split headers and chunks at awkward places, so the library
    // must keep asking until it has what it needs. The last size never limits a request.
    for (std::size_t most : {std::size_t{1}, std::size_t{7}, bytes.size()}) {
        // Counts the bytes handed over so far. The read function holds it by reference, so it is
        // declared before the animation and outlives it.
        std::size_t at = 0;
        vumo::Animation animation = vumo::Animation::from_reader(
            [&](std::uint8_t* into, std::size_t count) {
                // The smallest of what is asked, the limit a call and what is left. At the end of
                // the bytes this is 0, which tells the library that the file ends there.
                std::size_t n = std::min({count, most, bytes.size() - at});
                std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, into);
                at += n;
                return n;
            },
            1);
        ASSERT_TRUE(animation.ok()) << most;
        const vumo::Frame* first = animation.next();
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(bytes_of(first->pixels) == f.pictures[0]);
        // Decoding frame 1 must leave later bytes unasked for, which matters to a source that
        // delivers them slowly.
        EXPECT_LT(at, bytes.size()) << "read past frame 1 before frame 2 was asked for";
        std::vector<std::vector<std::uint8_t>> rest;
        while (const vumo::Frame* frame = animation.next())
            rest.push_back(bytes_of(frame->pixels));
        EXPECT_TRUE(animation.ok()) << animation.status().message;
        EXPECT_TRUE(rest == (std::vector<std::vector<std::uint8_t>>{f.pictures[1], f.pictures[2]})) << most;
    }
    // A function that ends early ends the file there.
    vumo::Animation cut = vumo::Animation::from_reader([](std::uint8_t*, std::size_t) { return std::size_t{0}; });
    // The failure is there without a call to next(), because the header is already read when the
    // animation is made.
    EXPECT_EQ(cut.status().code, ERR_WRONG_TYPE);
}

}  // namespace
