// vumo-view: plays FLI and FLC files one after another through the host decoder, in a window
// (or the terminal where no window can be shown), each at its exact pace and shape, with the
// keys of a viewer: pause, a frame on and back, loop, faster and slower, the next file and the
// one before.
//
// Exit status: 0 every file played, 1 a file could not be opened or failed part way, 2 usage;
// SIGINT and SIGTERM end it at once with 128 + the signal.
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "display/window/sdlwindow.h"
#include "tools/fliview/fileplay.h"
#include "tools/fliview/fliview_options.h"
#include "tools/fliview/terminaldisplay.h"
#include "tools/fliview/viewsignals.h"
#include "tools/fliview/viewinput.h"
#include "tools/fliview/windowdisplay.h"
#include "tools/toolsupport/shownname.h"
#include "viewer/framepicture.h"
#include "viewer/keys.h"

namespace {

using namespace fliview;

enum ExitStatus { kPlayed = 0, kFailed = 1, kWrongUsage = 2 };

struct Opened {
    std::optional<decoder::Decoder> decoder;
    std::string problem;  // where it cannot be played: why
};

Opened open_file(const std::string& name)
{
    ViewInput input = open_view_input(name, 2);
    if (!input.problem.empty())
        return {std::nullopt, input.problem};
    if (input.decoder.status() < 0)
        return {std::nullopt, input.decoder.message()};
    if (input.decoder.frame_count() <= 0)
        return {std::nullopt, "no frames"};
    return {std::move(input.decoder), {}};
}

// The display, opened for the first file that opens, and kept for the others: the window, or
// the terminal where no window can be shown or --terminal asks for it.
class Viewer {
public:
    explicit Viewer(const Options& options)
        : options_(options), steering_{options.loop, options.pace, options.start, options.paused}
    {
    }

    int run()
    {
        const std::vector<std::string>& files = options_.files;
        int at = 0;
        int direction = 1;
        bool failed = false;
        bool held = false;
        while (at >= 0 && at < static_cast<int>(files.size())) {
            std::string name = toolsupport::shown_name(files[static_cast<std::size_t>(at)]);
            Opened opened = open_file(files[static_cast<std::size_t>(at)]);
            if (!opened.decoder) {
                report("vumo-view: " + name + ": " + opened.problem);
                failed = true;
                at += direction;
                continue;
            }
            if (!display_ && !open_display(*opened.decoder))
                return kFailed;
            bool last = at + 1 == static_cast<int>(files.size());
            FilePlay file{name, at == 0, last, last};
            Played played = play_file(*display_, std::move(*opened.decoder), file, steering_);
            failed = failed || played.fault.has_value();
            held = last || played.fault.has_value();
            if (played.leaving == Leaving::kEnd)
                return finish(failed);
            direction = played.leaving == Leaving::kPreviousFile ? -1 : 1;
            at += direction;
        }
        // Files that could not be opened after the last one played: its last frame still stays
        // until a key, as it does after the last file.
        if (display_ && !held)
            hold();
        return finish(failed);
    }

private:
    // The display opens for the first picture's size and shape.
    bool open_display(decoder::Decoder& decoder)
    {
        display::Picture first;
        first.width = decoder.width();
        first.height = decoder.height();
        first.indices.assign(static_cast<std::size_t>(first.width) * static_cast<std::size_t>(first.height), 0);
        decoder::PixelAspect aspect = decoder.pixel_aspect();
        first.shape = {aspect.across, aspect.down};
        if (!options_.terminal) {
            // A server that closes the display's connection makes its writes fail, not end the process.
            display::keep_broken_connections_quiet();
            try {
                display_ = std::make_unique<WindowDisplay>(first, options_.fullscreen);
                return true;
            } catch (const display::NoDisplay&) {
                // the terminal, then
            } catch (const std::exception& failure) {
                std::fprintf(stderr, "vumo-view: can't open a window: %s\n", failure.what());
                return false;
            }
        }
        if (std::unique_ptr<display::PictureTerminal> opened = display::PictureTerminal::open(first)) {
            auto terminal = std::make_unique<TerminalDisplay>(std::move(opened));
            terminal_ = terminal.get();
            display_ = std::move(terminal);
            return true;
        }
        std::fputs(options_.terminal ? "vumo-view: the terminal on standard output cannot show the pictures\n"
                                     : "vumo-view: no window can be shown here, and the terminal on standard output "
                                       "cannot show the pictures\n",
                   stderr);
        return false;
    }

    void report(const std::string& line)
    {
        if (display_) {
            display_->report(line);
            return;
        }
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    }

    int finish(bool failed)
    {
        if (terminal_ != nullptr)
            terminal_->close();
        return failed ? kFailed : kPlayed;
    }

    void hold()
    {
        for (;;) {
            std::optional<display::KeyPress> key = display_->wait(std::nullopt);
            viewer::Command command = key ? viewer::command_for(*key) : viewer::Command::kNone;
            if (command == viewer::Command::kFullscreen)
                display_->toggle_fullscreen();
            else if (command == viewer::Command::kOneToOne)
                display_->one_to_one();
            else if (command == viewer::Command::kZoom)
                display_->next_zoom();
            else if (command == viewer::Command::kHelp)
                display_->show_keys();
            else if (key)
                return;
        }
    }

    const Options& options_;
    Steering steering_;
    std::unique_ptr<ViewDisplay> display_;
    TerminalDisplay* terminal_ = nullptr;  // display_, where it is the terminal
};

int usage_error(const std::string& message)
{
    std::fprintf(stderr, "vumo-view: %s\n%s", message.c_str(), kUsage);
    return kWrongUsage;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    Options options;
    try {
        options = parse_options(args);
    } catch (const UsageError& e) {
        return usage_error(e.what());
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        std::fputs(viewer::kKeyHelp, stdout);
        return kPlayed;
    }
    if (options.version) {
        std::puts("vumo-view " VUMO_VERSION);
        return kPlayed;
    }
    handle_signals();
    Viewer viewer(options);
    int status = viewer.run();
    // The window goes with the process, as vumo's does: taking SDL and the display's drivers
    // down first only gives their libraries the chance to leave what they never freed.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}
