// The heap in conventional memory, handed out in paragraphs (16 bytes) as DOS does.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

namespace machine {

class Heap {
public:
    Heap(std::uint16_t first_segment, std::uint16_t end_segment);

    // First fit; nothing when no gap is large enough or an injected failure is due.
    std::optional<std::uint16_t> allocate(std::uint32_t paragraphs);
    bool release(std::uint16_t segment);
    std::uint32_t largest_free() const;

    std::uint32_t blocks_in_use() const { return static_cast<std::uint32_t>(blocks_.size()); }
    std::uint32_t capacity() const { return end_ - first_; }

    // For tests: shrink the heap to this many paragraphs, or make allocations fail from the
    // `n`th one on (1 = the next one).
    void limit(std::uint32_t paragraphs);
    void fail_from(int n) { fail_countdown_ = n; }

private:
    std::uint16_t first_;
    std::uint32_t end_;                              // one past the last paragraph
    std::map<std::uint16_t, std::uint32_t> blocks_;  // segment -> paragraphs
    int fail_countdown_ = 0;
};

}  // namespace machine
