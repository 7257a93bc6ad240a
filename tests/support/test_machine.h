// A fresh stand-in PC for one test: simulated time, a headless monitor, installed as the machine
// that the processor primitives reach.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include <unistd.h>

#include "machine/headless.h"
#include "machine/machine.h"
#include "machine/timebase.h"

namespace testing_support {

// 10:00 in the morning, far from midnight unless a test moves it.
inline constexpr std::int64_t kMorning = 10LL * 3600 * 1'000'000'000;

struct TestMachine {
    explicit TestMachine(bool mode13h = true, std::int64_t start = kMorning)
        : time(start), monitor(mode13h), pc(time, monitor), installed(pc)
    {
    }

    machine::SimulatedTimeBase time;
    machine::HeadlessMonitor monitor;
    machine::Machine pc;
    machine::Installed installed;
};

// A file on disk with the given bytes, removed when the object goes.
class TempFile {
public:
    explicit TempFile(std::span<const std::uint8_t> bytes = {}, const std::string& suffix = ".fli")
    {
        std::string pattern = "/tmp/vumo-test-XXXXXX" + suffix;
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
        path_ = name.data();
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
    ~TempFile() { std::remove(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace testing_support
