// Jobs run on several threads, their results taken one by one in the order the jobs were given:
// the frames of an animation are encoded side by side and written in turn.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace fliexport {

template <class Result>
class OrderedJobs {
public:
    // Jobs queued or done and not yet taken: one a thread and a few more, enough that a thread
    // rarely waits for the next, few enough that what they hold stays small (see jobshare.h).
    static constexpr std::size_t kSpareJobs = 4;

    // `take` receives every result, in order, on the thread that adds the jobs.
    OrderedJobs(unsigned threads, std::function<void(Result&&)> take)
        : take_(std::move(take)), most_in_flight_(threads + kSpareJobs)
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
    // stays bounded by a job a thread and kSpareJobs. A job's exception comes out of the call
    // that takes its result.
    void add(std::function<Result()> job)
    {
        while (results_.size() >= most_in_flight_)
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
