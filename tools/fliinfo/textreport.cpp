/*
 * Writes an inspection as lines of text: `file` prints what the header says, `frame` adds a line
 * for the frame and one for each of its chunks, and `end` closes with the summary and the fault,
 * if there is one. The calls for a file come in that order, because `file` stores the variant that
 * `frame` needs to name chunks. Small helpers build the phrases for sizes, offsets and changes
 * that the three share. Nothing is collected on the way: each call prints straight to `out_`,
 * which the class does not close.
 */
#include "tools/fliinfo/reports.h"

#include <cinttypes>
#include <cmath>

#include "decoder/faultwords.h"

namespace fliinfo {

namespace {

using decoder::grouped;

// A negative offset means there is no place to give. The phrase brings its own leading space, so
// callers put it straight after the preceding word.
std::string where(std::int64_t offset) { return offset < 0 ? std::string() : " at byte " + grouped(offset); }

std::string plural(std::int64_t count, const char* one, const char* many)
{
    return grouped(count) + " " + (count == 1 ? one : many);
}

// A prefix chunk is recognised by its flag before its type is looked up. A type for which
// `chunk_name` gives no name in this variant is written in hex instead.
std::string type_name(Variant variant, const ChunkFacts& chunk)
{
    if (chunk.prefix)
        return "prefix";
    const char* name = chunk_name(variant, chunk.type);
    return name ? name : "unknown type " + decoder::hex_word(chunk.type);
}

// "2 colours changed, 1 line and 2 pixels changed in 2 x 1 at 0,0", or "no change"; a frame's
// without the counts of lines and pixels: "2 colours changed, changed 2 x 1 at 0,0".
std::string change_words(const Change& c, bool counted = true)
{
    // A comma joins the parts only where colours came first: 2 colours with unmeasured pixels give
    // "2 colours changed, pixels not compared", no colours just "pixels not compared".
    std::string words;
    if (c.colours > 0)
        words = plural(c.colours, "colour", "colours") + " changed";
    // Tested before `empty()`, so that pixels nobody compared are not passed off as "no change".
    if (!c.measured) {
        words += (words.empty() ? "" : ", ") + std::string("pixels not compared");
    } else if (!c.empty()) {
        words += words.empty() ? "" : ", ";
        if (counted)
            words += plural(c.lines, "line", "lines") + " and " + plural(c.pixels, "pixel", "pixels") + " changed in ";
        else
            words += "changed ";
        words += std::to_string(c.width) + " x " + std::to_string(c.height) + " at " + std::to_string(c.left) + "," +
                 std::to_string(c.top);
    }
    return words.empty() ? "no change" : words;
}

}  // namespace

// 69.7336 is rounded to 69.734 and written so; 50 is first written "50.000", then loses its three
// zeros and its point. The point stops the loop, so the zero that belongs to 50 stays.
std::string milliseconds_text(double ms)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", std::round(ms * 1000.0) / 1000.0);
    std::string out = text;
    while (out.back() == '0')
        out.pop_back();
    if (out.back() == '.')
        out.pop_back();
    // A tiny negative such as -0.0001 rounds to negative zero, is written "-0.000" and trimmed to
    // "-0".
    return out == "-0" ? "0" : out;
}

const char* ring_words(Ring ring)
{
    switch (ring) {
    case Ring::kAbsent: return "no ring frame: does not loop";
    case Ring::kSeamless: return "loops seamlessly";
    case Ring::kNotSeamless: return "its ring frame does not turn the last frame back into frame 1";
    case Ring::kDamaged: return "its ring frame is damaged";
    }
    return "";
}

void TextReport::file(const FileFacts& f)
{
    // Stored ahead of the early returns, so that `frame` cannot name chunks by the variant of the
    // file before.
    variant_ = f.variant;
    std::string size = f.length < 0 ? std::string() : ", " + plural(f.length, "byte", "bytes");
    const format::FileHeader* h = f.header;
    // The checks run from the least known to the most: not found, no header, a type that is not
    // read. `h` may be null until the second of them has passed, so nothing above it may look
    // inside the header.
    if (!f.found) {
        std::fprintf(out_, "%s: cannot be opened for reading\n", f.name.c_str());
        return;
    }
    if (!h) {
        std::fprintf(out_, "%s: no FLIC header%s\n", f.name.c_str(), size.c_str());
        return;
    }
    if (f.variant == Variant::kOther) {
        std::fprintf(out_, "%s: type %s, neither FLI (0xAF11) nor FLC (0xAF12): not read%s\n", f.name.c_str(),
                     decoder::hex_word(h->type).c_str(), size.c_str());
        return;
    }
    const bool flc = f.variant == Variant::kFlc;
    std::fprintf(out_, "%s: %s (type %s)%s, the header says %s\n", f.name.c_str(), flc ? "FLC" : "FLI",
                 decoder::hex_word(h->type).c_str(), size.c_str(), grouped(h->size).c_str());
    std::fprintf(out_, "  picture: %u x %u, depth %u, flags %s\n", h->width, h->height, h->depth,
                 decoder::hex_word(h->flags).c_str());
    // A file whose header was read but which did not open stops here, without the lines on frames,
    // speed and aspect.
    if (!f.open)
        return;
    std::string pause = flc ? milliseconds_text(f.pause_ms) + " ms a frame"
                            : grouped(f.pause) + " clock units, " + milliseconds_text(f.pause_ms) + " ms a frame";
    std::fprintf(out_, "  frames: %d, speed %s (%s)\n", f.frame_count, grouped(f.speed).c_str(), pause.c_str());
    std::fprintf(out_, "  pixel aspect: %d:%d", f.aspect.across, f.aspect.down);
    if (flc)
        std::fprintf(out_, " (the header's %u:%u)\n  oframe1: %s, oframe2: %s\n", h->aspect_dx, h->aspect_dy,
                     grouped(h->oframe1).c_str(), grouped(h->oframe2).c_str());
    else
        std::fputc('\n', out_);
    if (flc)
        std::fprintf(out_, "  created: %" PRIu32 ", creator: %" PRIu32 ", updated: %" PRIu32 ", updater: %" PRIu32 "\n",
                     h->created, h->creator, h->updated, h->updater);
}

void TextReport::frame(const FrameFacts& f)
{
    if (!frames_)
        return;
    std::fprintf(out_, "  %sframe %d%s: %s, %s, starts at %s ms, %s\n", f.ring ? "ring " : "", f.number,
                 where(f.offset).c_str(), plural(f.size, "byte", "bytes").c_str(),
                 plural(f.chunk_count, "chunk", "chunks").c_str(),
                 milliseconds_text(static_cast<double>(f.start_ms)).c_str(), change_words(f.change, false).c_str());
    for (const ChunkFacts& c : f.chunks)
        std::fprintf(out_, "    %s%s: %s, %s\n", type_name(variant_, c).c_str(), where(c.offset).c_str(),
                     plural(c.size, "byte", "bytes").c_str(),
                     c.prefix ? "stepped over" : change_words(c.change).c_str());
}

void TextReport::end(const FileFacts& file, const Summary& s, const std::optional<FaultFacts>& fault)
{
    if (file.open) {
        // Frame number 0 stands for no largest frame, so the summary says "none" rather than
        // naming a frame 0.
        std::string largest = s.largest_frame == 0 ? std::string("none")
                                                   : std::to_string(s.largest_frame) + " (" +
                                                         plural(s.largest_size, "byte", "bytes") + ")";
        std::string used = s.changes_measured ? plural(s.colours_used, "colour", "colours") + " used"
                                              : std::string("colours used not counted");
        std::fprintf(out_, "  summary: %s, one pass %s ms, largest frame %s, %s, %s\n",
                     plural(file.frame_count, "frame", "frames").c_str(), milliseconds_text(s.pass_ms).c_str(),
                     largest.c_str(), used.c_str(), ring_words(s.ring));
        if (s.bytes_after > 0)
            std::fprintf(out_, "  %s after the ring frame, not read\n", plural(s.bytes_after, "byte", "bytes").c_str());
        if (!s.changes_measured)
            std::fprintf(out_, "  changes measured up to frame %d only: the pictures compared reached %s bytes\n",
                         s.measured_frames, grouped(kCompareBudget).c_str());
    }
    if (!fault)
        return;
    // The same fault reads "damaged" in a file that opened and "refused" in one that did not. Only
    // the first kind has good frames to count, and the command that saves them is named only when
    // there is at least one.
    std::fprintf(out_, "  %s: %s\n", file.open ? "damaged" : "refused", fault->message.c_str());
    if (file.open) {
        std::fprintf(out_, "  good frames: %d of %d", s.good_frames, file.frame_count);
        if (s.good_frames > 0)
            std::fprintf(out_, "; %s can save them", kSaveWith);
        std::fputc('\n', out_);
    }
}

}  // namespace fliinfo
