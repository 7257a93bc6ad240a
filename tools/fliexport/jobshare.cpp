/*
 * Divides a batch's cores and memory between the jobs that run at once and the threads each gives
 * its frames, and gathers the figures this needs. The machine's limits are read as text from /proc
 * and the cgroup folders and parsed by small functions; a file that is missing or holds no number
 * ends as an empty optional, and that limit is then left out. The division itself only computes
 * from its arguments.
 */
#include "tools/fliexport/jobshare.h"

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <iterator>
#include <thread>

#include "format/records.h"
#include "tools/fliexport/scaling.h"

namespace fliexport {

JobShare share_jobs(unsigned jobs, std::size_t files, std::size_t picture_bytes, const Machine& machine)
{
    // Every thread of the batch, jobs' and frames' together: one a core, fewer where their
    // pictures would not fit the memory available.
    std::uint64_t threads = std::max(machine.cores, 1u);
    if (machine.available) {
        const std::uint64_t per_thread = std::uint64_t{kPicturesPerThread} * std::max<std::size_t>(picture_bytes, 1);
        // The subtraction is unsigned, so it is made only where it cannot wrap. With 1 GiB
        // available and pictures of 256000 bytes, 738197504 / 32768000 leaves room for 22 threads;
        // with no room at all, the clamp below still grants one.
        const std::uint64_t room = *machine.available > kSharedBytes ? *machine.available - kSharedBytes : 0;
        threads = std::clamp<std::uint64_t>(room / per_thread, 1, threads);
    }
    const std::uint64_t inputs = std::max<std::size_t>(files, 1);
    JobShare share;
    // A count given by the caller stands even above `threads`; each job then still gets one frame
    // thread.
    share.jobs = jobs > 0 ? jobs : static_cast<unsigned>(std::min(threads, inputs));
    // Jobs beyond the number of files would sit idle, so they take no share: 16 threads, 20 jobs
    // and 3 files give 16 / 3 = 5 frame threads a job.
    const std::uint64_t at_once = std::min<std::uint64_t>(share.jobs, inputs);
    share.frame_threads = static_cast<unsigned>(std::clamp<std::uint64_t>(threads / at_once, 1, kMostFrameThreads));
    share.kept_bytes = static_cast<std::size_t>(kKeptBytes / at_once);
    return share;
}

namespace {

// Reads the digits at the start and ignores what follows, such as a line end or " kB"; blanks in
// front, or a number too large, give nothing.
std::optional<std::uint64_t> number_at(std::string_view text)
{
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

std::string text_of(const std::string& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::optional<unsigned> cores_of_quota(std::string_view cpu_max)
{
    const auto space = cpu_max.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    auto quota = number_at(cpu_max.substr(0, space)), period = number_at(cpu_max.substr(space + 1));
    if (!quota || !period || *period == 0)
        return std::nullopt;  // "max": no quota
    // Rounded up, and at least 1: 50000 of 100000 gives (50000 + 99999) / 100000 = 1.
    return static_cast<unsigned>(std::clamp<std::uint64_t>((*quota + *period - 1) / *period, 1, 1u << 16));
}

std::optional<std::uint64_t> memory_available_in(std::string_view meminfo)
{
    constexpr std::string_view kField = "MemAvailable:";
    const auto at = meminfo.find(kField);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = meminfo.substr(at + kField.size());
    // Where only blanks follow, the search gives npos, which remove_prefix must not be handed; the
    // minimum leaves an empty text instead.
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    auto kilobytes = number_at(rest);  // the field is in kB
    if (!kilobytes)
        return std::nullopt;
    return *kilobytes * 1024;
}

std::vector<std::string> cgroup_folders(std::string_view self_cgroup, const std::string& root)
{
    std::vector<std::string> folders;
    constexpr std::string_view kUnified = "0::";
    for (std::size_t start = 0; start < self_cgroup.size();) {
        std::size_t end = std::min(self_cgroup.find('\n', start), self_cgroup.size());
        std::string_view line = self_cgroup.substr(start, end - start);
        start = end + 1;
        if (line.substr(0, kUnified.size()) != kUnified)
            continue;
        std::string path(line.substr(kUnified.size()));
        // Goes up one folder a turn, since a quota set on a parent binds its children too: "/a/b"
        // gives root/a/b, root/a, then root itself.
        for (;;) {
            while (path.size() > 1 && path.back() == '/')
                path.pop_back();
            folders.push_back(path == "/" || path.empty() ? root : root + path);
            auto slash = path.rfind('/');
            if (path == "/" || path.empty() || slash == std::string::npos)
                break;
            path = slash == 0 ? "/" : path.substr(0, slash);
        }
    }
    return folders;
}

unsigned usable_cores()
{
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity replaces the hardware's count; if the call fails, that count stays.
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        cores = static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    for (const std::string& folder : cgroup_folders(text_of("/proc/self/cgroup")))
        if (auto quota = cores_of_quota(text_of(folder + "/cpu.max")))
            cores = std::min(cores, *quota);
    return cores;
}

std::optional<std::uint64_t> available_memory() { return memory_available_in(text_of("/proc/meminfo")); }

Machine this_machine() { return {usable_cores(), available_memory()}; }

std::size_t largest_picture(const std::vector<std::string>& inputs, int scale, bool four_by_three)
{
    std::size_t largest = 0;
    const Scaling scaling{scale, four_by_three};
    for (const std::string& input : inputs) {
        // Only a file's header is read here: from a pipe, it would be taken from the decoder.
        struct stat file = {};
        std::array<std::uint8_t, format::kFileHeaderSize> bytes{};
        std::ifstream in;
        if (stat(input.c_str(), &file) == 0 && S_ISREG(file.st_mode)) {
            in.open(input, std::ios::binary);
            in.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
        }
        format::FileHeader header = format::read_file_header(bytes);
        // A short read leaves `in` failed, and any type but kFlcType is taken as 320 x 200
        // whatever size its header holds.
        const bool sized = in && header.type == format::kFlcType && header.width > 0 && header.height > 0;
        const int width = sized ? header.width : 320, height = sized ? header.height : 200;
        largest = std::max(largest, static_cast<std::size_t>(scaled_width(width, scaling)) *
                                        static_cast<std::size_t>(scaled_height(width, height, scaling)));
    }
    return std::max<std::size_t>(largest, 1);
}

}  // namespace fliexport
