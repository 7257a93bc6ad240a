#include "machine/heap.h"

#include <algorithm>

namespace machine {

Heap::Heap(std::uint16_t first_segment, std::uint16_t end_segment) : first_(first_segment), end_(end_segment) {}

std::optional<std::uint16_t> Heap::allocate(std::uint32_t paragraphs)
{
    // Every block owns at least one paragraph, so no two blocks share a segment.
    paragraphs = std::max<std::uint32_t>(paragraphs, 1);
    if (fail_countdown_ > 0 && --fail_countdown_ == 0) {
        fail_countdown_ = 1;  // stays exhausted until a test says otherwise
        return std::nullopt;
    }
    std::uint32_t gap_start = first_;
    for (auto [segment, size] : blocks_) {
        if (segment - gap_start >= paragraphs)
            break;
        gap_start = segment + size;
    }
    // Either the loop stopped at a gap that fits, or gap_start is behind the last block.
    if (end_ < gap_start || end_ - gap_start < paragraphs)
        return std::nullopt;
    auto segment = static_cast<std::uint16_t>(gap_start);
    blocks_[segment] = paragraphs;
    return segment;
}

bool Heap::release(std::uint16_t segment) { return blocks_.erase(segment) == 1; }

std::uint32_t Heap::largest_free() const
{
    std::uint32_t best = 0;
    std::uint32_t gap_start = first_;
    for (auto [segment, size] : blocks_) {
        best = std::max(best, segment - gap_start);
        gap_start = segment + size;
    }
    if (end_ > gap_start)
        best = std::max(best, end_ - gap_start);
    return best;
}

void Heap::limit(std::uint32_t paragraphs) { end_ = std::min<std::uint32_t>(first_ + paragraphs, end_); }

}  // namespace machine
