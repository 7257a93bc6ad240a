// How many files a batch converts at once and how many threads encode each one's frames, from
// what the process may use: the cores it may run on and the memory the system has available.
//
// The jobs and their frame threads share the cores, so that all of them together are about as
// many as the cores; and the threads share the memory: each holds at most kPicturesPerThread
// pictures of the largest input's size (the frames it is handed and its own working copies),
// so that a batch holds at most
//
//   jobs × frame threads × kPicturesPerThread × picture size + kSharedBytes
//
// and the threads are fewer where that would pass the memory available.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fliexport {

// What a frame thread holds at most, in pictures of the output's size at one byte a pixel: its
// share of the jobs queued and done (a job a thread and 4 more, each of frames whose areas add
// up to a picture, a quarter of one for WebP, before and after: 4 pictures a job for GIF, 10 for
// WebP at 4 bytes a pixel, 50 with one thread), the working copies of its encoder and libwebp's
// own, and the decoder's pictures of the job.
inline constexpr std::size_t kPicturesPerThread = 128;
// What the batch holds besides: the GIF codes kept from the surveys (shared by the jobs, see
// JobShare::kept_bytes) and the program itself with its threads' stacks and LZW tables.
inline constexpr std::size_t kKeptBytes = std::size_t{256} << 20;
inline constexpr std::size_t kSharedBytes = kKeptBytes + (std::size_t{64} << 20);
// A file's frames are encoded on at most this many threads: past it, its decoding and
// writing, on one thread, would not keep up anyway.
inline constexpr unsigned kMostFrameThreads = 8;

struct JobShare {
    unsigned jobs = 1;
    unsigned frame_threads = 1;
    std::size_t kept_bytes = kKeptBytes;  // the GIF codes one job may keep from its survey
};

struct Machine {
    unsigned cores = 1;                       // that the process may use
    std::optional<std::uint64_t> available;  // bytes of memory; unknown: no bound
};

// `jobs` as -j gives it, 0 for the default: one a core, never more than the files. The
// pictures are `picture_bytes` each (the largest of the batch, as written).
JobShare share_jobs(unsigned jobs, std::size_t files, std::size_t picture_bytes, const Machine& machine);

// The cores the process may run on (its affinity), no more than its cgroup's cpu.max quota
// allows, at least 1.
unsigned usable_cores();
// MemAvailable of /proc/meminfo, in bytes.
std::optional<std::uint64_t> available_memory();
Machine this_machine();

// The parts of the above that read text, for the tests: the cores a cpu.max line allows
// ("max 100000", or "150000 100000": 1.5 cores, taken as 2); /proc/meminfo's MemAvailable.
std::optional<unsigned> cores_of_quota(std::string_view cpu_max);
std::optional<std::uint64_t> memory_available_in(std::string_view meminfo);
// The cgroup v2 folder of the process and every one above it, from /proc/self/cgroup's text.
std::vector<std::string> cgroup_folders(std::string_view self_cgroup, const std::string& root = "/sys/fs/cgroup");

// The size of the largest picture the inputs' headers announce, scaled as asked; an input
// that is not a regular file, or whose header cannot be read, counts as 320 x 200.
std::size_t largest_picture(const std::vector<std::string>& inputs, int scale, bool four_by_three);

}  // namespace fliexport
