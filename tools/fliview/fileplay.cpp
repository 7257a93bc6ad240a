/*
 * Plays one file by going round a single loop: put up the frame that playback is at, wait for a
 * key until that frame's deadline, then either advance the clock or obey the key. Playback decides
 * which frame is due and when, the kept frames supply it from the decoder, and the display shows
 * it. A frame that cannot be had ends the loop: the last good one stays up with the decoder's
 * words until a key. The caller gets back how the file was left and, after a failure, those words.
 */
#include "tools/fliview/fileplay.h"

#include <utility>

#include "viewer/framepicture.h"
#include "viewer/keptframes.h"
#include "viewer/keys.h"
#include "viewer/title.h"

namespace fliview {

namespace {

using viewer::Clock;
using viewer::Command;

// A file of speed 0 shows each frame for one refresh of the display.
long double step_seconds(const decoder::Decoder& decoder, double refresh)
{
    if (decoder.pause() <= 0)
        return refresh;
    // The cast comes first so that the whole sum is done in floating point: a pause of 5 in units
    // of 1/70 gives 5 * 1 / 70, about 0.0714 seconds, where integers would give 0.
    format::TimeUnit unit = decoder.time_unit();
    return static_cast<long double>(decoder.pause()) * unit.numerator / unit.denominator;
}

// Full screen, the zoom and the list of keys: what a held frame still answers to.
bool changes_the_view(Command command)
{
    return command == Command::kFullscreen || command == Command::kOneToOne || command == Command::kZoom ||
           command == Command::kHelp;
}

// The state of one play. It holds the display, the file's description and the steering by
// reference, so all three must outlive it; the decoder it owns, through `kept_`.
class FilePlayer {
public:
    // `aspect_` and `facts_` read the decoder before `kept_` takes it by move, and `kept_` and
    // `playback_` in turn read `facts_`. The frame count is widened to 64 bits before it is
    // doubled, so the product cannot overflow an int.
    FilePlayer(ViewDisplay& display, decoder::Decoder decoder, const FilePlay& file, Steering& steering)
        : display_(display), file_(file), steering_(steering), aspect_(decoder.pixel_aspect()),
          facts_{decoder.frame_count(), decoder.has_ring_frame(), step_seconds(decoder, display.refresh_seconds())},
          kept_(std::move(decoder), std::int64_t{facts_.frame_count} * 2),
          playback_(facts_, {steering.loop, steering.pace, steering.start, steering.paused}, Clock::now())
    {
    }

    Played run()
    {
        if (!bring_up())
            return fault_held();
        for (;;) {
            std::optional<display::KeyPress> key = display_.wait(playback_.next_deadline());
            // No key means that the deadline came first, so time moves playback on; a key leaves
            // that to `obey`.
            if (!key) {
                playback_.advance(Clock::now());
                if (playback_.done())
                    return file_.hold_at_end ? held_at_end() : Played{Leaving::kDone, {}};
                if (!bring_up())
                    return fault_held();
                continue;
            }
            if (std::optional<Leaving> leaving = obey(viewer::command_for(*key))) {
                remember();
                // The empty braces leave `fault` without a value; the caller takes any value
                // there, even an empty text, for a failure.
                return {*leaving, {}};
            }
            if (!bring_up())
                return fault_held();
        }
    }

private:
    // Shows the frame that playback has up, where it changed; false where the file fails first.
    bool bring_up()
    {
        const decoder::Frame* frame = kept_.at(playback_.index());
        if (frame == nullptr) {
            // Where the failing frame lies further on than the one shown, the last good frame may
            // not have been up yet, so it is shown before the fault is reported.
            if (const decoder::Frame* good = kept_.last_good(); good != nullptr && good->index != shown_index_)
                put_up(*good);
            return false;
        }
        // A key such as pause leaves the same frame up, so the picture is not drawn again, but the
        // title is set each time because it is made from the state of playback.
        if (frame->index != shown_index_)
            put_up(*frame);
        display_.set_title(viewer::title_of(file_.name, playback_));
        return true;
    }

    void put_up(const decoder::Frame& frame)
    {
        // `show` takes the picture and leaves another in `picture_`, so it is filled afresh for
        // each frame and must not be read afterwards for what is on display.
        viewer::fill_picture(picture_, frame, aspect_);
        display_.show(picture_);
        shown_index_ = frame.index;
    }

    // Carries out a command and returns a value only when the file is to be left. Next on the last
    // file and previous on the first do nothing, so play goes on.
    std::optional<Leaving> obey(Command command)
    {
        auto now = Clock::now();
        switch (command) {
        case Command::kNone: break;
        case Command::kPause: playback_.toggle_pause(now); break;
        case Command::kStepOn: playback_.step_on(now); break;
        case Command::kStepBack: playback_.step_back(now); break;
        case Command::kFirstFrame: playback_.first_frame(now); break;
        case Command::kLoop: playback_.toggle_loop(); break;
        case Command::kFaster: playback_.faster(); break;
        case Command::kSlower: playback_.slower(); break;
        case Command::kOwnPace: playback_.own_pace(); break;
        case Command::kNextFile:
            if (!file_.last)
                return Leaving::kNextFile;
            break;
        case Command::kPreviousFile:
            if (!file_.first)
                return Leaving::kPreviousFile;
            break;
        case Command::kOneToOne: display_.one_to_one(); break;
        case Command::kZoom: display_.next_zoom(); break;
        case Command::kHelp: display_.show_keys(); break;
        case Command::kFullscreen: display_.toggle_fullscreen(); break;
        case Command::kEnd: return Leaving::kEnd;
        }
        return std::nullopt;
    }

    // The next file starts with the loop and the pace that this one ended with.
    void remember()
    {
        steering_.loop = playback_.looping();
        steering_.pace = playback_.pace();
    }

    // Until a key: those that go elsewhere do, any other goes on to the next file (or ends,
    // after the last). The keys that change only how the picture is shown keep doing that.
    Leaving wait_for_key()
    {
        for (;;) {
            std::optional<display::KeyPress> key = display_.wait(std::nullopt);
            if (!key)
                continue;
            Command command = viewer::command_for(*key);
            if (changes_the_view(command)) {
                // The result can be dropped: none of the four commands let through here makes
                // `obey` return a way to leave.
                obey(command);
                continue;
            }
            if (command == Command::kEnd)
                return Leaving::kEnd;
            // Going between files stops at the ends of the list.
            if (command == Command::kPreviousFile || command == Command::kNextFile) {
                // On the last file the next key is ignored, while a key with no part in moving or
                // viewing falls through to the last line and ends the program.
                if (command == Command::kPreviousFile ? file_.first : file_.last)
                    continue;
                return command == Command::kPreviousFile ? Leaving::kPreviousFile : Leaving::kNextFile;
            }
            return file_.last ? Leaving::kEnd : Leaving::kNextFile;
        }
    }

    Played held_at_end()
    {
        remember();
        return {wait_for_key(), {}};
    }

    // Reached when `bring_up` fails, with the last good frame, if any, already up. The words go to
    // the report, the title and the result, which is how the caller learns of the failure.
    Played fault_held()
    {
        remember();
        std::string words = kept_.decoder().message();
        display_.report("vumo-view: " + file_.name + ": " + words);
        display_.set_title("vumo-view - " + file_.name + " - " + words);
        return {wait_for_key(), words};
    }

    // The order of these members is the order they are initialised in: `facts_` must stay ahead of
    // `kept_`, which empties the decoder, and of `playback_`.
    ViewDisplay& display_;
    const FilePlay& file_;
    Steering& steering_;
    decoder::PixelAspect aspect_;
    viewer::FileFacts facts_;
    viewer::KeptFrames kept_;
    viewer::Playback playback_;
    display::Picture picture_;
    std::int64_t shown_index_ = -1;
};

}  // namespace

Played play_file(ViewDisplay& display, decoder::Decoder decoder, const FilePlay& file, Steering& steering)
{
    FilePlayer player(display, std::move(decoder), file, steering);
    return player.run();
}

}  // namespace fliview
