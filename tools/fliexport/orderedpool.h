// Work on many items at once whose results are taken one after another, in the items' order:
// `workers` threads take the items in order, and the calling thread hands each item on as soon
// as it and every item before it are done, so that what it prints reads as if the items had
// been done one by one.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace fliexport {

struct OrderedWork {
    std::function<void(std::size_t)> work;  // on a worker thread; must not throw
    std::function<void(std::size_t)> done;  // on the calling thread, in order of the items
    std::function<void()> meanwhile;        // on the calling thread, at least every `every`
    std::chrono::milliseconds every{100};
};

// Returns once every item is done and handed on.
void run_in_order(std::size_t items, int workers, const OrderedWork& work);

}  // namespace fliexport
