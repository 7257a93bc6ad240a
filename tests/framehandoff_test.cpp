// The hand-off between the program's thread and the display's: the newest frame wins, every
// frame the display takes is one the program published whole, and the program is told only
// when the display needs waking.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

#include <gtest/gtest.h>

#include "display/framehandoff.h"

namespace {

using display::FrameHandoff;
using machine::Snapshot;

// A frame whose every byte says which frame it is, so a torn copy shows as a mix: the number
// whole in the first two colour bytes, its low byte everywhere else.
Snapshot frame_numbered(int n)
{
    Snapshot s;
    s.pixels.fill(static_cast<std::uint8_t>(n));
    s.dac.fill(static_cast<std::uint8_t>(n));
    s.dac[1] = static_cast<std::uint8_t>(n >> 8);
    return s;
}

int number_of(const Snapshot& s) { return s.dac[0] | s.dac[1] << 8; }

bool is_whole(const Snapshot& s)
{
    auto low = static_cast<std::uint8_t>(number_of(s));
    for (std::uint8_t p : s.pixels)
        if (p != low)
            return false;
    for (std::size_t i = 2; i < s.dac.size(); ++i)
        if (s.dac[i] != low)
            return false;
    return s.dac[0] == low;
}

TEST(FrameHandoff, NothingToTakeBeforeTheFirstFrameOrTwice)
{
    FrameHandoff handoff;
    EXPECT_EQ(handoff.take(), nullptr);
    EXPECT_TRUE(handoff.publish(frame_numbered(1)));
    const Snapshot* taken = handoff.take();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->pixels[0], 1);
    EXPECT_EQ(handoff.take(), nullptr);
}

TEST(FrameHandoff, TheNewestFrameWinsAndOnlyTheFirstUntakenOneWakes)
{
    FrameHandoff handoff;
    EXPECT_TRUE(handoff.publish(frame_numbered(1)));
    EXPECT_FALSE(handoff.publish(frame_numbered(2)));  // the display has been told already
    EXPECT_FALSE(handoff.publish(frame_numbered(3)));
    const Snapshot* taken = handoff.take();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->pixels[0], 3);
    EXPECT_TRUE(is_whole(*taken));
    EXPECT_TRUE(handoff.publish(frame_numbered(4)));  // taken since: it needs telling again
}

TEST(FrameHandoff, WhatTheDisplayHoldsStaysUnchangedWhileTheProgramGoesOn)
{
    FrameHandoff handoff;
    handoff.publish(frame_numbered(1));
    const Snapshot* taken = handoff.take();
    for (std::uint8_t n = 2; n < 10; ++n)
        handoff.publish(frame_numbered(n));
    EXPECT_EQ(taken->pixels[0], 1);
    EXPECT_TRUE(is_whole(*taken));
}

// Two threads at full speed: every frame taken is whole, frames come in the order published,
// and the last one published is the last one taken.
TEST(FrameHandoff, TwoThreadsSeeOnlyWholeFramesInOrder)
{
    constexpr int kFrames = 2000;
    FrameHandoff handoff;
    std::atomic<bool> done = false;
    std::thread program([&] {
        for (int n = 1; n <= kFrames; ++n)
            handoff.publish(frame_numbered(n));
        done = true;
    });
    int previous = 0;  // the last frame the display took
    int torn = 0, backwards = 0;
    auto look = [&](const Snapshot* s) {
        if (s == nullptr)
            return;
        if (!is_whole(*s))
            ++torn;
        if (number_of(*s) <= previous)
            ++backwards;
        previous = number_of(*s);
    };
    while (!done)
        look(handoff.take());
    program.join();
    look(handoff.take());
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(backwards, 0);
    EXPECT_EQ(previous, kFrames);
}

}  // namespace
