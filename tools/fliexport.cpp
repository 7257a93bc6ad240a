// vumo-fliexport: converts a FLI animation to an animated GIF, a lossless animated WebP or one
// indexed PNG per frame, decoded by vumo's own library: frames 1 to N in the colours vumo shows,
// each starting within half a unit of the format's time of when vumo would show it.
//
// Exit status: 0 written, 1 the FLI file or the output failed, or the output is the FLI file
// (nothing written), 2 usage.
#include <csignal>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "animation/animation.h"
#include "exportschedule.h"
#include "fliexport_options.h"
#include "gifexport.h"
#include "outputfile.h"
#include "pngexport.h"
#include "progressline.h"
#include "webpexport.h"

namespace {

using fliexport::Format;

enum ExitStatus { kWritten = 0, kFailed = 1, kUsage = 2 };

int fail(const std::string& message)
{
    std::fprintf(stderr, "vumo-fliexport: %s\n", message.c_str());
    return kFailed;
}

int units_per_second(Format format) { return format == Format::kGif ? 100 : 1000; }

std::unique_ptr<fliexport::FrameSink> make_sink(const fliexport::Options& options)
{
    switch (options.format) {
    case Format::kGif: return std::make_unique<fliexport::GifExport>(options.output, !options.once);
    case Format::kWebp: return std::make_unique<fliexport::WebpExport>(options.output, !options.once);
    case Format::kPngFrames: return std::make_unique<fliexport::PngExport>(*options.pattern);
    }
    return nullptr;
}

// The output, or for PNG frames the name of any frame, must not be the FLI file: the export
// would destroy the animation it reads.
void refuse_the_input(const fliexport::Options& options, int frame_count)
{
    const std::string inputs[] = {options.input};
    if (options.format != Format::kPngFrames) {
        toolsupport::refuse_an_input(options.output, inputs);
        return;
    }
    for (int number = 1; number <= frame_count; ++number)
        toolsupport::refuse_an_input(options.pattern->name(number), inputs);
}

// PNG frames carry no time, so every frame is one; the animations follow the schedule.
fliexport::Schedule schedule_for(const fliexport::Options& options, const vumo::Animation& animation)
{
    fliexport::ScheduleRequest request;
    request.frame_count = animation.frame_count();
    request.pause_units = animation.pause_units();
    request.units_per_second = units_per_second(options.format);
    request.min_delay_ms = options.format == Format::kPngFrames ? 0 : options.min_delay_ms;
    request.looping = !options.once;
    return fliexport::plan_schedule(request);
}

// An animation written to standard output itself (through a link to /dev/stdout, say) must not
// have the report mixed into it.
std::FILE* report_stream(const std::string& output)
{
    struct stat out = {}, standard = {};
    if (stat(output.c_str(), &out) == 0 && fstat(STDOUT_FILENO, &standard) == 0 && out.st_dev == standard.st_dev &&
        out.st_ino == standard.st_ino)
        return stderr;
    return stdout;
}

void report(const fliexport::Options& options, const fliexport::Schedule& schedule, std::uintmax_t bytes,
            const fliexport::FrameSink& sink)
{
    std::size_t frames = schedule.slots.size();
    if (options.format == Format::kPngFrames) {
        const auto& png = static_cast<const fliexport::PngExport&>(sink);
        std::printf("vumo-fliexport: wrote %zu frames, %s to %s: %ju bytes\n", frames, png.first_name().c_str(),
                    png.last_name().c_str(), bytes);
        return;
    }
    std::FILE* stream = report_stream(options.output);
    std::fprintf(stream, "vumo-fliexport: wrote %s: %zu frames, %ju bytes\n", options.output.c_str(), frames, bytes);
    if (schedule.merged > 0) {
        std::fprintf(stream, "vumo-fliexport: merged %lld frames due less than %d ms after the one before into the next\n",
                    static_cast<long long>(schedule.merged), options.min_delay_ms);
    }
}

// Calls `add` with each frame that the schedule shows and its delay.
template <class Add>
void for_each_slot(vumo::Animation& animation, const fliexport::Schedule& schedule, Add add)
{
    std::size_t slot = 0;
    while (const vumo::Frame* frame = animation.next()) {
        if (slot < schedule.slots.size() && schedule.slots[slot].frame == frame->index) {
            add(*frame, schedule.slots[slot].delay);
            ++slot;
        }
    }
}

// A GIF's colour table comes before its frames: the frames are surveyed first, and written
// from what the survey kept, or where it could not keep them all, decoded again.
bool export_gif(std::unique_ptr<vumo::Animation>& animation, const fliexport::Options& options,
                const fliexport::Schedule& schedule, fliexport::GifExport& gif, fliexport::ProgressLine& progress)
{
    fliexport::ChangeTracker tracker;
    for_each_slot(*animation, schedule, [&](const vumo::Frame& frame, std::int64_t delay) {
        gif.survey(tracker.change(frame, delay));
        progress.update(frame.index + 1);
    });
    if (!animation->ok() || gif.kept_all())
        return animation->ok();
    animation.reset();  // one machine at a time
    animation = std::make_unique<vumo::Animation>(options.input);
    for_each_slot(*animation, schedule, [&](const vumo::Frame& frame, std::int64_t delay) { gif.add(frame, delay); });
    return animation->ok();
}

int run(const fliexport::Options& options)
{
    auto animation = std::make_unique<vumo::Animation>(options.input);
    if (!animation->ok())
        return fail(options.input + ": " + animation->status().message);
    if (animation->frame_count() <= 0)
        return fail(options.input + ": the file holds no frames");
    refuse_the_input(options, animation->frame_count());
    fliexport::Schedule schedule = schedule_for(options, *animation);
    std::unique_ptr<fliexport::FrameSink> sink = make_sink(options);
    fliexport::ProgressLine progress(animation->frame_count());
    if (options.format == Format::kGif) {
        export_gif(animation, options, schedule, static_cast<fliexport::GifExport&>(*sink), progress);
    } else {
        for_each_slot(*animation, schedule, [&](const vumo::Frame& frame, std::int64_t delay) {
            sink->add(frame, delay);
            progress.update(frame.index + 1);
        });
    }
    progress.clear();
    if (!animation->ok())
        return fail(options.input + ": " + animation->status().message);
    std::uintmax_t bytes = sink->finish();
    report(options, schedule, bytes, *sink);
    return kWritten;
}

}  // namespace

int main(int argc, char** argv)
{
    // Past a file-size limit (ulimit -f) a write then fails with EFBIG, which the tool reports
    // and cleans up after, instead of the signal ending it in the middle of the file.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    fliexport::Options options;
    try {
        options = fliexport::parse_options(args);
    } catch (const fliexport::UsageError& e) {
        std::fprintf(stderr, "vumo-fliexport: %s\n%s", e.what(), fliexport::kUsage);
        return kUsage;
    }
    if (options.help) {
        std::fputs(fliexport::kUsage, stdout);
        std::fputs(fliexport::kHelp, stdout);
        return kWritten;
    }
    try {
        return run(options);
    } catch (const toolsupport::OutputError& e) {
        return fail(e.what());
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    }
}
