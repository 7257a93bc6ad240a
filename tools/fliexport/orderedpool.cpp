/*
 * Workers draw item numbers from one shared counter and flag what they finish, while the calling
 * thread waits for the flag of the next item in order. One mutex guards both counter and flags,
 * and the callbacks run outside it.
 */
#include "tools/fliexport/orderedpool.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fliexport {

void run_in_order(std::size_t items, int workers, const OrderedWork& work)
{
    std::mutex lock;
    std::condition_variable changed;
    std::vector<bool> finished(items, false);
    std::size_t next_item = 0;
    auto worker = [&] {
        for (;;) {
            std::size_t item;
            {
                std::lock_guard guard(lock);
                if (next_item == items)
                    return;
                item = next_item++;
            }
            work.work(item);
            {
                std::lock_guard guard(lock);
                // vector<bool> packs its flags together, so writing even different items needs the
                // lock.
                finished[item] = true;
            }
            changed.notify_all();
        }
    };
    std::size_t threads = std::min(items, static_cast<std::size_t>(std::max(workers, 1)));
    // Declared after all that the workers use, so that its threads are joined before any of that
    // is destroyed.
    std::vector<std::jthread> pool;
    for (std::size_t i = 0; i < threads; ++i)
        pool.emplace_back(worker);
    for (std::size_t handed = 0; handed < items;) {
        {
            std::unique_lock guard(lock);
            changed.wait_for(guard, work.every, [&] { return finished[handed]; });
            if (!finished[handed]) {
                guard.unlock();
                work.meanwhile();
                continue;
            }
        }
        work.done(handed++);
        work.meanwhile();
    }
}

}  // namespace fliexport
