// What is inside a FLI or FLC file and where it is damaged, found by the host decoder's own walk
// through it (decoder::WalkObserver): the header, each frame with its chunks and what each
// changed, a summary, and the first fault. The facts are handed to a report as they are found,
// so that a file of any number of frames costs no more to inspect than one frame: the decoder's
// picture and one copy of it, against which each chunk's change is found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "format/records.h"

namespace fliinfo {

// Where a chunk or a frame changed the picture: the smallest rectangle that holds every pixel
// that now differs, and how many lines and pixels those are.
struct Change {
    int left = 0, top = 0, width = 0, height = 0;
    int lines = 0;
    std::int64_t pixels = 0;
    int colours = 0;       // colour entries whose value changed
    bool measured = true;  // false where the pictures were no longer compared (see kCompareBudget)
    bool empty() const { return pixels == 0; }
    // Takes in a later change of the same frame: the rectangle grows to hold both. The lines and
    // pixels are counted chunk by chunk (a pixel two chunks change counts twice), so a report
    // gives a frame's rectangle and colours only.
    void add(const Change& other);
};

struct ChunkFacts {
    std::int64_t offset = -1;  // -1 where the file has no positions (a pipe)
    std::uint32_t size = 0;
    std::uint16_t type = 0;
    bool prefix = false;  // a prefix chunk before the frame, stepped over
    Change change;
};

struct FrameFacts {
    int number = 0;  // 1 to frame_count, frame_count + 1 for the ring frame
    bool ring = false;
    std::int64_t offset = -1;
    std::uint32_t size = 0;
    int chunk_count = 0;             // as its header says
    std::vector<ChunkFacts> chunks;  // the prefix chunks before it first, then those the walk met
    Change change;  // all its chunks': the rectangle, and the colours that differ from the frame before
    std::int64_t start_ms = 0;
    std::int64_t start_clock_units = 0;
};

enum class Variant { kNone, kFli, kFlc, kOther };

struct FileFacts {
    std::string name;                            // as the tools show names
    std::int64_t length = -1;                    // -1 where the file has none (a pipe) or could not be opened
    const format::FileHeader* header = nullptr;  // null where the file is too short for one
    Variant variant = Variant::kNone;
    bool found = false;  // the file could be opened for reading
    bool open = false;   // the decoder took the header
    int width = 0, height = 0;
    int frame_count = 0;
    std::uint32_t speed = 0;
    std::int64_t pause = 0;  // in the file's own unit: clock units for FLI, ms for FLC
    double pause_ms = 0;
    decoder::PixelAspect aspect;
};

enum class Ring { kAbsent, kSeamless, kNotSeamless, kDamaged };

struct Summary {
    int good_frames = 0;  // frames 1.. that were read whole, the ring frame not counted
    double pass_ms = 0;   // one pass: frame_count pauses
    int largest_frame = 0;
    std::uint32_t largest_size = 0;
    int colours_used = 0;          // distinct colour indices in the pictures of frames 1 to frame_count
    bool changes_measured = true;  // every pixel chunk's change was measured, and colours_used counted
    int measured_frames = 0;       // where not: the frames up to which they were
    Ring ring = Ring::kAbsent;
    std::int64_t bytes_after = 0;  // after the ring frame, where the file goes on: not read
};

struct FaultFacts {
    int code = 0;
    std::string reason;   // the decoder's message for the code: "File too short"
    std::string message;  // the whole line: "File too short: frame 37 ends at byte ..."
    int frame = 0;        // 0 for the file header
    bool ring = false;
    std::int64_t offset = -1;
};

class Report {
public:
    virtual ~Report() = default;
    virtual void file(const FileFacts& facts) = 0;
    virtual void frame(const FrameFacts& facts) = 0;
    virtual void end(const FileFacts& file, const Summary& summary, const std::optional<FaultFacts>& fault) = 0;
};

// How many bytes of pictures an inspection compares, at most, to find what each pixel chunk
// changed: about 64 GiB, some seconds of work. A comparison costs the whole picture, however
// little a delta writes, so a hostile file (a picture of 2^26 pixels and tens of thousands of
// tiny deltas) could otherwise keep it busy for hours; past the budget the changes of the
// remaining chunks are not measured, and the report says so.
inline constexpr std::int64_t kCompareBudget = std::int64_t{64} << 30;

// Inspects what `decoder` (opened for 2 passes, so that the ring frame is reached) reads, telling
// `report`; `length` is the file's length, -1 where it has none. True for a whole FLI or FLC file.
bool inspect(decoder::Decoder& decoder, std::string name, std::int64_t length, Report& report,
             std::int64_t compare_budget = kCompareBudget);

// Opens `path` and inspects it.
bool inspect_path(const std::string& path, Report& report);

// The name of a chunk type as the variant reads it, or null for one it steps over unknown.
const char* chunk_name(Variant variant, std::uint16_t type);

}  // namespace fliinfo
