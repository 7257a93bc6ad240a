/*
 * Carries a single conversion from opening the animation to the line that reports it. The checks
 * that can refuse the job run first, then the schedule is planned, and only then are folders and
 * the sink created. Frames are pulled from the decoder one by one, scaled if asked, matched
 * against the schedule and pushed into the sink, whose finish() gives the byte count for the
 * report. A read failure comes back as a failed result, while refusals and write errors travel as
 * exceptions that convert_file turns into the same kind of result.
 */
#include "tools/fliexport/convertfile.h"

#include <exception>
#include <memory>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

#include "animation/animation.h"
#include "tools/fliexport/exportschedule.h"
#include "tools/fliexport/gifexport.h"
#include "tools/fliexport/outputsize.h"
#include "tools/fliexport/pngexport.h"
#include "tools/fliexport/scaling.h"
#include "tools/fliexport/spritesheet.h"
#include "tools/fliexport/webpexport.h"
#include "tools/toolsupport/shownname.h"

namespace fliexport {

namespace {

using toolsupport::shown_name;

// The unit of the delays the sinks receive: 50 ms is 5 units for a GIF and 50 for the other
// formats.
int units_per_second(Format format) { return format == Format::kGif ? 100 : 1000; }

// PNG frames and sheets keep every frame; the sheet's start times are in ms.
bool keeps_every_frame(Format format) { return format == Format::kPngFrames || format == Format::kSheet; }

std::unique_ptr<FrameSink> make_sink(const Conversion& conversion, const Options& options,
                                     const vumo::Animation& animation, const JobShare& share)
{
    // -1 stands for no transparent option given.
    const int key = options.transparent.value_or(-1);
    const unsigned threads = share.frame_threads;
    switch (conversion.format) {
    case Format::kGif:
        return std::make_unique<GifExport>(conversion.output, !options.once, key, threads, share.kept_bytes);
    case Format::kWebp: return std::make_unique<WebpExport>(conversion.output, !options.once, key, threads);
    // A PNG conversion must come with its pattern, which is dereferenced here and in
    // refuse_the_inputs without a test.
    case Format::kPngFrames: return std::make_unique<PngExport>(*conversion.pattern, key);
    case Format::kSheet: {
        const Scaling scaling{options.scale, options.four_by_three};
        // The layout takes the scaled size because frames reach the sink already scaled, and the
        // file's full frame count because a sheet's schedule merges none.
        SheetLayout layout =
            plan_sheet(conversion.output, animation.frame_count(), scaled_width(animation.width(), scaling),
                       scaled_height(animation.width(), animation.height(), scaling), options.sheet_columns);
        return std::make_unique<SheetExport>(conversion.output, layout, key);
    }
    }
    // Reached only by a format without a case above. The caller dereferences the sink untested, so
    // a new format needs its own case.
    return nullptr;
}

// The output, or for PNG frames the name of any frame, must not be one of the batch's FLI
// files: the export would destroy an animation it reads.
void refuse_the_inputs(const Conversion& conversion, const toolsupport::InputFiles& inputs, int frame_count)
{
    // A sheet writes two files: the JSON is checked here, the picture by the test that follows.
    if (conversion.format == Format::kSheet)
        inputs.refuse_as_output(sheet_json_name(conversion.output));
    if (conversion.format != Format::kPngFrames) {
        inputs.refuse_as_output(conversion.output);
        return;
    }
    for (int number = 1; number <= frame_count; ++number)
        inputs.refuse_as_output(conversion.pattern->name(number));
}

// PNG frames carry no time, so every frame is one; the animations follow the schedule.
Schedule schedule_for(const Conversion& conversion, const Options& options, const vumo::Animation& animation)
{
    ScheduleRequest request;
    request.frame_count = animation.frame_count();
    request.time_unit = animation.time_unit();
    // The pause has to be in the unit set just above, since plan_schedule multiplies the two
    // together.
    request.pause =
        animation.time_unit() == vumo::kMillisecond ? animation.pause_milliseconds() : animation.pause_clock_units();
    request.units_per_second = units_per_second(conversion.format);
    // With a minimum of 0 even two frames whose starts round to the same unit count as far enough
    // apart, so nothing is merged.
    request.min_delay_ms = keeps_every_frame(conversion.format) ? 0 : options.min_delay_ms;
    request.looping = !options.once;
    return plan_schedule(request);
}

// An animation written to standard output itself (through a link to /dev/stdout, say) must not
// have the report mixed into it.
bool is_standard_output(const std::string& output)
{
    struct stat out = {}, standard = {};
    // Equal device and inode mean the same file under whatever name. If either call fails the
    // answer is false and the report stays on standard output.
    return stat(output.c_str(), &out) == 0 && fstat(STDOUT_FILENO, &standard) == 0 && out.st_dev == standard.st_dev &&
           out.st_ino == standard.st_ino;
}

std::string counted(std::int64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Why the pictures written are not the frames read, when they are not.
std::string reasons(const Schedule& schedule, const Pictures& pictures, const Options& options)
{
    std::string why;
    // The first reason opens the bracket and later ones follow a comma; the return closes it only
    // if there was a reason. Merged frames and split pauses together end in "merged into the next,
    // long pauses split)".
    auto add = [&](const std::string& reason) { why += (why.empty() ? " (" : ", ") + reason; };
    if (pictures.folded > 0)
        add("equal frames shown as one");
    if (schedule.merged > 0)
        add("frames due less than " + std::to_string(options.min_delay_ms) +
            " ms after the one before merged into the next");
    if (pictures.split > 0)
        add("long pauses split");
    return why.empty() ? why : why + ")";
}

Converted report(const Conversion& conversion, const Options& options, const vumo::Animation& animation,
                 const Schedule& schedule, const FrameSink& sink, std::uintmax_t bytes)
{
    // Builds the line piece by piece, for example "12 frames, 10 pictures (equal frames shown as
    // one); wrote ".
    Converted done{true, shown_name(conversion.input) + ": ", false};
    Pictures pictures = sink.pictures();
    done.line += counted(animation.frame_count(), "frame", "frames") + ", " +
                 counted(pictures.written, "picture", "pictures") + reasons(schedule, pictures, options) + "; wrote ";
    if (conversion.format == Format::kPngFrames) {
        // The cast relies on make_sink having built a PngExport for this format.
        const auto& png = static_cast<const PngExport&>(sink);
        done.line += shown_name(png.first_name());
        if (pictures.written > 1)
            done.line += " to " + shown_name(png.last_name());
    } else if (conversion.format == Format::kSheet) {
        done.line += shown_name(conversion.output) + " and " + shown_name(sheet_json_name(conversion.output));
    } else {
        done.line += shown_name(conversion.output);
        // Only a GIF or WebP can move the line to standard error.
        done.line_to_error = is_standard_output(conversion.output);
    }
    done.line += ", " + std::to_string(bytes) + " bytes";
    return done;
}

Converted failed(const std::string& message) { return {false, message, true}; }

// Calls `add` with each frame that the schedule shows, at the size asked, and its delay, and
// `done` with every frame decoded.
template <class Add, class Done>
void for_each_slot(vumo::Animation& animation, const Schedule& schedule, const Scaling& scaling, Add add, Done done)
{
    // Slots are in rising frame order, so one index is enough. With slots for frames 0, 2 and 3,
    // frame 1 is decoded and passed to `done` but not to `add`, and the slot index waits at frame
    // 2.
    std::size_t slot = 0;
    // Reused for each scaled frame, so what `add` receives holds only until the next one; anything
    // kept longer must be copied.
    vumo::Frame scaled;
    while (const vumo::Frame* frame = animation.next()) {
        if (slot < schedule.slots.size() && schedule.slots[slot].frame == frame->index) {
            if (!scaling.none())
                scale_frame(*frame, scaling, scaled);
            add(scaling.none() ? *frame : scaled, schedule.slots[slot].delay);
            ++slot;
        }
        done(*frame);
    }
}

// Whether the whole file was read.
template <class Done>
bool export_frames(vumo::Animation& animation, const Schedule& schedule, const Scaling& scaling, FrameSink& sink,
                   Done done)
{
    for_each_slot(
        animation, schedule, scaling, [&](const vumo::Frame& frame, std::int64_t delay) { sink.add(frame, delay); },
        done);
    // The loop stops on a null frame both at the end and on an error; ok() tells the two apart.
    return animation.ok();
}

// A GIF's colour table comes before its frames: the frames are surveyed first, and written from
// what the survey kept, or where it could not keep them all, decoded again.
template <class Done>
bool export_gif(vumo::Animation& animation, const Conversion& conversion, const Schedule& schedule,
                const Scaling& scaling, GifExport& gif, Done done)
{
    // Sees only scheduled frames, already scaled, so changes are between pictures of the output,
    // not neighbouring frames of the file.
    ChangeTracker tracker;
    for_each_slot(
        animation, schedule, scaling,
        [&](const vumo::Frame& frame, std::int64_t delay) { gif.survey(tracker.change(frame, delay)); }, done);
    if (!animation.ok() || gif.kept_all())
        return animation.ok();
    // The first pass ran the decoder to its end, so the file is opened again. Assigning to the
    // caller's object lets its later status and report calls see this second read. Progress has
    // already counted each frame, hence the empty callback.
    animation = vumo::Animation(conversion.input);
    return export_frames(animation, schedule, scaling, gif, [](const vumo::Frame&) {});
}

Converted convert(const Conversion& conversion, const Options& options, const toolsupport::InputFiles& inputs,
                  ProgressLine& progress, std::size_t index, const JobShare& share)
{
    vumo::Animation animation(conversion.input);
    if (!animation.ok())
        return failed(shown_name(conversion.input) + ": " + animation.status().message);
    if (animation.frame_count() <= 0)
        return failed(shown_name(conversion.input) + ": the file holds no frames");
    const Scaling scaling{options.scale, options.four_by_three};
    // Known from the header: a size the output cannot hold is refused before a frame is decoded.
    std::string refused = size_refusal(conversion.format, output_size(animation.width(), animation.height(), scaling));
    if (!refused.empty())
        return failed(shown_name(conversion.input) + ": " + refused);
    // The failures above return before this, so finished() can be called for an index that was
    // never started.
    progress.started(index, animation.frame_count());
    // Must stay ahead of the folders and the sink, so that a refused output leaves nothing
    // created.
    refuse_the_inputs(conversion, inputs, animation.frame_count());
    Schedule schedule = schedule_for(conversion, options, animation);
    make_output_folders(conversion);
    std::unique_ptr<FrameSink> sink = make_sink(conversion, options, animation, share);
    // The index counts from 0, so frame 0 reports one frame done.
    auto done = [&](const vumo::Frame& frame) { progress.frames_done(index, frame.index + 1); };
    bool read = conversion.format == Format::kGif
                    ? export_gif(animation, conversion, schedule, scaling, static_cast<GifExport&>(*sink), done)
                    : export_frames(animation, schedule, scaling, *sink, done);
    // After an incomplete read the sink is destroyed without finish().
    if (!read)
        return failed(shown_name(conversion.input) + ": " + animation.status().message);
    std::uintmax_t bytes = sink->finish();
    return report(conversion, options, animation, schedule, *sink, bytes);
}

}  // namespace

Converted convert_file(const Conversion& conversion, const Options& options, const toolsupport::InputFiles& inputs,
                       ProgressLine& progress, std::size_t index)
{
    // With a single input, its own picture size serves as the largest when the share is worked
    // out.
    const std::size_t picture = largest_picture({conversion.input}, options.scale, options.four_by_three);
    return convert_file(conversion, options, inputs, progress, index, share_jobs(1, 1, picture, this_machine()));
}

Converted convert_file(const Conversion& conversion, const Options& options, const toolsupport::InputFiles& inputs,
                       ProgressLine& progress, std::size_t index, const JobShare& share)
{
    Converted result;
    try {
        result = convert(conversion, options, inputs, progress, index, share);
    } catch (const toolsupport::OutputError& e) {
        // The message is used as it stands; the handlers below put the input's name in front.
        result = failed(e.what());
    } catch (const std::bad_alloc&) {
        // Has to come before the std::exception handler, which would otherwise catch bad_alloc
        // too.
        result = failed(shown_name(conversion.input) + ": out of memory");
    } catch (const std::exception& e) {
        result = failed(shown_name(conversion.input) + ": " + e.what());
    }
    // Runs after success and after each failure caught above, so a failed file is also marked
    // finished.
    progress.finished(index);
    return result;
}

}  // namespace fliexport
