// How a batch shares the machine: jobs and frame threads from the cores the process may use and
// the memory available, and the system's texts they are read from.
#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>

#include "tools/fliexport/jobshare.h"

namespace {

using fliexport::JobShare;
using fliexport::Machine;
using fliexport::share_jobs;

// One byte a pixel: 320 x 200 is 64,000 bytes and 640 x 480 is 307,200.
constexpr std::size_t kFli = 64000, kFlc = 640 * 480;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// The memory that `threads` frame threads of `picture` bytes fit in, and no more.
constexpr std::uint64_t kSharedBytesFor(std::uint64_t threads, std::size_t picture)
{
    // For five threads at 640 x 480 this is 5 x 128 x 307,200 = 196,608,000 bytes on top of the
    // shared part. The memory rows ask for exactly this many bytes, so a bound that is off by one
    // shows as one thread fewer.
    return fliexport::kSharedBytes + threads * fliexport::kPicturesPerThread * picture;
}

TEST(JobShare, JobsAndFrameThreadsShareTheCoresAndTheMemory)
{
    struct Case {
        const char* name;
        unsigned jobs;  // -j, 0 for the default
        std::size_t files, picture;
        Machine machine;
        unsigned expect_jobs, expect_frame_threads;
    };
    // Without -j the jobs are the smallest of files, cores and threads that fit in memory, but at
    // least 1. Frame threads are what is left for each job, rounded down: 15 cores over 3 files
    // give 5, over -j 2 give 7. An explicit -j is kept even past the cores or the memory, and the
    // frame threads then fall to 1.
    const Case cases[] = {
        {"one file: its frames on the cores, up to 8", 0, 1, kFli, {15, std::nullopt}, 1, 8},
        {"one file on 4 cores", 0, 1, kFli, {4, 16 * kGiB}, 1, 4},
        {"many files on 4 cores: one each", 0, 64, kFli, {4, 16 * kGiB}, 4, 1},
        {"fewer files than cores: the rest to their frames", 0, 3, kFli, {15, 16 * kGiB}, 3, 5},
        {"-j 2 on 15 cores", 2, 64, kFli, {15, 16 * kGiB}, 2, 7},
        {"-j past the cores: one frame thread each", 16, 64, kFli, {4, 16 * kGiB}, 16, 1},
        {"one core", 0, 64, kFli, {1, 16 * kGiB}, 1, 1},
        // 128 pictures of 307,200 bytes a thread, past the 320 MB the batch holds besides.
        {"memory for 5 threads", 0, 64, kFlc, {15, kSharedBytesFor(5, kFlc)}, 5, 1},
        {"memory for 5 threads, one file", 0, 1, kFlc, {15, kSharedBytesFor(5, kFlc)}, 1, 5},
        {"memory for none: still one", 0, 64, kFlc, {15, 100 << 20}, 1, 1},
        {"-j 4 and memory for 2 threads: one frame thread each", 4, 64, kFlc, {15, kSharedBytesFor(2, kFlc)}, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobShare share = share_jobs(c.jobs, c.files, c.picture, c.machine);
        EXPECT_EQ(share.jobs, c.expect_jobs);
        EXPECT_EQ(share.frame_threads, c.expect_frame_threads);
        // The codes kept from the surveys are shared by the files converted at once.
        EXPECT_EQ(share.kept_bytes, fliexport::kKeptBytes / std::min<std::size_t>(c.expect_jobs, c.files));
    }
}

TEST(JobShare, CoresFollowTheAffinity)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    const unsigned before = fliexport::usable_cores();
    // At most, not equal: the count may be lower than the affinity allows.
    EXPECT_LE(before, static_cast<unsigned>(CPU_COUNT(&all)));
    std::size_t first = 0;
    // CPU 0 may be outside the mask, and pinning to a CPU that isn't allowed would fail. The loop
    // ends because a mask read successfully has at least one CPU set.
    while (!CPU_ISSET(first, &all))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    // EXPECT rather than ASSERT, so that a failure still reaches the call that restores the mask;
    // otherwise later tests in this process would run pinned to one CPU.
    EXPECT_EQ(fliexport::usable_cores(), 1u);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(fliexport::usable_cores(), before);
}

TEST(JobShare, SystemTextsAreRead)
{
    using fliexport::cores_of_quota;
    // The text is a quota and a period, and their quotient is the cores: 400000 / 100000 gives 4.
    // "max" means no limit, so there is no number to give.
    EXPECT_EQ(cores_of_quota("max 100000\n"), std::nullopt);
    EXPECT_EQ(cores_of_quota("400000 100000\n"), 4u);
    EXPECT_EQ(cores_of_quota("150000 100000"), 2u);  // a part of a core counts as one
    EXPECT_EQ(cores_of_quota("5000 100000"), 1u);
    // An empty text or a period of zero gives no limit, not zero cores, and nothing is divided by
    // zero.
    EXPECT_EQ(cores_of_quota(""), std::nullopt);
    EXPECT_EQ(cores_of_quota("100000 0"), std::nullopt);

    using fliexport::memory_available_in;
    // The kB here are units of 1024 bytes, and the lines before MemAvailable must be passed over.
    EXPECT_EQ(memory_available_in("MemTotal:       32000000 kB\nMemFree:  100 kB\nMemAvailable:   20762228 kB\n"),
              std::uint64_t{20762228} * 1024);
    EXPECT_EQ(memory_available_in("MemTotal: 1 kB\n"), std::nullopt);

    using Folders = std::vector<std::string>;
    // The innermost group comes first and the mount itself last, since a limit set on a parent
    // binds its children too.
    EXPECT_EQ(fliexport::cgroup_folders("0::/user.slice/app.scope\n", "/cg"),
              (Folders{"/cg/user.slice/app.scope", "/cg/user.slice", "/cg"}));
    // Only the line starting "0::" counts, and its root path gives the mount once, without a
    // second entry for "/".
    EXPECT_EQ(fliexport::cgroup_folders("4:memory:/x\n0::/\n", "/cg"), (Folders{"/cg"}));
    EXPECT_EQ(fliexport::cgroup_folders("1:cpu:/a\n", "/cg"), Folders{});
}

TEST(JobShare, ThePictureSizeIsTheLargestHeadersAsWritten)
{
    // An array, not a pointer to a literal: mkdtemp writes the folder's real name over the X's.
    char folder[] = "/tmp/jobshare_test.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    auto header = [&](const std::string& name, std::uint16_t type, std::uint16_t width, std::uint16_t height) {
        std::string path = std::string(folder) + "/" + name;
        std::vector<char> bytes(128, 0);
        auto put16 = [&](std::size_t at, std::uint16_t v) {
            // Low byte first, as the format stores it: 640 is 0x0280, written as 80 02.
            bytes[at] = static_cast<char>(v & 0xFF);
            bytes[at + 1] = static_cast<char>(v >> 8);
        };
        put16(4, type);
        put16(8, width);
        put16(10, height);
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    const std::string fli = header("a.fli", 0xAF11, 640, 480);  // FLI pictures are 320 x 200 whatever it says
    const std::string flc = header("b.flc", 0xAF12, 640, 480);
    const std::string short_flc = std::string(folder) + "/c.flc";
    // Three bytes end before the type field at offset 4, so no header can be read from it.
    std::ofstream(short_flc) << "FLC";
    using fliexport::largest_picture;
    EXPECT_EQ(largest_picture({fli}, 1, false), kFli);
    EXPECT_EQ(largest_picture({fli, flc}, 1, false), kFlc);
    // Twice 320 x 200 is 640 x 400; the 4:3 shape stretches the height by 6/5 to 480.
    EXPECT_EQ(largest_picture({fli}, 2, true), std::size_t{640 * 480});  // 4:3 at scale 2
    // Files too short, missing or empty don't fail the call; the result falls back to the FLI
    // size.
    EXPECT_EQ(largest_picture({short_flc, std::string(folder) + "/missing.flc", "/dev/null"}, 1, false), kFli);
    for (const char* name : {"a.fli", "b.flc", "c.flc"})
        std::remove((std::string(folder) + "/" + name).c_str());
    rmdir(folder);
}

}  // namespace
