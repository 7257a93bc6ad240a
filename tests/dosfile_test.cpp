// The program's file calls and the interrupt gateway, on the stand-in PC's DOS.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "pc/clock.h"
#include "pc/dosfile.h"
#include "pc/dosputs.h"
#include "pc/sysint.h"
#include "test_machine.h"

namespace {

using testing_support::TempFile;
using testing_support::TestMachine;

constexpr std::uint8_t kRead = 0x3F;
constexpr std::uint8_t kWrite = 0x40;

// Where the tests keep a file name in PC memory, clear of the buffers below.
constexpr Far kName{0x1300, 0};
constexpr Far kBuffer{0x2000, 0};

// A byte stream with no short period, so that bytes landing 16, 49152 or 65536 bytes off show.
std::vector<std::uint8_t> file_bytes(std::size_t n)
{
    std::vector<std::uint8_t> bytes(n);
    std::uint32_t x = 2463534242u;
    for (std::uint8_t& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
}

std::vector<std::uint8_t> memory_now(TestMachine& m)
{
    auto all = m.pc.memory().all();
    return {all.begin(), all.end()};
}

// The first linear address outside [first, first + count) whose byte differs, or -1.
std::int64_t first_change_outside(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                                  std::uint32_t first = 0, std::uint32_t count = 0)
{
    for (std::uint32_t a = 0; a < before.size(); ++a) {
        if (a >= first && a - first < count)
            continue;
        if (before[a] != after[a])
            return a;
    }
    return -1;
}

// The first index at which memory from `linear` differs from `expected`, or -1.
std::int64_t first_mismatch(const std::vector<std::uint8_t>& memory, std::uint32_t linear,
                            const std::vector<std::uint8_t>& expected, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (memory[linear + i] != expected[i])
            return static_cast<std::int64_t>(i);
    return -1;
}

Dfile open_file(const std::string& path, std::uint16_t mode = 0)
{
    std::vector<std::uint8_t> name(path.begin(), path.end());
    name.push_back(0);
    far_write(kName, name);
    return dos_open(kName, mode);
}

std::vector<std::uint8_t> host_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DosFileTest, OpenGivesAHandleAtPositionZero)
{
    TempFile file(file_bytes(300));
    TestMachine m;
    Dfile f = open_file(file.path());
    ASSERT_NE(f, 0);
    EXPECT_EQ(m.pc.dos().open_files(), 1);
    EXPECT_EQ(dos_tell(f), 0);
    dos_close(f);
    EXPECT_EQ(m.pc.dos().open_files(), 0);
}

TEST(DosFileTest, OnlyTheLowByteOfTheAccessModeGoesToDos)
{
    TempFile file(file_bytes(300));
    TestMachine m;
    Dfile f = open_file(file.path(), 0x0100);
    ASSERT_NE(f, 0);
    EXPECT_EQ(dos_rw(f, kBuffer, 10, DOS_WRITE), 0) << "the file was opened for reading only";
    EXPECT_EQ(dos_rw(f, kBuffer, 10, DOS_READ), 10);
    dos_close(f);
}

struct OpenFailure {
    const char* name;
    std::string path;
};

TEST(DosFileTest, RefusedOpensGiveNoFileAndTouchNothing)
{
    const OpenFailure cases[] = {
        // clang-format off
        {"a file that does not exist", "/tmp/vumo-test-no-such-file.fli"},
        {"a directory", "/tmp"},
        {"an empty name", ""},
        // clang-format on
    };
    for (const OpenFailure& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine m;
        std::vector<std::uint8_t> name(c.path.begin(), c.path.end());
        name.push_back(0);
        far_write(kName, name);
        auto before = memory_now(m);
        EXPECT_EQ(dos_open(kName, 0), 0);
        EXPECT_EQ(m.pc.dos().open_files(), 0);
        EXPECT_EQ(first_change_outside(before, memory_now(m)), -1);
    }
}

struct PieceCase {
    const char* name;
    Far buffer;
    std::int32_t count;
    std::int32_t moved;
    int dos_calls;
};

// Pieces of 49152 bytes go to DOS one after another, the pointer normalised between them, so
// a long read runs on across segment ends and lands in one run of PC memory.
TEST(DosFileTest, ReadsInPiecesAcrossSegments)
{
    constexpr std::size_t kFileSize = 120000;
    const auto bytes = file_bytes(kFileSize);
    TempFile file(bytes);
    const PieceCase cases[] = {
        // clang-format off
        {"nothing asked", kBuffer, 0, 0, 0},
        {"a negative count", kBuffer, -5, 0, 0},
        {"the most negative count", kBuffer, std::numeric_limits<std::int32_t>::min(), 0, 0},
        {"one byte", kBuffer, 1, 1, 1},
        {"one whole piece", kBuffer, 49152, 49152, 1},
        {"one byte more than a piece", kBuffer, 49153, 49153, 2},
        {"three pieces: 49152, 49152, 1696", kBuffer, 100000, 100000, 3},
        {"from a pointer that is not normalised", Far(0x1FF0, 0x0105), 100000, 100000, 3},
        {"a first piece that ends at its segment's end", Far(0x2000, 0x4000), 100000, 100000, 3},
        // clang-format on
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine m;
        Dfile f = open_file(file.path());
        ASSERT_NE(f, 0);
        auto before = memory_now(m);
        EXPECT_EQ(dos_rw(f, c.buffer, c.count, DOS_READ), c.moved);
        EXPECT_EQ(m.pc.dos().calls(kRead), c.dos_calls);
        EXPECT_EQ(dos_tell(f), c.moved);
        auto after = memory_now(m);
        auto moved = static_cast<std::uint32_t>(c.moved);
        EXPECT_EQ(first_mismatch(after, c.buffer.linear(), bytes, moved), -1);
        EXPECT_EQ(first_change_outside(before, after, c.buffer.linear(), moved), -1);
        dos_close(f);
    }
}

TEST(DosFileTest, WritesInPiecesAcrossSegments)
{
    const auto bytes = file_bytes(100000);
    TempFile file;
    TestMachine m;
    // A far write stays inside its segment, so the bytes go in one segment at a time.
    for (std::size_t done = 0; done < bytes.size(); done += 0x10000) {
        std::size_t run = std::min<std::size_t>(0x10000, bytes.size() - done);
        far_write(Far(static_cast<std::uint16_t>(kBuffer.seg() + done / 16), 0), std::span(bytes.data() + done, run));
    }
    Dfile f = open_file(file.path(), 1);
    ASSERT_NE(f, 0);
    auto before = memory_now(m);
    EXPECT_EQ(dos_rw(f, kBuffer, 100000, DOS_WRITE), 100000);
    EXPECT_EQ(m.pc.dos().calls(kWrite), 3);
    EXPECT_EQ(first_change_outside(before, memory_now(m)), -1);
    dos_close(f);
    EXPECT_EQ(host_file(file.path()), bytes);
}

struct FaultCase {
    const char* name;
    int fail_read_call;
    int short_read_call;
    std::int32_t moved;
    int dos_calls;
};

// The count that comes back is the total of the pieces before the failing one, or up to the
// short one; reading stops there.
TEST(DosFileTest, AFailedOrShortPieceEndsTheRead)
{
    const auto bytes = file_bytes(120000);
    TempFile file(bytes);
    const FaultCase cases[] = {
        // clang-format off
        {"the first piece fails", 1, 0, 0, 1},
        {"the second piece fails", 2, 0, 49152, 2},
        {"the third piece fails", 3, 0, 98304, 3},
        {"the first piece is short", 0, 1, 24576, 1},
        {"the last piece is short", 0, 3, 98304 + 848, 3},
        // clang-format on
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine m;
        m.pc.dos().faults().fail_read_call = c.fail_read_call;
        m.pc.dos().faults().short_read_call = c.short_read_call;
        Dfile f = open_file(file.path());
        ASSERT_NE(f, 0);
        auto before = memory_now(m);
        EXPECT_EQ(dos_rw(f, kBuffer, 100000, DOS_READ), c.moved);
        EXPECT_EQ(m.pc.dos().calls(kRead), c.dos_calls);
        EXPECT_EQ(dos_tell(f), c.moved);
        auto after = memory_now(m);
        auto moved = static_cast<std::uint32_t>(c.moved);
        EXPECT_EQ(first_mismatch(after, kBuffer.linear(), bytes, moved), -1);
        EXPECT_EQ(first_change_outside(before, after, kBuffer.linear(), moved), -1);
        dos_close(f);
    }
}

struct EndCase {
    const char* name;
    std::int32_t start;
    std::int32_t count;
    std::int32_t moved;
    int dos_calls;
};

TEST(DosFileTest, ReadsStopAtTheEndOfTheFile)
{
    constexpr std::int32_t kFileSize = 50000;
    const auto bytes = file_bytes(kFileSize);
    TempFile file(bytes);
    const EndCase cases[] = {
        // clang-format off
        {"runs into the end in the first piece", 49900, 200, 100, 1},
        {"runs into the end in the second piece", 0, 100000, kFileSize, 2},
        {"ends exactly at the end", 0, kFileSize, kFileSize, 2},
        {"starts at the end", kFileSize, 10, 0, 1},
        {"starts past the end", kFileSize + 10000, 10, 0, 1},
        // clang-format on
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine m;
        Dfile f = open_file(file.path());
        ASSERT_NE(f, 0);
        ASSERT_EQ(dos_seek(f, c.start, DOS_SEEK_START), c.start);
        auto before = memory_now(m);
        EXPECT_EQ(dos_rw(f, kBuffer, c.count, DOS_READ), c.moved);
        EXPECT_EQ(m.pc.dos().calls(kRead), c.dos_calls);
        EXPECT_EQ(dos_tell(f), c.start + c.moved);
        auto after = memory_now(m);
        auto moved = static_cast<std::uint32_t>(c.moved);
        std::vector<std::uint8_t> tail(bytes.begin() + std::min(c.start, kFileSize), bytes.end());
        EXPECT_EQ(first_mismatch(after, kBuffer.linear(), tail, moved), -1);
        EXPECT_EQ(first_change_outside(before, after, kBuffer.linear(), moved), -1);
        dos_close(f);
    }
}

// DOS refuses a transfer whose buffer would run past the end of its segment; the position and
// memory stay as they were. One that ends exactly at the segment's end is allowed.
TEST(DosFileTest, ATransferMayNotCrossItsSegmentsEnd)
{
    const auto bytes = file_bytes(70000);
    TempFile file(bytes);
    TestMachine m;
    Dfile f = open_file(file.path());
    ASSERT_NE(f, 0);
    auto before = memory_now(m);

    EXPECT_EQ(dos_rw(f, Far(0x2000, 0x8000), 49152, DOS_READ), 0);
    Regs r{};
    r.ax = 0x3F00;
    r.bx = static_cast<std::uint16_t>(f);
    r.cx = 0x8001;
    r.dx = 0x8000;
    r.ds = 0x2000;
    EXPECT_NE(i86_sysint(0x21, &r, &r) & CARRY_FLAG, 0);
    EXPECT_EQ(dos_tell(f), 0);
    EXPECT_EQ(first_change_outside(before, memory_now(m)), -1);
    EXPECT_EQ(dos_rw(f, Far(0x2000, 0x8000), 49152, DOS_WRITE), 0);

    r = Regs{};
    r.ax = 0x3F00;
    r.bx = static_cast<std::uint16_t>(f);
    r.cx = 0x8000;
    r.dx = 0x8000;
    r.ds = 0x2000;
    EXPECT_EQ(i86_sysint(0x21, &r, &r) & CARRY_FLAG, 0);
    EXPECT_EQ(r.ax, 0x8000);
    auto after = memory_now(m);
    EXPECT_EQ(first_mismatch(after, Far(0x2000, 0x8000).linear(), bytes, 0x8000), -1);
    EXPECT_EQ(first_change_outside(before, after, Far(0x2000, 0x8000).linear(), 0x8000), -1);
    dos_close(f);
}

struct SeekCase {
    const char* name;
    std::int32_t start;
    std::int32_t offset;
    std::uint16_t method;
    std::int32_t position;
};

TEST(DosFileTest, SeeksAnswerThePositionFromTheStart)
{
    TempFile file(file_bytes(50000));
    const SeekCase cases[] = {
        // clang-format off
        {"from the start", 0, 1234, DOS_SEEK_START, 1234},
        {"beyond 64K, through the high word", 0, 70000, DOS_SEEK_START, 70000},
        {"forward from the current position", 1234, 100, DOS_SEEK_CURRENT, 1334},
        {"back from the current position", 1234, -34, DOS_SEEK_CURRENT, 1200},
        {"staying put, as the position is told", 40000, 0, DOS_SEEK_CURRENT, 40000},
        {"to the end", 0, 0, DOS_SEEK_END, 50000},
        {"back from the end", 0, -10, DOS_SEEK_END, 49990},
        {"only the low byte of the method goes to DOS", 0, 7, 0x0100, 7},
        {"before the start", 0, -1, DOS_SEEK_START, -1},
        {"back past the start", 1234, -1235, DOS_SEEK_CURRENT, -1},
        {"an unknown method", 0, 0, 3, -1},
        // clang-format on
    };
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine m;
        Dfile f = open_file(file.path());
        ASSERT_NE(f, 0);
        ASSERT_EQ(dos_seek(f, c.start, DOS_SEEK_START), c.start);
        auto before = memory_now(m);
        EXPECT_EQ(dos_seek(f, c.offset, c.method), c.position);
        EXPECT_EQ(dos_tell(f), c.position < 0 ? c.start : c.position);
        EXPECT_EQ(first_change_outside(before, memory_now(m)), -1);
        dos_close(f);
    }
}

std::vector<std::uint8_t> buffer_bytes(std::int32_t count)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    far_read(kBuffer, bytes);
    return bytes;
}

// Reads, seeks and writes mixed on one handle of a file longer than the blocks that the machine
// reads ahead: every read gives the file's bytes from the position DOS reports, including those
// just written, and a file changed while the program waits is read as it is now.
TEST(DosFileTest, ReadsSeeTheFileAsItIsAtTheirPosition)
{
    std::vector<std::uint8_t> model = file_bytes(200000);
    TempFile file(model);
    TestMachine m;
    Dfile f = open_file(file.path(), 2);
    ASSERT_NE(f, 0);
    std::int64_t position = 0;
    auto read = [&](std::int32_t count) {
        auto expected = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(model.size()) - position, 0, count));
        ASSERT_EQ(dos_rw(f, kBuffer, count, DOS_READ), expected);
        auto from = model.begin() + position;
        EXPECT_TRUE(std::equal(from, from + expected, buffer_bytes(expected).begin())) << "at " << position;
        position += expected;
        EXPECT_EQ(dos_tell(f), position);
    };
    auto seek = [&](std::int32_t offset, std::uint16_t method, std::int64_t to) {
        ASSERT_EQ(dos_seek(f, offset, method), to);
        position = to;
    };
    read(16);
    read(40000);
    read(30000);  // on past the first block's end
    seek(-60000, DOS_SEEK_CURRENT, 10016);
    read(100);
    std::vector<std::uint8_t> written(50, 0xA5);
    far_write(kBuffer, written);
    ASSERT_EQ(dos_rw(f, kBuffer, 50, DOS_WRITE), 50);
    std::copy(written.begin(), written.end(), model.begin() + position);
    position += 50;
    seek(10100, DOS_SEEK_START, 10100);
    read(100);  // what was written, amid what was read ahead before
    seek(-10, DOS_SEEK_END, 199990);
    read(20);
    read(5);
    seek(29000, DOS_SEEK_START, 29000);
    read(100);
    // Cut while the program waits for its next frame, as another program might.
    ASSERT_EQ(truncate(file.path().c_str(), 30000), 0);
    model.resize(30000);
    zo_getclock();
    seek(29990, DOS_SEEK_START, 29990);
    read(100);
    dos_close(f);
    EXPECT_EQ(host_file(file.path()), model);
}

// What this thread has read from the host so far, as the kernel counts it: bytes, and read calls.
// Reading the count is itself a read of a few hundred bytes, which the next count includes.
struct HostReads {
    std::int64_t bytes = 0;
    std::int64_t calls = 0;
};

HostReads host_reads()
{
    std::ifstream io("/proc/thread-self/io");
    HostReads reads;
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            reads.bytes = value;
        else if (key == "syscr:")
            reads.calls = value;
    }
    return reads;
}

// A player waits between frames, and what it read ahead would be dropped there: each frame's
// header and data are taken from the host as asked, and nothing more. A program that reads on
// without waiting soon reads in blocks of 64 KiB.
TEST(DosFileTest, TheHostIsAskedForWhatThePlayerReadsAndReadAheadForAReaderThatDoesNotWait)
{
    if (host_reads().calls == 0)
        GTEST_SKIP() << "no /proc/thread-self/io here";
    constexpr std::int64_t kCountingItself = 1024;  // what reading the count reads, with room
    const auto bytes = file_bytes(400000);
    TempFile file(bytes);
    TestMachine m;
    Dfile f = open_file(file.path());
    ASSERT_NE(f, 0);
    ASSERT_EQ(dos_rw(f, kBuffer, 128, DOS_READ), 128);  // the file's header
    std::int64_t position = 128;
    for (std::int32_t data : {1000, 40000, 16, 65000 - 16}) {
        SCOPED_TRACE(data);
        zo_getclock();  // the wait before the next frame
        HostReads before = host_reads();
        ASSERT_EQ(dos_rw(f, kBuffer, 16, DOS_READ), 16);
        ASSERT_EQ(dos_rw(f, kBuffer, data, DOS_READ), data);
        HostReads after = host_reads();
        EXPECT_GE(after.bytes - before.bytes, 16 + data);
        EXPECT_LE(after.bytes - before.bytes, 16 + data + kCountingItself);
        position += 16 + data;
        EXPECT_TRUE(std::equal(bytes.begin() + position - data, bytes.begin() + position, buffer_bytes(data).begin()));
    }
    zo_getclock();
    HostReads before = host_reads();
    std::int64_t reads = 0;
    while (dos_rw(f, kBuffer, 16, DOS_READ) == 16 && dos_rw(f, kBuffer, 1000, DOS_READ) > 0)
        reads += 2;
    HostReads after = host_reads();
    const auto rest = static_cast<std::int64_t>(bytes.size()) - position;
    EXPECT_LE(after.bytes - before.bytes, rest + kCountingItself);
    EXPECT_LE(after.calls - before.calls, rest / 0x10000 + 12) << "for " << reads << " reads";
    dos_close(f);
}

TEST(DosFileTest, ARefusedSeekGivesMinusOne)
{
    TempFile file(file_bytes(300));
    TestMachine m;
    Dfile f = open_file(file.path());
    ASSERT_NE(f, 0);
    m.pc.dos().faults().fail_seek = true;
    EXPECT_EQ(dos_seek(f, 10, DOS_SEEK_START), -1);
    EXPECT_EQ(dos_tell(f), -1);
    dos_close(f);
}

TEST(DosFileTest, CallsOnAClosedHandleFail)
{
    TempFile file(file_bytes(300));
    TestMachine m;
    Dfile f = open_file(file.path());
    ASSERT_NE(f, 0);
    dos_close(f);
    auto before = memory_now(m);
    EXPECT_EQ(dos_rw(f, kBuffer, 10, DOS_READ), 0);
    EXPECT_EQ(dos_tell(f), -1);
    dos_close(f);
    EXPECT_EQ(first_change_outside(before, memory_now(m)), -1);
}

// What `write` puts on the host's descriptor `fd` while it runs, from a file put in its place.
template <class Write>
std::string written_on(int fd, Write write)
{
    TempFile capture;
    int saved = dup(fd);
    int to = ::open(capture.path().c_str(), O_WRONLY | O_TRUNC);
    EXPECT_GE(saved, 0);
    EXPECT_GE(to, 0);
    std::fflush(nullptr);
    dup2(to, fd);
    close(to);
    write();
    dup2(saved, fd);
    close(saved);
    auto bytes = host_file(capture.path());
    return {bytes.begin(), bytes.end()};
}

// Standard output and standard error are open from the start, as under DOS, and are the host's;
// the program's lines go to standard output whole, however long.
TEST(DosFileTest, StandardOutputAndErrorAreTheHosts)
{
    TestMachine m;
    const std::string text = "Not a vga/mcga display";
    far_write(kBuffer, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    for (Dfile handle : {Dfile{1}, Dfile{2}}) {
        SCOPED_TRACE(handle);
        std::int32_t moved = 0;
        EXPECT_EQ(written_on(handle, [&] { moved = dos_rw(handle, kBuffer, 4, DOS_WRITE); }), "Not ");
        EXPECT_EQ(moved, 4);
    }
    EXPECT_EQ(dos_rw(0, kBuffer, 4, DOS_WRITE), 0) << "standard input is not offered";
    EXPECT_EQ(dos_rw(3, kBuffer, 4, DOS_WRITE), 0) << "nor the auxiliary port";

    const std::string long_line(600, 'x');
    EXPECT_EQ(written_on(1, [&] { dos_puts(text.c_str()); }), text + "\n");
    EXPECT_EQ(written_on(1, [&] { dos_puts(long_line.c_str()); }), long_line + "\n");
    EXPECT_EQ(written_on(1, [&] { dos_puts(""); }), "\n");
}

TEST(SysintTest, TheSameBlockReceivesWhatTheInterruptReturned)
{
    TestMachine m;
    Regs r{0x0F00, 0x1234, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666};
    std::uint16_t flags = i86_sysint(0x10, &r, &r);
    EXPECT_NE(flags & 0x0200, 0) << "interrupts are enabled on return";
    EXPECT_EQ(flags & CARRY_FLAG, 0);
    EXPECT_EQ(r.ax, 0x2813) << "40 columns, mode 13h";
    EXPECT_EQ(r.bx, 0x0034) << "display page 0 in BH";
    EXPECT_EQ(r.cx, 0x1111);
    EXPECT_EQ(r.dx, 0x2222);
    EXPECT_EQ(r.si, 0x3333);
    EXPECT_EQ(r.di, 0x4444);
    EXPECT_EQ(r.ds, 0x5555);
    EXPECT_EQ(r.es, 0x6666);
}

TEST(SysintTest, SeparateBlocksLeaveTheInputAsItWas)
{
    TestMachine m;
    const Regs in{0x0000, 0x1234, 0xFFFF, 0xFFFF, 0x3333, 0x4444, 0x5555, 0x6666};
    Regs out{};
    // Only the low byte of the interrupt number counts: 11Ah raises 1Ah, the time of day.
    std::uint16_t flags = i86_sysint(0x11A, &in, &out);
    EXPECT_NE(flags & 0x0200, 0);
    EXPECT_EQ(flags & CARRY_FLAG, 0);
    EXPECT_EQ(in.cx, 0xFFFF);
    EXPECT_EQ(in.dx, 0xFFFF);
    auto ticks = static_cast<std::uint32_t>(machine::cycles_at(testing_support::kMorning) / 65'536);
    EXPECT_EQ(out.cx, ticks >> 16);
    EXPECT_EQ(out.dx, ticks & 0xFFFF);
    EXPECT_EQ(out.bx, 0x1234);
    EXPECT_EQ(out.si, 0x3333);
    EXPECT_EQ(out.es, 0x6666);
}

struct UnknownCase {
    const char* name;
    std::uint16_t intno;
    std::uint16_t ax;
};

TEST(SysintTest, AnUnknownServiceSetsCarryAndChangesNothingElse)
{
    const UnknownCase cases[] = {
        // clang-format off
        {"an interrupt with no service", 0x33, 0x0000},
        {"a video function other than the mode query", 0x10, 0x0013},
        {"a time function other than reading the count", 0x1A, 0x0100},
        {"a DOS function that is not offered", 0x21, 0x3000},
        // clang-format on
    };
    for (const UnknownCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine m;
        const Regs in{c.ax, 0x1234, 0x2345, 0x3456, 0x4567, 0x5678, 0x6789, 0x789A};
        Regs r = in;
        auto before = memory_now(m);
        std::uint16_t flags = i86_sysint(c.intno, &r, &r);
        EXPECT_NE(flags & CARRY_FLAG, 0);
        EXPECT_NE(flags & 0x0200, 0);
        EXPECT_EQ(r.ax, in.ax);
        EXPECT_EQ(r.bx, in.bx);
        EXPECT_EQ(r.cx, in.cx);
        EXPECT_EQ(r.dx, in.dx);
        EXPECT_EQ(r.si, in.si);
        EXPECT_EQ(r.di, in.di);
        EXPECT_EQ(r.ds, in.ds);
        EXPECT_EQ(r.es, in.es);
        EXPECT_EQ(first_change_outside(before, memory_now(m)), -1);
    }
}

}  // namespace
