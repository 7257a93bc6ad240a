/*
 * Counts every snapshot shown and keeps the latest, up to keep_ of them.
 */
#include "machine/headless.h"

namespace machine {

void HeadlessMonitor::show(const Snapshot& snapshot)
{
    ++shown_;
    // With keep_ at 0 the size test below would match and pop an empty deque.
    if (keep_ == 0)
        return;
    if (snapshots_.size() == keep_)
        snapshots_.pop_front();
    snapshots_.push_back(snapshot);
}

}  // namespace machine
