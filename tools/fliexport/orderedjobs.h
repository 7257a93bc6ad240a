// Jobs run on several threads, their results taken one by one in the order the jobs were given:
// the frames of an animation are encoded side by side and written in turn.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace fliexport {

// The threads that encoding one file may use, with `files` converted at once: the machine's
// share for each, up to a number past which the file's decoding and writing, on one thread,
// would not keep up anyway.
inline unsigned encoding_threads(unsigned files = 1)
{
    return std::clamp(std::thread::hardware_concurrency() / std::max(files, 1u), 1u, 8u);
}

template <class Result>
class OrderedJobs {
public:
    // `take` receives every result, in order, on the thread that adds the jobs.
    OrderedJobs(unsigned threads, std::function<void(Result&&)> take)
        : take_(std::move(take)), most_in_flight_(4 * threads)
    {
        for (unsigned i = 0; i < threads; ++i)
            threads_.emplace_back([this] { serve(); });
    }
    ~OrderedJobs()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_)
            t.join();
    }
    OrderedJobs(const OrderedJobs&) = delete;
    OrderedJobs& operator=(const OrderedJobs&) = delete;

    // Queues `job`; first takes the oldest results while too many are waiting, so that memory
    // stays bounded by a few jobs per thread, or with `bounded` false, only those results that
    // are ready, never waiting. A job's exception comes out of the call that takes its result.
    void add(std::function<Result()> job, bool bounded = true)
    {
        while (results_.size() >= most_in_flight_ && bounded)
            take_oldest();
        while (!bounded && !results_.empty() &&
               results_.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            take_oldest();
        std::packaged_task<Result()> task(std::move(job));
        results_.push_back(task.get_future());
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(task));
        }
        wake_.notify_one();
    }

    // Takes every result left.
    void finish()
    {
        while (!results_.empty())
            take_oldest();
    }

private:
    void take_oldest()
    {
        std::future<Result> oldest = std::move(results_.front());
        results_.pop_front();
        take_(oldest.get());
    }

    void serve()
    {
        for (;;) {
            std::packaged_task<Result()> task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_)
                    return;  // an export given up: what is still queued is wanted no more
                task = std::move(queue_.front());
                queue_.pop_front();
            }
            task();
        }
    }

    std::function<void(Result&&)> take_;
    std::size_t most_in_flight_;
    std::deque<std::future<Result>> results_;  // touched only by the adding thread
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<Result()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace fliexport
