// The hand-over of whole-frame snapshots from the program's thread to the thread that shows
// them: a triple buffer under one lock. The program copies each snapshot into a slot of its own
// and swaps it with the newest one, so it never waits for the display; the display swaps the
// newest one for the slot it shows, so it always gets the latest frame and skips the ones it
// was too slow for.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>

#include "display/picture.h"

namespace display {

class FrameHandoff {
public:
    FrameHandoff();

    // The program's side. Returns true when the display had taken every earlier snapshot, so
    // that it needs telling that there is a new one (otherwise it has been told already).
    bool publish(const Snapshot& snapshot);

    // The display's side: the newest snapshot if one came since the last call, else null. It
    // stays valid, and unchanged, until the next call.
    const Snapshot* take();
    // When the snapshot that take() returned last was published.
    std::chrono::steady_clock::time_point taken_published() const { return showing_->published; }

private:
    struct Slot {
        Snapshot snapshot;
        std::chrono::steady_clock::time_point published;
    };

    std::mutex mutex_;
    std::unique_ptr<Slot> filling_;  // the program's alone
    std::unique_ptr<Slot> newest_;   // under the lock
    std::unique_ptr<Slot> showing_;  // the display's alone
    bool fresh_ = false;             // under the lock: newest_ has not been taken yet
};

}  // namespace display
