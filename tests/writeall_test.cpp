// Writing a whole run of bytes to a descriptor: every byte arrives through a pipe that is full
// most of the time, a full pipe that nobody reads gives up after the wait it was given, a stop
// ends the wait, and the errors that stop a write are the system's own.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "hostio/writeall.h"

namespace {

struct Pipe {
    int read_end = -1, write_end = -1;
    Pipe()
    {
        int ends[2];
        EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
        read_end = ends[0];
        write_end = ends[1];
    }
    ~Pipe()
    {
        close_read();
        if (write_end >= 0)
            close(write_end);
    }
    void close_read()
    {
        if (read_end >= 0)
            close(read_end);
        read_end = -1;
    }
    void make_writes_non_blocking() { fcntl(write_end, F_SETFL, fcntl(write_end, F_GETFL) | O_NONBLOCK); }
    // Writes until the pipe takes no more, so that the next write must wait for room.
    void fill()
    {
        make_writes_non_blocking();
        char block[4096] = {};
        while (write(write_end, block, sizeof block) > 0) {
        }
    }
};

std::string pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

TEST(WriteAllTest, EveryByteArrivesInOrderThroughANonBlockingPipe)
{
    Pipe pipe;
    pipe.make_writes_non_blocking();
    const std::string bytes = pattern(1 << 20);  // many times what the pipe holds
    std::string received;
    std::thread reader([&] {
        char chunk[1000];
        ssize_t n;
        while ((n = read(pipe.read_end, chunk, sizeof chunk)) > 0)
            received.append(chunk, static_cast<std::size_t>(n));
    });
    int error = hostio::write_all(pipe.write_end, bytes);
    close(pipe.write_end);
    pipe.write_end = -1;
    reader.join();
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(received == bytes) << received.size() << " of " << bytes.size() << " bytes";
}

TEST(WriteAllTest, AFullPipeThatNobodyReadsGivesUpAfterTheWait)
{
    Pipe pipe;
    pipe.fill();
    EXPECT_EQ(hostio::write_all(pipe.write_end, std::string_view("x"), 50), EAGAIN);
}

TEST(WriteAllTest, AStopEndsTheWaitForRoom)
{
    Pipe pipe;
    pipe.fill();
    std::atomic<bool> stop{false};
    std::thread stopper([&] { stop = true; });
    // However long the stopper takes to start, the write ends once it has.
    EXPECT_EQ(hostio::write_all(pipe.write_end, "x", hostio::kWaitForever, &stop), ECANCELED);
    stopper.join();
    std::atomic<bool> stopped{true};
    EXPECT_EQ(hostio::write_all(pipe.write_end, "x", hostio::kWaitForever, &stopped), ECANCELED);
}

TEST(WriteAllTest, TheErrorThatStopsAWriteIsTheSystems)
{
    std::signal(SIGPIPE, SIG_IGN);
    Pipe closed;
    closed.close_read();
    EXPECT_EQ(hostio::write_all(closed.write_end, "x"), EPIPE);

    int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    EXPECT_EQ(hostio::write_all(full, "x"), ENOSPC);
    close(full);

    EXPECT_EQ(hostio::write_all(-1, "x"), EBADF);
    EXPECT_EQ(hostio::write_all(-1, ""), 0) << "nothing to write is no write";
}

TEST(WriteAllTest, AtAnOffsetWritesOverWhatIsThereAndLeavesThePosition)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    int fd = fileno(file);
    ASSERT_EQ(write(fd, "abcdefgh", 8), 8);
    const std::vector<std::uint8_t> over = {'X', 'Y', 'Z'};
    EXPECT_EQ(hostio::write_all_at(fd, over.data(), over.size(), 2), 0);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 8);
    char back[9] = {};
    ASSERT_EQ(pread(fd, back, 8, 0), 8);
    EXPECT_STREQ(back, "abXYZfgh");
    std::fclose(file);

    Pipe pipe;
    EXPECT_EQ(hostio::write_all_at(pipe.write_end, over.data(), over.size(), 0), ESPIPE);
}

}  // namespace
