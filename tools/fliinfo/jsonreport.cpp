/*
 * Writes each inspected file as one JSON object on a line of its own. file() opens the object and,
 * if frames are wanted, the array that frame() adds to; end() closes the array and appends the
 * summary and the fault. One writer carries the open levels from call to call, so the calls must
 * come in that order. The text is passed to the stream after each call, so that no more than one
 * frame's worth is held.
 */
#include "tools/fliinfo/reports.h"

namespace fliinfo {

namespace {

const char* variant_name(Variant variant)
{
    switch (variant) {
    case Variant::kFli: return "FLI";
    case Variant::kFlc: return "FLC";
    case Variant::kNone:
    case Variant::kOther: break;
    }
    // Null becomes a JSON null in the document, for a missing header as for a foreign type word.
    return nullptr;
}

void offset_value(JsonWriter& json, std::int64_t offset)
{
    // A negative offset or length means there is none, and is written as null so that no reader
    // takes -1 for a position.
    if (offset < 0)
        json.null();
    else
        json.value(offset);
}

void change_fields(JsonWriter& json, const Change& c, bool counted = true)
{
    // Frames pass counted as false: their line and pixel sums count a pixel twice if two chunks
    // change it, so those keys are left out. Where nothing was measured the counts are null, not
    // 0.
    json.key("colours_changed").value(c.colours).key("measured").value(c.measured);
    if (counted && c.measured)
        json.key("lines_changed").value(c.lines).key("pixels_changed").value(c.pixels);
    else if (counted)
        json.key("lines_changed").null().key("pixels_changed").null();
    json.key("changed");
    // Null stands both for no change and for one not measured; the "measured" key before it tells
    // them apart.
    if (c.empty() || !c.measured) {
        json.null();
        return;
    }
    json.begin_object().key("left").value(c.left).key("top").value(c.top);
    json.key("width").value(c.width).key("height").value(c.height).end_object();
}

void header_fields(JsonWriter& json, const FileFacts& f)
{
    const format::FileHeader* h = f.header;
    json.key("header");
    if (!h) {
        json.null();
        return;
    }
    json.begin_object().key("type").value(int{h->type}).key("size").value(h->size);
    // Of a foreign type, only the type word and the size are given; the fields below are read as
    // FLI or FLC lays them out.
    if (f.variant == Variant::kFli || f.variant == Variant::kFlc) {
        json.key("frames").value(int{h->frames}).key("width").value(int{h->width}).key("height").value(int{h->height});
        json.key("depth").value(int{h->depth}).key("flags").value(int{h->flags}).key("speed").value(h->speed);
    }
    if (f.variant == Variant::kFlc) {
        json.key("aspect_dx").value(int{h->aspect_dx}).key("aspect_dy").value(int{h->aspect_dy});
        json.key("oframe1").value(h->oframe1).key("oframe2").value(h->oframe2);
        json.key("created").value(h->created).key("creator").value(h->creator);
        json.key("updated").value(h->updated).key("updater").value(h->updater);
    }
    json.end_object();
}

}  // namespace

void JsonReport::flush()
{
    std::string text = json_.take();
    std::fwrite(text.data(), 1, text.size(), out_);
}

void JsonReport::file(const FileFacts& f)
{
    // Kept because frame() is not told the variant, yet needs it to name chunks.
    variant_ = f.variant;
    json_.begin_object().key("schema").value(kSchema).key("file").value(f.name).key("bytes");
    offset_value(json_, f.length);
    json_.key("variant");
    if (const char* name = variant_name(f.variant))
        json_.value(name);
    else
        json_.null();
    header_fields(json_, f);
    // These keys are absent, not null, for a file the decoder refused; the header above still
    // shows what was read.
    if (f.open) {
        json_.key("width").value(f.width).key("height").value(f.height).key("frame_count").value(f.frame_count);
        json_.key("pause").value(f.pause).key("pause_unit").value(f.variant == Variant::kFli ? "clock units" : "ms");
        // The writer takes integers but no doubles, so the number goes in as finished text.
        json_.key("pause_ms").raw_number(milliseconds_text(f.pause_ms));
        json_.key("pixel_aspect").begin_array().value(f.aspect.across).value(f.aspect.down).end_array();
    }
    // The array stays open across the frame() calls, and end() closes it under the same condition.
    if (frames_)
        json_.key("frames").begin_array();
    flush();
}

void JsonReport::frame(const FrameFacts& f)
{
    if (!frames_)
        return;
    json_.begin_object().key("number").value(f.number).key("ring").value(f.ring).key("offset");
    offset_value(json_, f.offset);
    json_.key("size").value(f.size).key("chunk_count").value(f.chunk_count);
    json_.key("start_ms").value(f.start_ms);
    if (variant_ == Variant::kFli)
        json_.key("start_clock_units").value(f.start_clock_units);
    change_fields(json_, f.change, false);
    json_.key("chunks").begin_array();
    for (const ChunkFacts& c : f.chunks) {
        // A prefix chunk is named as such whatever its type word; a type the variant does not know
        // gets null.
        const char* name = c.prefix ? "prefix" : chunk_name(variant_, c.type);
        json_.begin_object().key("type").value(int{c.type}).key("name");
        if (name)
            json_.value(name);
        else
            json_.null();
        json_.key("offset");
        offset_value(json_, c.offset);
        json_.key("size").value(c.size);
        // Prefix chunks are stepped over, so they have no change to tell.
        if (!c.prefix)
            change_fields(json_, c.change);
        json_.end_object();
    }
    json_.end_array().end_object();
    flush();
}

void JsonReport::end(const FileFacts& file, const Summary& s, const std::optional<FaultFacts>& fault)
{
    // Needed for a refused file too: its array was opened and stays empty.
    if (frames_)
        json_.end_array();
    json_.key("summary");
    if (file.open) {
        json_.begin_object().key("frames").value(file.frame_count).key("good_frames").value(s.good_frames);
        json_.key("pass_ms").raw_number(milliseconds_text(s.pass_ms)).key("largest_frame");
        // Frames are numbered from 1, so 0 means that none was recorded as the largest.
        if (s.largest_frame == 0)
            json_.null();
        else
            json_.begin_object().key("number").value(s.largest_frame).key("size").value(s.largest_size).end_object();
        json_.key("colours_used");
        // Frames past the budget were not scanned, so the count could be too low and is withheld.
        if (s.changes_measured)
            json_.value(s.colours_used);
        else
            json_.null();
        json_.key("changes_measured").value(s.changes_measured);
        const char* ring = s.ring == Ring::kAbsent     ? "absent"
                           : s.ring == Ring::kSeamless ? "seamless"
                           : s.ring == Ring::kDamaged  ? "damaged"
                                                       : "not seamless";
        json_.key("bytes_after_ring_frame").value(s.bytes_after);
        // False for an absent or damaged ring frame as well; "ring_frame" says which case it is.
        json_.key("ring_frame").value(ring).key("loops_seamlessly").value(s.ring == Ring::kSeamless).end_object();
    } else {
        json_.null();
    }
    // Agrees with what inspect() returns: whole means that no fault was found.
    json_.key("whole").value(!fault).key("fault");
    if (!fault) {
        json_.null();
    } else {
        json_.begin_object().key("code").value(fault->code).key("reason").value(fault->reason);
        json_.key("message").value(fault->message).key("frame");
        // 0 marks a fault found at open, before any frame.
        if (fault->frame == 0)
            json_.null();
        else
            json_.value(fault->frame);
        json_.key("ring").value(fault->ring).key("offset");
        offset_value(json_, fault->offset);
        json_.key("save_with");
        // Given only if at least one frame was read whole, as otherwise there is nothing to save.
        if (file.open && s.good_frames > 0)
            json_.value(kSaveWith);
        else
            json_.null();
        json_.end_object();
    }
    json_.end_object();
    flush();
    // Written straight to the stream, so it must follow the flush, or it would land ahead of the
    // end of the document.
    std::fputc('\n', out_);
}

}  // namespace fliinfo
