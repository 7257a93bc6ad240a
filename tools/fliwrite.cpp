// vumo-fliwrite: makes a FLI animation from 320 x 200 frames, given as indexed-colour PNG
// pictures or as raw pictures with palettes. Each frame is stored in the smallest form the
// writer finds, and a ring frame after the last leads back to the first.
//
// Exit status: 0 written, 1 a frame, palette or the output could not be used, 2 usage.
#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "fli_writer.h"
#include "fliwrite_options.h"
#include "inputerror.h"
#include "outputfile.h"
#include "pngframe.h"
#include "rawframe.h"

namespace {

enum ExitStatus { kWritten = 0, kFailed = 1, kUsage = 2 };

// The frame count is a signed 16-bit field of the file header.
constexpr std::size_t kMaxFrames = 32767;

struct Frames {
    std::vector<fliwriter::Picture> pictures;
    std::vector<fliwriter::Palette> palettes;
};

Frames read_frames(const fliwrite::Options& options)
{
    Frames frames;
    for (const fliwrite::FrameSource& source : options.frames) {
        if (options.raw) {
            frames.pictures.push_back(fliwrite::read_raw_picture(source.picture));
            frames.palettes.push_back(fliwrite::read_raw_palette(*source.palette));
        } else {
            fliwrite::IndexedFrame frame = fliwrite::read_png_frame(source.picture);
            frames.pictures.push_back(std::move(frame.picture));
            frames.palettes.push_back(std::move(frame.palette));
        }
    }
    return frames;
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
    if (options.frames.size() > kMaxFrames)
        return fail("too many frames: a FLI file holds at most 32767");
    toolsupport::refuse_an_input(options.output, inputs_of(options));
    Frames frames = read_frames(options);
    fliwriter::Bytes file = fliwriter::animation(frames.pictures, frames.palettes, options.speed);
    toolsupport::write_whole(options.output, file);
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
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    }
}
