// The viewer's logic on a simulated clock: the schedule's deadlines, one file's playback as keys
// steer it, and any frame reached through kept decoder states.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tools/writer/flc_writer.h"
#include "viewer/keptframes.h"
#include "viewer/keys.h"
#include "viewer/playback.h"
#include "viewer/schedule.h"
#include "display/terminal/terminalkeys.h"
#include "viewer/title.h"

namespace {

using namespace std::chrono_literals;
using viewer::Clock;
using viewer::TimePoint;

// A FLI file at speed 5: 325 clock units, 69.7 ms, a time that no clock tick divides.
constexpr long double kFliStep = 325.0L * 256.0L / 1193182.0L;
const TimePoint kStart = TimePoint{} + 1000s;

TimePoint at_seconds(long double seconds)
{
    return kStart + Clock::duration(static_cast<Clock::rep>(seconds * 1e9L));
}

// Every deadline comes from the start, however late each step was taken: the 10,000th frame of a
// FLI file is due 697 s on, to the nanosecond, after steps taken up to 30 ms late.
TEST(Schedule, DeadlinesComeFromTheStartAndLatenessNeverAddsUp)
{
    viewer::Schedule schedule(kFliStep);
    schedule.start(kStart, false);
    std::mt19937 random(7);
    for (int step = 1; step <= 10000; ++step) {
        TimePoint due = *schedule.next_deadline();
        TimePoint late = due + std::chrono::microseconds(random() % 30000);
        ASSERT_EQ(schedule.take_due(due - 1ns), 0) << step;
        ASSERT_EQ(schedule.take_due(late), 1) << step;
    }
    auto expected = at_seconds(10001 * kFliStep);
    EXPECT_LE(std::chrono::abs(*schedule.next_deadline() - expected), 1ns);
}

TEST(Schedule, StepsDueAtOnceWhenBehindPauseKeepsThePartSpentAndPaceScales)
{
    viewer::Schedule schedule(0.1L);
    schedule.start(kStart, false);
    EXPECT_EQ(schedule.take_due(at_seconds(0.55L)), 5) << "behind: five at once";
    // Paused 0.02 s into the sixth frame's time, for an hour: it has 0.08 s left when it goes on.
    schedule.pause(at_seconds(0.52L));
    EXPECT_FALSE(schedule.next_deadline());
    EXPECT_EQ(schedule.take_due(at_seconds(3600)), 0);
    schedule.go_on(at_seconds(3600));
    EXPECT_LE(std::chrono::abs(*schedule.next_deadline() - at_seconds(3600.08L)), 1ns);
    // Twice the pace from the frame's own moment on; the pace stops at 16x and 1/16x.
    schedule.set_pace(1);
    EXPECT_LE(std::chrono::abs(*schedule.next_deadline() - at_seconds(3600.03L)), 1ns);
    for (int exponent : {9, -9}) {
        schedule.set_pace(exponent);
        EXPECT_EQ(schedule.pace(), exponent > 0 ? viewer::kFastestPace : viewer::kSlowestPace);
    }
}

// What a person does to one file and what is up after each step: (at seconds, what, then the
// frame's place in playback order, and whether the file is done).
enum class Do { kWait, kPause, kRight, kLeft, kHome, kLoop, kFaster };

struct Move {
    long double at;
    Do what;
    std::int64_t index;
    bool done = false;
};

struct PlaybackCase {
    const char* name;
    viewer::FileFacts facts;
    viewer::PlaybackStart start;
    std::vector<Move> moves;
};

void act(viewer::Playback& playback, const Move& move)
{
    TimePoint now = at_seconds(move.at);
    playback.advance(now);
    switch (move.what) {
    case Do::kWait: break;
    case Do::kPause: playback.toggle_pause(now); break;
    case Do::kRight: playback.step_on(now); break;
    case Do::kLeft: playback.step_back(now); break;
    case Do::kHome: playback.first_frame(now); break;
    case Do::kLoop: playback.toggle_loop(); break;
    case Do::kFaster: playback.faster(); break;
    }
}

TEST(Playback, FollowsTheScheduleAndTheKeys)
{
    viewer::FileFacts three{3, true, 1.0L};
    viewer::FileFacts no_ring{3, false, 1.0L};
    const PlaybackCase cases[] = {
        {"plays once, the last frame stays one pause", three, {}, {{0, Do::kWait, 0}, {1, Do::kWait, 1},
             {2.5L, Do::kWait, 2}, {2.99L, Do::kWait, 2}, {3, Do::kWait, 2, true}}},
        {"loops through the ring frame, then frames 2 on", three, {.loop = true},
         {{3, Do::kWait, 3}, {5, Do::kWait, 5}, {6, Do::kWait, 3}, {7, Do::kWait, 4}}},
        {"loops from frame 1 without a ring frame", no_ring, {.loop = true}, {{3, Do::kWait, 0}, {4, Do::kWait, 1}}},
        {"far behind, the last frame is still shown for its pause", three, {},
         {{50, Do::kWait, 2}, {50.9L, Do::kWait, 2}, {51, Do::kWait, 2, true}}},
        {"far behind while looping, whole laps come to nothing", three, {.loop = true},
         {{4, Do::kWait, 4}, {3004, Do::kWait, 4}, {3005.5L, Do::kWait, 5}}},
        {"right and left pause; left stops at frame 1", three, {},
         {{0.5L, Do::kRight, 1}, {9, Do::kRight, 2}, {9, Do::kRight, 2}, {10, Do::kLeft, 1}, {10, Do::kLeft, 0},
          {10, Do::kLeft, 0}, {99, Do::kWait, 0}}},
        {"left at frame 1 goes to frame N when looping", three, {.loop = true, .paused = true},
         {{1, Do::kLeft, 2}, {1, Do::kRight, 3}, {1, Do::kLeft, 2}}},
        {"space goes on a full pause after the step", three, {},
         {{0, Do::kRight, 1}, {5, Do::kPause, 1}, {5.99L, Do::kWait, 1}, {6, Do::kWait, 2}}},
        {"home goes back to frame 1 and plays on from now", three, {},
         {{1.5L, Do::kHome, 0}, {2.4L, Do::kWait, 0}, {2.5L, Do::kWait, 1}}},
        {"twice the pace", three, {}, {{0, Do::kFaster, 0}, {0.5L, Do::kWait, 1}, {1, Do::kWait, 2}}},
        {"loop turned off in the second pass ends at frame N", three, {.loop = true},
         {{3.5L, Do::kLoop, 3}, {5, Do::kWait, 5}, {6, Do::kWait, 5, true}}},
        {"starts at a frame, paused", three, {.frame = 3, .paused = true}, {{50, Do::kWait, 2}}},
        {"a frame past the end starts at the last", three, {.frame = 9}, {{0, Do::kWait, 2}}},
    };
    for (const PlaybackCase& c : cases) {
        SCOPED_TRACE(c.name);
        viewer::Playback playback(c.facts, c.start, kStart);
        for (const Move& move : c.moves) {
            act(playback, move);
            EXPECT_EQ(playback.index(), move.index) << "at " << static_cast<double>(move.at);
            EXPECT_EQ(playback.done(), move.done) << "at " << static_cast<double>(move.at);
        }
    }
}

TEST(Playback, TitleSaysFileFrameTimeAndPace)
{
    viewer::Playback playback({20, true, 0.07L}, {.loop = true}, kStart);
    EXPECT_EQ(viewer::title_of("a.flc", playback), "vumo-view - a.flc - frame 1 of 20 - 0.00 s");
    playback.advance(at_seconds(0.07L * 21));  // the ring frame: frame 1 again, then frame 2
    playback.slower();
    playback.slower();
    playback.toggle_pause(at_seconds(0.07L * 21));
    EXPECT_EQ(viewer::title_of("a.flc", playback), "vumo-view - a.flc - frame 2 of 20 - 0.07 s - 1/4x - paused");
    EXPECT_EQ(viewer::pace_text(4), "16x");
}

TEST(Keys, EachKeyAsksForItsCommand)
{
    using display::Key;
    using viewer::Command;
    struct Case {
        display::KeyPress key;
        Command command;
    };
    const Case cases[] = {
        {{Key::kCharacter, U' '}, Command::kPause},       {{Key::kRight}, Command::kStepOn},
        {{Key::kLeft}, Command::kStepBack},               {{Key::kHome}, Command::kFirstFrame},
        {{Key::kCharacter, U'l'}, Command::kLoop},        {{Key::kCharacter, U'+'}, Command::kFaster},
        {{Key::kCharacter, U'-'}, Command::kSlower},      {{Key::kCharacter, U'0'}, Command::kOwnPace},
        {{Key::kPageDown}, Command::kNextFile},           {{Key::kCharacter, U'n'}, Command::kNextFile},
        {{Key::kPageUp}, Command::kPreviousFile},         {{Key::kCharacter, U'p'}, Command::kPreviousFile},
        {{Key::kCharacter, U'1'}, Command::kOneToOne},    {{Key::kCharacter, U'z'}, Command::kZoom},
        {{Key::kCharacter, U'?'}, Command::kHelp},        {{Key::kCharacter, U'h'}, Command::kHelp},
        {{Key::kCharacter, U'f'}, Command::kFullscreen},  {{Key::kF11}, Command::kFullscreen},
        {{Key::kEnter, 0, true}, Command::kFullscreen},   {{Key::kEnter}, Command::kNone},
        {{Key::kCharacter, U'q'}, Command::kEnd},         {{Key::kEscape}, Command::kEnd},
        {{Key::kCharacter, U'x'}, Command::kNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(viewer::command_for(c.key), c.command) << static_cast<int>(c.key.key) << " " << int(c.key.character);
}

// Bytes from a terminal in raw mode, as they may arrive: a sequence in two reads, a lone ESC
// known only once the input is quiet, modifiers inside a sequence, a multi-byte character.
TEST(Keys, TerminalBytesBecomeKeys)
{
    using display::Key;
    using display::KeyPress;
    struct Case {
        const char* name;
        std::vector<std::string> reads;  // the last one is followed by quiet
        std::vector<KeyPress> keys;
    };
    const Case cases[] = {
        {"arrows, home and pages", {"\x1b[C\x1b[D\x1b[H\x1b[1~\x1b[5~\x1b[6~\x1bOC"},
         {{Key::kRight}, {Key::kLeft}, {Key::kHome}, {Key::kHome}, {Key::kPageUp}, {Key::kPageDown}, {Key::kRight}}},
        {"a sequence cut between reads", {"\x1b[", "5~q"}, {{Key::kPageUp}, {Key::kCharacter, U'q'}}},
        {"a lone escape once quiet", {"\x1b"}, {{Key::kEscape}}},
        {"modifiers in a sequence", {"\x1b[1;5C"}, {{Key::kRight}}},
        {"alt and enter is the terminal's", {"\x1b\r"}, {{Key::kEnter, 0, true}}},
        {"characters, space and enter", {" +?\r"},
         {{Key::kCharacter, U' '}, {Key::kCharacter, U'+'}, {Key::kCharacter, U'?'}, {Key::kEnter}}},
        {"a character of two bytes in two reads", {"\xc3", "\xa9l"}, {{Key::kOther}, {Key::kCharacter, U'l'}}},
        {"an unknown sequence, then a key", {"\x1b[24~n"}, {{Key::kOther}, {Key::kCharacter, U'n'}}},
    };
    for (const Case& c : cases) {
        std::string pending;
        std::vector<KeyPress> keys;
        for (std::size_t i = 0; i < c.reads.size(); ++i) {
            pending += c.reads[i];
            for (const KeyPress& key : display::take_terminal_keys(pending, i + 1 == c.reads.size()))
                keys.push_back(key);
        }
        EXPECT_TRUE(keys == c.keys) << c.name;
        EXPECT_TRUE(pending.empty()) << c.name;
    }
}

// A FLC file whose every frame moves a square and changes colours, so that any frame reached
// the wrong way shows.
writer::Bytes moving_square(int width, int height, int frames)
{
    writer::FlcSettings settings;
    settings.size = {width, height};
    std::vector<writer::Picture> pictures;
    std::vector<writer::Palette> palettes;
    for (int f = 0; f < frames; ++f) {
        writer::Picture picture(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 1);
        for (int y = f % height; y < std::min(height, f % height + 5); ++y)
            for (int x = (f * 3) % width; x < std::min(width, (f * 3) % width + 5); ++x)
                picture[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(f + 2);
        pictures.push_back(picture);
        writer::Palette palette(writer::kPaletteBytes, static_cast<std::uint8_t>(f));
        palettes.push_back(palette);
    }
    return writer::flc_animation(settings, pictures, palettes);
}

// Frames reached back and forth, across both passes, equal those read straight through; for a
// large picture the kept states are spread out and stay within their bound.
TEST(KeptFrames, AnyFrameEqualsTheOneReadStraightThrough)
{
    struct Case {
        int width, height, frames;
    };
    for (Case c : {Case{9, 7, 30}, Case{2048, 2048, 40}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        writer::Bytes bytes = moving_square(c.width, c.height, c.frames);
        std::vector<decoder::Frame> straight;
        decoder::Decoder once = decoder::Decoder::open_bytes(bytes, 2);
        while (const decoder::Frame* frame = once.next())
            straight.push_back(*frame);
        ASSERT_EQ(straight.size(), static_cast<std::size_t>(2 * c.frames));
        viewer::KeptFrames kept(decoder::Decoder::open_bytes(bytes, 2), 2 * c.frames);
        std::mt19937 random(3);
        std::vector<std::int64_t> order = {0, 1, 2 * c.frames - 1, 5, 4, 3, 2 * c.frames - 2, c.frames};
        for (int i = 0; i < 30; ++i)
            order.push_back(static_cast<std::int64_t>(random() % static_cast<unsigned>(2 * c.frames)));
        for (std::int64_t index : order) {
            const decoder::Frame* frame = kept.at(index);
            ASSERT_NE(frame, nullptr) << index;
            const decoder::Frame& expected = straight[static_cast<std::size_t>(index)];
            EXPECT_EQ(frame->index, index);
            EXPECT_TRUE(frame->pixels == expected.pixels) << index;
            EXPECT_TRUE(frame->colours == expected.colours) << index;
        }
        EXPECT_LE(kept.kept_bytes(), viewer::kept_budget(static_cast<std::size_t>(c.width * c.height)));
        if (c.width > 1000) {
            EXPECT_GT(kept.spacing(), 1);
        }
    }
}

// A damaged file gives its good frames, and none past the damage, however it is reached.
TEST(KeptFrames, StopsAtTheDamageEitherWay)
{
    writer::Bytes bytes = moving_square(9, 7, 10);
    bytes.resize(bytes.size() * 2 / 3);
    viewer::KeptFrames kept(decoder::Decoder::open_bytes(bytes, 1), 10);
    std::int64_t good = 0;
    while (kept.at(good) != nullptr)
        ++good;
    EXPECT_GT(good, 2);
    EXPECT_LT(good, 10);
    EXPECT_LT(kept.decoder().status(), 0);
    EXPECT_NE(kept.at(1), nullptr) << "back before the damage";
    EXPECT_EQ(kept.at(good), nullptr) << "and on to it again";
}

}  // namespace
