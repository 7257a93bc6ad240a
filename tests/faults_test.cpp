// Faults of the host under the player: failing and short reads, failing seeks and closes, a file
// that changes size during playback, and a heap that runs out. Each ends with its message (or
// plays on where the failure goes unnoticed), the file closed, the heap back to its start, and
// the picture of the last whole frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <unistd.h>

#include "fli/errval.h"
#include "fli/flionce.h"
#include "fli/fliuntil.h"
#include "fli_fixtures.h"
#include "host/program.h"
#include "host/startup.h"
#include "player/flierr.h"
#include "test_machine.h"

namespace {

using testing_support::TempFile;
using testing_support::TestMachine;
using writer::Bytes;
using writer::Palette;
using writer::Picture;

constexpr int kFrames = 4;

std::vector<Picture> pictures()
{
    std::vector<Picture> all;
    for (int i = 0; i < kFrames; ++i)
        all.push_back(testing_support::square_picture(30 * i, 10 * i, 40, static_cast<std::uint8_t>(5 + i)));
    return all;
}

Bytes animation()
{
    return writer::animation(pictures(), std::vector<Palette>(kFrames, testing_support::ramp_palette()), 1);
}

// Where frame `n` (from 1) starts in the file.
std::size_t frame_start(const Bytes& file, int n)
{
    std::size_t at = 128;
    for (int i = 1; i < n; ++i)
        at += static_cast<std::size_t>(file[at] | (file[at + 1] << 8) | (file[at + 2] << 16));
    return at;
}

struct Outcome {
    std::string output;
    int status;
};

Outcome play(TestMachine& m, const TempFile& file)
{
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    int status = host::run_program(m.pc, {"vumo", file.path()}, vumo::main);
    std::fflush(stdout);
    return {testing::internal::GetCapturedStdout(), status};
}

void expect_clean(TestMachine& m)
{
    EXPECT_EQ(m.pc.dos().open_files(), 0);
    EXPECT_EQ(m.pc.heap().blocks_in_use(), 0u);
}

TEST(Faults, AtTheDosServices)
{
    // Reads, in order: the file header, then a frame header and its data for each frame.
    struct Case {
        const char* name;
        std::function<void(machine::DosFaults&)> inject;
        const char* message;
        int frames_shown;
    } cases[] = {
        // clang-format off
        {"header read fails", [](auto& f) { f.fail_read_call = 1; }, "Not correct type of file\n", 0},
        {"first frame header read fails", [](auto& f) { f.fail_read_call = 2; }, "File too short\n", 0},
        {"third frame's data read fails", [](auto& f) { f.fail_read_call = 7; }, "File too short\n", 2},
        {"second frame's data read is short", [](auto& f) { f.short_read_call = 5; }, "File too short\n", 1},
        {"seeks and tells fail unnoticed", [](auto& f) { f.fail_seek = true; }, "", kFrames},
        {"close fails unnoticed", [](auto& f) { f.fail_close = true; }, "", kFrames},
        // clang-format on
    };
    auto all = pictures();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine m;
        TempFile file(animation());
        c.inject(m.pc.dos().faults());
        Outcome o = play(m, file);
        EXPECT_EQ(o.output, c.message);
        EXPECT_EQ(o.status, c.message[0] == '\0' ? 0 : 1);
        expect_clean(m);
        if (c.frames_shown > 0) {
            EXPECT_EQ(testing_support::video_picture(), all[static_cast<std::size_t>(c.frames_shown - 1)]);
        }
    }
}

TEST(Faults, HeapExhaustedBeforeAFrame)
{
    for (int frame : {1, 3}) {
        SCOPED_TRACE(frame);
        TestMachine m;
        TempFile file(animation());
        m.pc.heap().fail_from(frame);
        Outcome o = play(m, file);
        EXPECT_EQ(o.output, "Out of memory\n");
        expect_clean(m);
        if (frame > 1) {
            EXPECT_EQ(testing_support::video_picture(), pictures()[static_cast<std::size_t>(frame - 2)]);
        }
    }
}

// The callback runs between frames, so it can change the file on disk while playback goes on.
std::function<void(int)> between_frames;
Boolean finished_after_hook(std::int16_t frame, std::int16_t frame_count, std::int16_t loop)
{
    between_frames(frame);
    return fli_until_finished(frame, frame_count, loop);
}

TEST(Faults, FileChangesSizeDuringPlayback)
{
    Bytes bytes = animation();
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
        Errval expected;
        int frames_shown;
    } cases[] = {
        // clang-format off
        {"cut inside frame 3", [&](const std::string& p) { ASSERT_EQ(truncate(p.c_str(), static_cast<off_t>(frame_start(bytes, 3) + 30)), 0); },
         ERR_SHORT_READ, 2},
        {"cut behind frame 2", [&](const std::string& p) { ASSERT_EQ(truncate(p.c_str(), static_cast<off_t>(frame_start(bytes, 3))), 0); },
         ERR_SHORT_READ, 2},
        {"grown at its end", [&](const std::string& p) {
             std::FILE* f = std::fopen(p.c_str(), "ab");
             std::fputs("trailing bytes that are never read", f);
             std::fclose(f);
         },
         ERR_NONE, kFrames},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine m;
        TempFile file(bytes);
        bool changed = false;
        between_frames = [&](int frame) {
            if (frame == 2 && !changed) {
                c.change(file.path());
                changed = true;
            }
        };
        Errval result = fli_until(testing_support::put_name(file.path()), -1, finished_after_hook);
        EXPECT_EQ(std::string(fli_error_message(result)), fli_error_message(c.expected));
        EXPECT_EQ(result, c.expected);
        expect_clean(m);
        EXPECT_EQ(testing_support::video_picture(), pictures()[static_cast<std::size_t>(c.frames_shown - 1)]);
    }
}

}  // namespace
