// vumo-fliwrite: makes a FLI animation from 320 x 200 frames, or an FLC animation from frames of
// any one size, given as indexed-colour PNG pictures or as raw pictures with palettes. Each
// frame is stored in the smallest form the writer finds, and a ring frame after the last leads
// back to the first.
//
// The frames are streamed: each is read, encoded and written before the next is read, so the
// tool holds the first picture (for the ring frame), the one before and the one being encoded,
// whatever the number of frames.
//
// Exit status: 0 written, 1 a frame, palette or the output could not be used, 2 usage.
#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "tools/fliwrite/animationwriter.h"
#include "tools/fliwrite/fliwrite_options.h"
#include "tools/fliwrite/inputerror.h"
#include "tools/fliwrite/pngframe.h"
#include "tools/fliwrite/rawframe.h"
#include "tools/toolsupport/outputfile.h"
#include "tools/writer/flc_writer.h"
#include "tools/writer/fli_writer.h"

namespace {

enum ExitStatus { kWritten = 0, kFailed = 1, kUsage = 2 };

constexpr writer::PictureSize kFliSize{writer::kWidth, writer::kHeight};

fliwrite::InputFrame read_frame(const fliwrite::Options& options, const fliwrite::FrameSource& source)
{
    if (options.raw)
        return {kFliSize, fliwrite::read_raw_picture(source.picture), fliwrite::read_raw_palette(*source.palette),
                true};
    fliwrite::IndexedFrame frame = fliwrite::read_png_frame(source.picture);
    return {frame.size, std::move(frame.picture), std::move(frame.palette), false};
}

// Every file the tool reads: the frames, and the palettes of raw ones.
std::vector<std::string> inputs_of(const fliwrite::Options& options)
{
    std::vector<std::string> inputs;
    for (const fliwrite::FrameSource& source : options.frames) {
        inputs.push_back(source.picture);
        if (source.palette)
            inputs.push_back(*source.palette);
    }
    return inputs;
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "vumo-fliwrite: %s\n", message.c_str());
    return kFailed;
}

int run(const fliwrite::Options& options)
{
    if (options.frames.size() > writer::kMaxFlcFrames)
        return fail("too many frames: an FLC file holds at most 65535, a FLI file 32767");
    toolsupport::refuse_an_input(options.output, inputs_of(options));
    fliwrite::AnimationWriter writer(options);
    for (const fliwrite::FrameSource& source : options.frames)
        writer.add(read_frame(options, source), source.picture);
    writer.finish();
    return kWritten;
}

}  // namespace

int main(int argc, char** argv)
{
    // Past a file-size limit (ulimit -f) a write then fails with EFBIG, which the tool reports
    // and cleans up after, instead of the signal ending it in the middle of the file.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    fliwrite::Options options;
    try {
        options = fliwrite::parse_options(args);
    } catch (const fliwrite::UsageError& e) {
        std::fprintf(stderr, "vumo-fliwrite: %s\n%s", e.what(), fliwrite::kUsage);
        return kUsage;
    }
    if (options.help) {
        std::fputs(fliwrite::kUsage, stdout);
        std::fputs(fliwrite::kHelp, stdout);
        return kWritten;
    }
    if (options.version) {
        std::puts("vumo-fliwrite " VUMO_VERSION);
        return kWritten;
    }
    try {
        return run(options);
    } catch (const fliwrite::InputError& e) {
        return fail(e.what());
    } catch (const toolsupport::OutputError& e) {
        return fail(e.what());
    } catch (const fliwrite::Refusal& e) {
        return fail(e.what());
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    }
}
