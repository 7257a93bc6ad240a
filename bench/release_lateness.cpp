// Plays a FLI file as vumo does, on the host's clock and in the window, and reports how late
// each frame's release came against its target, the process's CPU time against the wall time
// of the playback, the time from the start to the first frame in the window, and the time from
// each frame's snapshot to the end of its presentation.
//
//   release_lateness FILE SPEED [LAUNCHED]
//
// LAUNCHED is the wall-clock time at which the process was started, in nanoseconds since the
// epoch (date +%s%N), so that the time to the first frame counts loading and start-up too;
// without it the count starts at main.
//
// Each release is seen through the time-of-day service, which the playback loop asks once after
// every call of its stop callback: the answer given just before the callback first sees the
// next frame is that frame's release. Its target is the previous release plus SPEED × 65 clock
// units; its lateness is the host's time when the answer was given, less the start of the
// target's clock unit. A frame whose first reading already released it came to its wait after
// the target (the frame before took longer than the delay, as at speed 1, where every frame
// also waits for a retrace 14.3 ms apart): its lateness is the program's, and it is counted
// apart from the releases that the machine woke the program for.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "fli/fliuntil.h"
#include "machine/machine.h"
#include "host/program.h"
#include "display/window/sdlmonitor.h"
#include "host/startup.h"
#include "machine/timebase.h"
#include "pc/getvmode.h"
#include "pc/vgavars.h"

namespace {

constexpr std::int64_t kCyclesPerClockUnit = 256;
constexpr std::int64_t kClockUnitsPerSpeedUnit = 65;

struct Answer {
    std::int64_t when = 0;  // the time the answer stands for
    std::int64_t host = 0;  // the host's time when it was given
};

struct Release {
    Answer answer;
    bool waited = false;  // the reading before it did not release the frame yet
};

// Filled on the program's thread, read on the main thread after it has been joined.
struct Record {
    std::int16_t speed = 1;
    Answer last;
    std::int16_t frame_asked = -1;
    int readings = 0;                // of the frame being waited for
    std::vector<Release> releases;  // the first is the reading after the first frame
    double cpu_seconds = 0;
    double wall_seconds = 0;
};

Record record;
machine::HostTimeBase* host_time = nullptr;

std::int64_t clock_unit(std::int64_t nanos)
{
    return (machine::cycles_at(nanos) + kCyclesPerClockUnit - 1) / kCyclesPerClockUnit;
}

std::int64_t unit_start(std::int64_t unit) { return machine::nanos_at_cycle((unit - 1) * kCyclesPerClockUnit + 1); }

double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Plays each frame once, as vumo's own callback does, and notes each release.
Boolean until_finished(std::int16_t frame, std::int16_t frame_count, std::int16_t)
{
    if (frame != record.frame_asked) {
        if (record.frame_asked >= 0)
            record.releases.push_back({record.last, record.readings > 1});
        record.frame_asked = frame;
        record.readings = 0;
    }
    ++record.readings;
    return frame < frame_count ? 1 : 0;
}

int program(int argc, const Far argv[])
{
    zo_init_colors();
    if (argc != 2 || dos_get_vmode() != 0x13)
        return 1;
    double cpu = cpu_seconds();
    auto wall = std::chrono::steady_clock::now();
    Errval result = fli_until(argv[1], record.speed, until_finished);
    record.cpu_seconds = cpu_seconds() - cpu;
    record.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    return result < 0 ? 1 : 0;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

void print_lateness(const char* which, const std::vector<double>& late)
{
    if (late.empty()) {
        std::printf("%-8s none\n", which);
        return;
    }
    std::printf("%-8s %4zu releases, lateness in clock units: p50 %.3f  p99 %.3f  max %.3f\n", which, late.size(),
                percentile(late, 0.5), percentile(late, 0.99), *std::max_element(late.begin(), late.end()));
}

void report_lateness()
{
    std::int64_t delay = record.speed * kClockUnitsPerSpeedUnit;
    double unit = static_cast<double>(unit_start(2) - unit_start(1));
    std::vector<double> all;
    std::vector<double> waited;
    for (std::size_t i = 1; i < record.releases.size(); ++i) {
        std::int64_t target = clock_unit(record.releases[i - 1].answer.when) + delay;
        double late = static_cast<double>(record.releases[i].answer.host - unit_start(target)) / unit;
        all.push_back(late);
        if (record.releases[i].waited)
            waited.push_back(late);
    }
    print_lateness("all", all);
    print_lateness("waited", waited);
}

std::int64_t wall_clock_nanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv)
{
    auto entered = std::chrono::steady_clock::now();
    std::int64_t since_launch = argc == 4 ? wall_clock_nanos() - std::atoll(argv[3]) : 0;
    if (argc != 3 && argc != 4) {
        std::fputs("usage: release_lateness FILE SPEED [LAUNCHED]\n", stderr);
        return 2;
    }
    record.speed = static_cast<std::int16_t>(std::atoi(argv[2]));
    machine::HostTimeBase time;
    host_time = &time;
    display::SdlMonitor monitor;
    machine::Machine pc(time, monitor);
    pc.observe_clock([](std::int64_t when) { record.last = {when, host_time->now()}; });
    std::vector<double> presents;
    monitor.observe_presents([&](std::chrono::nanoseconds delay) { presents.push_back(static_cast<double>(delay.count()) * 1e-6); });
    int status = 1;
    std::thread playing([&] {
        machine::Installed installed(pc);
        status = host::run_program(pc, {"release_lateness", argv[1]}, program);
        monitor.program_ended();
    });
    if (!monitor.open()) {
        playing.join();
        std::fputs("release_lateness: no window\n", stderr);
        return 1;
    }
    monitor.run();
    playing.join();
    report_lateness();
    std::printf("cpu %.3f s over %.3f s of playback: %.2f%% of one core\n", record.cpu_seconds, record.wall_seconds,
                100.0 * record.cpu_seconds / record.wall_seconds);
    if (!presents.empty()) {
        std::printf("%zu frames presented, snapshot to presented in ms: p50 %.2f  p99 %.2f  max %.2f\n", presents.size(),
                    percentile(presents, 0.5), percentile(presents, 0.99), *std::max_element(presents.begin(), presents.end()));
    }
    if (auto shown = monitor.first_frame_shown()) {
        double ms = std::chrono::duration<double, std::milli>(*shown - entered).count() + static_cast<double>(since_launch) * 1e-6;
        std::printf("first frame in the window %.1f ms after %s\n", ms, argc == 4 ? "launch" : "main");
    }
    return status;
}
