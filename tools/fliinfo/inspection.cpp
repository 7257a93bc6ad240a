/*
 * Drives a decoder through one pass and the ring frame, and turns what it meets into facts for a
 * Report. A Walker is hung on the decoder as its observer: while next() reads a frame, the
 * callbacks gather its prefix chunks, header and chunks, and finish() then hands them over as one
 * FrameFacts. The Walker's copies of picture and colours carry over from chunk to chunk, so each
 * change is measured against the state just before it. A report hears file() once, frame() for
 * each frame read whole, and end() once, also where the file was refused at open.
 */
#include "tools/fliinfo/inspection.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include <sys/stat.h>

#include "decoder/faultwords.h"
#include "format/colour.h"
#include "format/status.h"
#include "format/units.h"
#include "tools/toolsupport/shownname.h"

namespace fliinfo {

namespace {

// The picture and colours as they were before each chunk, and what each chunk and frame changed.
class Walker : public decoder::WalkObserver {
public:
    Walker(Variant variant, int width, std::int64_t budget) : variant_(variant), width_(width), budget_(budget)
    {
        // The first colour chunk is compared with these, so they must be on the scale of the
        // colours chunk() receives: as they stand for FLI, expanded for the rest. Otherwise
        // entries that kept their colour would count as changed.
        format::Colours power_on = format::power_on_colours();
        colours_ = variant == Variant::kFli ? power_on : format::expand_colours(power_on);
    }

    void prefix(std::int64_t offset, const format::ChunkHeader& head) override
    {
        // A prefix chunk is met before the header of its frame, so it waits here until frame()
        // collects it.
        prefixes_.push_back({offset, head.size, head.type, true, {}});
    }

    void frame(std::int64_t offset, const format::FrameHeader& head) override
    {
        current_ = {};
        current_.offset = offset;
        current_.size = head.size;
        current_.chunk_count = variant_ == Variant::kFli ? head.fli_chunk_count() : head.chunks;
        // The exchange leaves prefixes_ empty, so the next frame does not get these again.
        current_.chunks = std::exchange(prefixes_, {});
        // Kept for finish(), which counts a frame's colours from its first state to its last.
        frame_colours_ = colours_;
    }

    void chunk(const decoder::ChunkSeen& seen) override
    {
        ChunkFacts facts{seen.offset, seen.head.size, seen.head.type, false, {}};
        if (draws_pixels(seen.head.type))
            facts.change = measured_change(seen.pixels);
        // Done for each chunk whatever its type, as this also brings colours_ up to date for the
        // next comparison.
        facts.change.colours = colour_change(*seen.colours);
        current_.change.add(facts.change);
        current_.chunks.push_back(facts);
    }

    void fault(std::int64_t offset, const std::string& words) override
    {
        fault_offset_ = offset;
        fault_words_ = words;
    }

    // The frame the walk has just read whole, with what the decoder handed out for it.
    FrameFacts finish(const decoder::Frame& frame)
    {
        FrameFacts facts = std::move(current_);
        current_ = {};
        facts.number = frame.number;
        facts.ring = frame.ring;
        facts.start_ms = frame.release_milliseconds;
        facts.start_clock_units = frame.release_clock_units;
        // The net change, not the sum over the chunks: an entry that one chunk alters and a later
        // one restores counts 1 in each chunk but 0 here.
        facts.change.colours = changed_colours(frame_colours_, colours_);
        return facts;
    }

    bool measuring() const { return measuring_; }
    const std::optional<std::string>& fault_words() const { return fault_words_; }
    std::int64_t fault_offset() const { return fault_offset_; }

private:
    // The chunk types whose decoders write pixels; the others cannot change the picture.
    bool draws_pixels(std::uint16_t type) const
    {
        // DELTA_FLC draws in an FLC only; this must agree with what chunk_name() takes as known to
        // each variant.
        return type == format::DELTA_FLI || type == format::BLACK || type == format::BYTE_RUN || type == format::COPY ||
               (type == format::DELTA_FLC && variant_ == Variant::kFlc);
    }

    Change measured_change(std::span<const std::uint8_t> pixels)
    {
        // Once false, this stays false: the first comparison left out makes shown_ stale, and a
        // later one would blame the wrong chunk. With a budget of 100,000 and pictures of 64,000
        // bytes, the first chunk is measured, 36,000 remain, and nothing after it is.
        measuring_ = measuring_ && budget_ - compared_ >= static_cast<std::int64_t>(pixels.size());
        if (!measuring_) {
            Change unknown;
            unknown.measured = false;
            return unknown;
        }
        compared_ += static_cast<std::int64_t>(pixels.size());
        return picture_change(pixels);
    }

    // Compares the picture after a chunk with the copy of it before, line by line, and brings the
    // copy up to date.
    Change picture_change(std::span<const std::uint8_t> pixels)
    {
        if (shown_.size() != pixels.size())
            shown_.assign(pixels.size(), 0);  // every picture starts as colour 0
        Change change;
        int right = -1, bottom = -1;
        // Starting values beyond the picture: the first changed pixel replaces left and right, and
        // top below 0 means that no changed line has been met.
        change.left = width_;
        change.top = -1;
        const auto width = static_cast<std::size_t>(width_);
        // Without the test for width 0, row * width would stay 0 and the loop could run on without
        // end.
        for (std::size_t row = 0; width > 0 && row * width < pixels.size(); ++row) {
            const std::uint8_t* now = pixels.data() + row * width;
            std::uint8_t* before = shown_.data() + row * width;
            if (std::memcmp(now, before, width) == 0)
                continue;
            int y = static_cast<int>(row);
            for (int x = 0; x < width_; ++x) {
                if (now[x] == before[x])
                    continue;
                ++change.pixels;
                change.left = std::min(change.left, x);
                right = std::max(right, x);
            }
            if (change.top < 0)
                change.top = y;
            bottom = y;
            ++change.lines;
            std::memcpy(before, now, width);
        }
        // A fresh Change, because this one still holds the starting values of left and top, which
        // are no rectangle.
        if (change.pixels == 0)
            return {};
        // Both edges are inclusive: changes at columns 10 and 19 give a width of 10.
        change.width = right - change.left + 1;
        change.height = bottom - change.top + 1;
        return change;
    }

    static int changed_colours(const format::Colours& before, const format::Colours& after)
    {
        int changed = 0;
        // Three bytes make one entry, which counts once however many of them differ.
        for (std::size_t i = 0; i < after.size(); i += 3)
            changed += std::memcmp(&after[i], &before[i], 3) != 0;
        return changed;
    }

    int colour_change(const format::Colours& colours)
    {
        int changed = changed_colours(colours_, colours);
        colours_ = colours;
        return changed;
    }

    Variant variant_;
    int width_;
    std::int64_t budget_;
    std::int64_t compared_ = 0;
    bool measuring_ = true;
    std::vector<std::uint8_t> shown_;
    format::Colours colours_{};
    format::Colours frame_colours_{};  // as they were before the frame being read
    FrameFacts current_;
    std::vector<ChunkFacts> prefixes_;
    std::optional<std::string> fault_words_;
    std::int64_t fault_offset_ = -1;
};

Variant variant_of(const format::FileHeader* header)
{
    if (!header)
        return Variant::kNone;
    if (header->type == format::kFliType)
        return Variant::kFli;
    if (header->type == format::kFlcType)
        return Variant::kFlc;
    return Variant::kOther;
}

double milliseconds(const FileFacts& file, std::int64_t count)
{
    // A count from an FLI is in clock units; for the other variants it is taken as milliseconds
    // already.
    format::TimeUnit unit = file.variant == Variant::kFli ? format::kClockUnit : format::kMillisecond;
    return unit.seconds(count) * 1000.0;
}

FileFacts file_facts(const decoder::Decoder& decoder, std::string name, std::int64_t length)
{
    FileFacts f;
    f.name = std::move(name);
    f.length = length;
    // A borrowed pointer: the facts must not be used after the decoder is gone.
    f.header = decoder.header();
    f.variant = variant_of(f.header);
    f.found = decoder.status() != format::kNotFound;
    f.open = decoder.status() == format::kNone;
    // For a file the decoder refused, the fields below keep their defaults, and readers of the
    // facts must look at open first.
    if (f.open) {
        f.width = decoder.width();
        f.height = decoder.height();
        f.frame_count = std::max(decoder.frame_count(), 0);
        f.speed = decoder.speed();
        f.pause = decoder.pause();
        f.pause_ms = milliseconds(f, f.pause);
        f.aspect = decoder.pixel_aspect();
    }
    return f;
}

// The words of a file that was refused at open: the decoder's, or where the type word is the
// reason, which type it holds.
FaultFacts open_fault(const decoder::Decoder& decoder, const FileFacts& file)
{
    FaultFacts fault;
    fault.code = decoder.status();
    fault.reason = format::message(decoder.status());
    fault.message = decoder.message();
    // The header is not null here, since variant_of() gives kNone for a missing one.
    if (file.variant == Variant::kOther)
        fault.message += ": its type word is " + decoder::hex_word(file.header->type) + ", neither FLI's " +
                         decoder::hex_word(format::kFliType) + " nor FLC's " + decoder::hex_word(format::kFlcType);
    else if (file.variant == Variant::kNone && file.length >= 0)
        fault.message += ": its " + decoder::grouped(file.length) + " bytes are too few for the 128-byte header";
    return fault;
}

FaultFacts frame_fault(const decoder::Decoder& decoder, const Walker& walker, int number, bool ring)
{
    FaultFacts fault;
    fault.code = decoder.status();
    fault.reason = format::message(decoder.status());
    fault.frame = number;
    fault.ring = ring;
    fault.message = fault.reason + ": frame " + std::to_string(number) + (ring ? " (the ring frame)" : "");
    // Where the walk named the fault, its words follow the frame's number, with a space put
    // between unless they begin with one: "ends at byte 900" for frame 37 becomes "File too short:
    // frame 37 ends at byte 900". Without such words the decoder's own message replaces the line
    // built above, and the offset stays -1.
    if (walker.fault_words()) {
        const std::string& words = *walker.fault_words();
        fault.message += (words.empty() || words[0] == ' ' ? "" : " ") + words;
        fault.offset = walker.fault_offset();
    } else {
        fault.message = std::string(decoder.message()) + " (frame " + std::to_string(number) + ")";
    }
    return fault;
}

// A digest of what a frame shows, so that the picture after the ring frame can be held against
// frame 1's without a copy of it (FNV-1a, 64 bits).
std::uint64_t digest(const decoder::Frame& frame)
{
    // The colours are mixed in after the pixels, so two frames with the same indices but different
    // palettes do not pass as the same picture.
    std::uint64_t h = 0xcbf29ce484222325u;
    auto mix = [&h](std::span<const std::uint8_t> bytes) {
        for (std::uint8_t b : bytes)
            h = (h ^ b) * 0x100000001b3u;
    };
    mix(frame.pixels);
    mix(frame.colours);
    return h;
}

void mark_used(const decoder::Frame& frame, const Change& change, bool whole, std::array<bool, 256>& used)
{
    // Frame 1 is scanned whole, because pixels no chunk touched still show colour 0. For a later
    // frame the changed rectangle is enough: what lies outside it was marked with an earlier
    // frame. That holds only while all frames before were marked too. An empty change has width
    // and height 0 and marks nothing.
    int left = whole ? 0 : change.left, top = whole ? 0 : change.top;
    int width = whole ? frame.width : change.width, height = whole ? frame.height : change.height;
    for (int y = top; y < top + height; ++y) {
        const std::uint8_t* row =
            frame.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width);
        for (int x = left; x < left + width; ++x)
            used[row[x]] = true;
    }
}

}  // namespace

void Change::add(const Change& other)
{
    // Taken before the early return, as an unmeasured change is also an empty one and its flag
    // would be lost.
    measured = measured && other.measured;
    if (other.empty())
        return;
    if (empty()) {
        // The assignment would overwrite the colour count, which is not merged here; finish() sets
        // it for the whole frame.
        int keep_colours = colours;
        *this = other;
        colours = keep_colours;
        return;
    }
    // Right and bottom are exclusive, and must be worked out before left and top move. Left 10,
    // width 5 joined with left 30, width 10 gives right 40, left 10 and width 30.
    int right = std::max(left + width, other.left + other.width);
    int bottom = std::max(top + height, other.top + other.height);
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    width = right - left;
    height = bottom - top;
    lines += other.lines;
    pixels += other.pixels;
}

const char* chunk_name(Variant variant, std::uint16_t type)
{
    switch (type) {
    case format::COLOR_64: return "COLOR_64";
    case format::DELTA_FLI: return "DELTA_FLI";
    case format::BLACK: return "BLACK";
    case format::BYTE_RUN: return "BYTE_RUN";
    case format::COPY: return "COPY";
    default: break;
    }
    // The types above are named for any variant; those below are known in an FLC only, so in an
    // FLI they yield null.
    if (variant != Variant::kFlc)
        return nullptr;
    switch (type) {
    case format::COLOR_256: return "COLOR_256";
    case format::DELTA_FLC: return "DELTA_FLC";
    case format::PSTAMP: return "PSTAMP";
    default: return nullptr;
    }
}

bool inspect(decoder::Decoder& decoder, std::string name, std::int64_t length, Report& report,
             std::int64_t compare_budget)
{
    const FileFacts file = file_facts(decoder, std::move(name), length);
    report.file(file);
    Summary summary;
    if (!file.open) {
        report.end(file, summary, open_fault(decoder, file));
        return false;
    }
    summary.pass_ms = milliseconds(file, std::int64_t{file.frame_count} * file.pause);
    Walker walker(file.variant, file.width, compare_budget);
    // The observer must be in place before the first next(), or the frame's facts would be empty.
    decoder.observe(&walker);
    std::array<bool, 256> used{};
    std::uint64_t first = 0;
    std::int64_t last_end = -1;
    // Stops after one pass; the ring frame is asked for separately below, so that it enters
    // neither good_frames nor the colours used.
    while (decoder.frames_decoded() < file.frame_count) {
        const decoder::Frame* frame = decoder.next();
        if (!frame)
            break;
        FrameFacts facts = walker.finish(*frame);
        // All that is kept of frame 1 for the comparison with the ring frame.
        if (facts.number == 1)
            first = digest(*frame);
        if (facts.change.measured)
            mark_used(*frame, facts.change, facts.number == 1, used);
        // Stops rising at the frame in which the budget ran out, so it names the last frame
        // measured in full.
        if (walker.measuring())
            summary.measured_frames = facts.number;
        // The first of several equally large frames is kept.
        if (facts.size > summary.largest_size) {
            summary.largest_size = facts.size;
            summary.largest_frame = facts.number;
        }
        // Stays -1 for a file without positions, where no end can be told.
        last_end = facts.offset < 0 ? -1 : facts.offset + std::int64_t{facts.size};
        summary.good_frames = facts.number;
        report.frame(facts);
    }
    summary.colours_used = static_cast<int>(std::count(used.begin(), used.end(), true));
    summary.changes_measured = walker.measuring();
    std::optional<FaultFacts> fault;
    // A null from next() ended the loop early if the status is set, and the frame at fault is the
    // one after the last good one. Otherwise the ring frame is tried if the decoder knows of one
    // or bytes remain: a last frame that ends at 900 in a file of 1,000 bytes leaves 100 to
    // account for. A file that ends exactly there, with no ring frame known, is whole and its ring
    // stays kAbsent.
    if (decoder.status() != format::kNone) {
        fault = frame_fault(decoder, walker, summary.good_frames + 1, false);
    } else if (file.frame_count > 0 &&
               (decoder.has_ring_frame() || (last_end >= 0 && length >= 0 && last_end < length))) {
        // Whatever follows the last frame is the ring frame, or damage where it is not a whole one.
        if (const decoder::Frame* ring = decoder.next()) {
            FrameFacts facts = walker.finish(*ring);
            // Read again, since the ring frame's own chunks may have used up the budget.
            summary.changes_measured = walker.measuring();
            summary.ring = digest(*ring) == first ? Ring::kSeamless : Ring::kNotSeamless;
            // With a length of 1,000 and a ring frame of 200 bytes at 700, 100 bytes remain. They
            // are reported but are no fault.
            if (facts.offset >= 0 && length >= 0)
                summary.bytes_after = std::max<std::int64_t>(length - facts.offset - std::int64_t{facts.size}, 0);
            report.frame(facts);
        } else {
            summary.ring = Ring::kDamaged;
            fault = frame_fault(decoder, walker, file.frame_count + 1, true);
        }
    }
    // The walker lives on this stack frame while the decoder belongs to the caller, so the pointer
    // must be withdrawn before returning.
    decoder.observe(nullptr);
    report.end(file, summary, fault);
    return !fault;
}

bool inspect_path(const std::string& path, Report& report)
{
    decoder::Decoder decoder = decoder::Decoder::open_path(path, 2);
    struct stat info {};
    // Only a regular file has a length to rely on. With -1, inspect() cannot look for bytes after
    // the last frame and depends on has_ring_frame() alone.
    std::int64_t length = ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? std::int64_t{info.st_size} : -1;
    return inspect(decoder, toolsupport::shown_name(path), length, report);
}

}  // namespace fliinfo
