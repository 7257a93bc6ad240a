// Plays a FLI file as vumo does, on the host's clock, in the window or headless, and reports when
// the host saw each frame against the file's pace, what the waiting cost (the program thread's
// wake-ups, the process's CPU time against the wall time of the playback), the time from the start
// to the first frame in the window, and the time from each frame's snapshot to the end of its
// presentation.
//
//   release_lateness [--load] [--headless] FILE SPEED [LAUNCHED]
//
// --load keeps as many busy threads running as the host has cores, for the whole playback, so
// that the program's wake-ups wait for a core as on a loaded host. --headless shows the frames to
// no one (a monitor that keeps nothing), so that only the program and the machine cost anything.
// LAUNCHED is the wall-clock time at which the process was started, in nanoseconds since the
// epoch (date +%s%N), so that the time to the first frame counts loading and start-up too;
// without it the count starts at main.
//
// Each frame's release is the reading of the time-of-day service that the playback loop takes
// just before its stop callback first sees the next frame; right after it the loop reads the
// frame's 16-byte header from the file, and that read is the first thing the host sees of the
// frame. Its target is the previous release plus SPEED x 65 clock units.
//   lateness  the host's time at the header read, less the start of the target's clock unit
//   drift     the host's time at each header read, less the first one's plus the file's pace
//             (SPEED x 65 units a frame) since: what a viewer sees of the schedule
// A frame whose first reading already released it came to its wait after the target (the frame
// before took longer than the delay, as at speed 1, where every frame also waits for a retrace
// 14.3 ms apart): its lateness is the program's, and it is counted apart from the releases that
// waited.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "display/window/sdlmonitor.h"
#include "fli/fliuntil.h"
#include "format/units.h"
#include "host/program.h"
#include "host/startup.h"
#include "machine/headless.h"
#include "machine/machine.h"
#include "machine/timebase.h"
#include "pc/getvmode.h"
#include "pc/vgavars.h"

namespace {

constexpr std::int64_t kCyclesPerClockUnit = format::kTimerCyclesPerClockUnit;
constexpr std::int64_t kClockUnitsPerSpeedUnit = format::kClockUnitsPerSpeedUnit;
constexpr std::uint16_t kFrameHeaderSize = 16;

struct Release {
    std::int64_t when = 0;         // the machine's time of the releasing reading
    std::int64_t header_read = 0;  // the host's time at the frame's header read after it
    bool waited = false;           // the reading before it did not release the frame yet
};

// Filled on the program's thread, read on the main thread after it has been joined.
struct Record {
    std::int16_t speed = 1;
    std::int64_t last_reading = 0;
    std::int64_t header_read = 0;  // the host's time at a frame-header read since that reading
    std::int16_t frame_asked = -1;
    int readings = 0;                // of the frame being waited for
    std::vector<Release> releases;   // the first is the reading after the first frame
    double cpu_seconds = 0;          // the whole process's
    double program_cpu_seconds = 0;  // the program thread's alone
    double wall_seconds = 0;
    long wakes = 0;  // the program thread's voluntary context switches: its sleeps
};

Record record;
machine::HostTimeBase* host_time = nullptr;

std::int64_t clock_unit(std::int64_t nanos)
{
    return (machine::cycles_at(nanos) + kCyclesPerClockUnit - 1) / kCyclesPerClockUnit;
}

std::int64_t unit_start(std::int64_t unit) { return machine::nanos_at_cycle((unit - 1) * kCyclesPerClockUnit + 1); }

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

rusage usage_of(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage;
}

double cpu_seconds(int who)
{
    rusage usage = usage_of(who);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Plays each frame once, as vumo's own callback does, and notes each release.
Boolean until_finished(std::int16_t frame, std::int16_t frame_count, std::int16_t)
{
    if (frame != record.frame_asked) {
        if (record.frame_asked >= 0)
            record.releases.push_back({record.last_reading, record.header_read, record.readings > 1});
        record.frame_asked = frame;
        record.readings = 0;
    }
    ++record.readings;
    return frame < frame_count ? 1 : 0;
}

void note_interrupt(std::uint8_t number, const Registers& regs)
{
    bool header_read = number == 0x21 && regs.ah() == 0x3F && regs.cx == kFrameHeaderSize;
    if (header_read && record.header_read == 0)
        record.header_read = host_time->now();
}

int program(int argc, const Far argv[])
{
    zo_init_colors();
    if (argc != 2 || dos_get_vmode() != 0x13)
        return 1;
    double cpu = cpu_seconds(RUSAGE_SELF);
    double program_cpu = cpu_seconds(RUSAGE_THREAD);
    long wakes = usage_of(RUSAGE_THREAD).ru_nvcsw;
    auto wall = std::chrono::steady_clock::now();
    Errval result = fli_until(argv[1], record.speed, until_finished);
    record.cpu_seconds = cpu_seconds(RUSAGE_SELF) - cpu;
    record.program_cpu_seconds = cpu_seconds(RUSAGE_THREAD) - program_cpu;
    record.wakes = usage_of(RUSAGE_THREAD).ru_nvcsw - wakes;
    record.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    return result < 0 ? 1 : 0;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

void print_spread(const char* which, const char* unit, const std::vector<double>& values)
{
    if (values.empty()) {
        std::printf("%-8s none\n", which);
        return;
    }
    std::printf("%-8s %4zu frames, %s: p50 %.3f  p99 %.3f  max %.3f\n", which, values.size(), unit,
                percentile(values, 0.5), percentile(values, 0.99), *std::max_element(values.begin(), values.end()));
}

void report_releases()
{
    std::int64_t delay = record.speed * kClockUnitsPerSpeedUnit;
    double unit = static_cast<double>(unit_start(2) - unit_start(1));
    std::vector<double> all, waited, drift;
    const Release* first = nullptr;
    int counted = 0;
    for (std::size_t i = 1; i < record.releases.size(); ++i) {
        const Release& r = record.releases[i];
        if (r.header_read == 0)
            continue;  // playback ended before the frame was read
        std::int64_t target = clock_unit(record.releases[i - 1].when) + delay;
        double late = static_cast<double>(r.header_read - unit_start(target)) / unit;
        all.push_back(late);
        if (r.waited)
            waited.push_back(late);
        if (first == nullptr)
            first = &r;
        double pace = static_cast<double>(counted++) * static_cast<double>(delay) * unit;
        drift.push_back((static_cast<double>(r.header_read - first->header_read) - pace) * 1e-6);
    }
    print_spread("all", "lateness in clock units", all);
    print_spread("waited", "lateness in clock units", waited);
    if (!drift.empty()) {
        auto [low, high] = std::minmax_element(drift.begin(), drift.end());
        std::printf(
            "drift of the header reads against the file's pace, ms: at the last frame %+.3f  min %+.3f  max %+.3f\n",
            drift.back(), *low, *high);
    }
}

std::int64_t wall_clock_nanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// As many threads as the host has cores, each spinning until told to stop.
class Load {
public:
    explicit Load(bool on)
    {
        unsigned n = on ? std::max(1u, std::thread::hardware_concurrency()) : 0;
        for (unsigned i = 0; i < n; ++i)
            threads_.emplace_back([this] {
                volatile std::uint64_t spin = 0;
                while (!stop_.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }
    ~Load()
    {
        stop_ = true;
        for (auto& t : threads_)
            t.join();
    }
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;
    std::size_t threads() const { return threads_.size(); }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

}  // namespace

int main(int argc, char** argv)
{
    auto entered = std::chrono::steady_clock::now();
    bool load = false, headless = false;
    int first = 1;
    for (; first < argc && argv[first][0] == '-' && argv[first][1] == '-'; ++first) {
        if (std::strcmp(argv[first], "--load") == 0)
            load = true;
        else if (std::strcmp(argv[first], "--headless") == 0)
            headless = true;
        else
            break;
    }
    int rest = argc - first;
    if (rest != 2 && rest != 3) {
        std::fputs("usage: release_lateness [--load] [--headless] FILE SPEED [LAUNCHED]\n", stderr);
        return 2;
    }
    std::int64_t since_launch = rest == 3 ? wall_clock_nanos() - std::atoll(argv[first + 2]) : 0;
    record.speed = static_cast<std::int16_t>(std::atoi(argv[first + 1]));
    std::string file = argv[first];
    machine::HostTimeBase time;
    host_time = &time;
    display::SdlMonitor window;
    machine::HeadlessMonitor nobody(true, 0);
    machine::Monitor& monitor = headless ? static_cast<machine::Monitor&>(nobody) : window;
    machine::Machine pc(time, monitor);
    pc.observe_clock([](std::int64_t when) {
        record.last_reading = when;
        record.header_read = 0;
    });
    pc.observe_interrupts(note_interrupt);
    std::vector<double> presents;
    window.observe_presents(
        [&](std::chrono::nanoseconds delay) { presents.push_back(static_cast<double>(delay.count()) * 1e-6); });
    Load busy(load);
    int status = 1;
    std::thread playing([&] {
        machine::Installed installed(pc);
        status = host::run_program(pc, {"release_lateness", file}, program);
        if (!headless)
            window.program_ended();
    });
    if (!headless) {
        if (!window.open()) {
            playing.join();
            std::fputs("release_lateness: no window\n", stderr);
            return 1;
        }
        window.run();
    }
    playing.join();
    if (busy.threads() > 0)
        std::printf("loaded with %zu busy threads\n", busy.threads());
    report_releases();
    std::printf("cpu %.3f s over %.3f s of playback: %.2f%% of one core%s\n", record.cpu_seconds, record.wall_seconds,
                100.0 * record.cpu_seconds / record.wall_seconds,
                busy.threads() > 0 ? " (the busy threads' included)" : "");
    std::printf("program thread: %.2f%% of one core, woke %.0f times a second\n",
                100.0 * record.program_cpu_seconds / record.wall_seconds,
                static_cast<double>(record.wakes) / record.wall_seconds);
    if (!presents.empty()) {
        std::printf("%zu frames presented, snapshot to presented in ms: p50 %.2f  p99 %.2f  max %.2f\n",
                    presents.size(), percentile(presents, 0.5), percentile(presents, 0.99),
                    *std::max_element(presents.begin(), presents.end()));
    }
    if (auto shown = window.first_frame_shown()) {
        double ms = std::chrono::duration<double, std::milli>(*shown - entered).count() +
                    static_cast<double>(since_launch) * 1e-6;
        std::printf("first frame in the window %.1f ms after %s\n", ms, rest == 3 ? "launch" : "main");
    }
    return status;
}
