#pragma once
// A stable sort of a random-access range by a strict weak order `less`, and
// the merge of two sorted neighbouring runs: elements that are equivalent
// keep their order. The sort puts runs of 16 in order by insertion in
// place; a longer range is then merged pairwise with the run width
// doubling, between the range and one buffer of its length, so a range of
// at most 16 elements is sorted without allocating. The elements need only
// be movable.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace platform {

inline constexpr std::ptrdiff_t kStableSortRun = 16;

namespace stable_sort_detail {

template <class It, class Less>
void insertion_sort(It first, It last, Less& less) {
    if (first == last) return;
    for (It i = std::next(first); i != last; ++i) {
        if (!less(*i, *std::prev(i))) continue;
        typename std::iterator_traits<It>::value_type moving = std::move(*i);
        It hole = i;
        do {
            *hole = std::move(*std::prev(hole));
            --hole;
        } while (hole != first && less(moving, *std::prev(hole)));
        *hole = std::move(moving);
    }
}

// Merges the sorted runs [left, left_end) and [right, right_end), handing
// each element in turn to `write`; on a tie the left run's goes first.
template <class Left, class Right, class Less, class Write>
void merge_runs(Left left, Left left_end, Right right, Right right_end, Less& less, Write& write) {
    while (left != left_end && right != right_end) {
        if (less(*right, *left)) {
            write(std::move(*right));
            ++right;
        } else {
            write(std::move(*left));
            ++left;
        }
    }
    for (; left != left_end; ++left) write(std::move(*left));
    for (; right != right_end; ++right) write(std::move(*right));
}

// One pass of merges of neighbouring runs of `width` of [from, from + n),
// handing the elements in order to `write`.
template <class In, class Less, class Write>
void merge_pass(In from, std::ptrdiff_t n, std::ptrdiff_t width, Less& less, Write write) {
    for (std::ptrdiff_t start = 0; start < n; start += 2 * width) {
        const std::ptrdiff_t middle = std::min(n, start + width);
        const std::ptrdiff_t end = std::min(n, start + 2 * width);
        merge_runs(from + start, from + middle, from + middle, from + end, less, write);
    }
}

// A writer that assigns over the elements from `to` on.
template <class Out>
auto assign_from(Out to) {
    return [to](auto&& element) mutable {
        *to = std::move(element);
        ++to;
    };
}

}  // namespace stable_sort_detail

template <class It, class Less>
void stable_sort(It first, It last, Less less) {
    using namespace stable_sort_detail;
    const std::ptrdiff_t n = last - first;
    for (std::ptrdiff_t start = 0; start < n; start += kStableSortRun)
        insertion_sort(first + start, first + std::min(n, start + kStableSortRun), less);
    if (n <= kStableSortRun) return;

    // The first merge pass fills the buffer; the passes after it go back
    // and forth between the range and the buffer.
    std::vector<typename std::iterator_traits<It>::value_type> buffer;
    buffer.reserve(size_t(n));
    merge_pass(first, n, kStableSortRun, less,
               [&buffer](auto&& element) { buffer.push_back(std::move(element)); });
    bool in_buffer = true;
    for (std::ptrdiff_t width = 2 * kStableSortRun; width < n; width *= 2) {
        if (in_buffer)
            merge_pass(buffer.begin(), n, width, less, assign_from(first));
        else
            merge_pass(first, n, width, less, assign_from(buffer.begin()));
        in_buffer = !in_buffer;
    }
    if (in_buffer) std::move(buffer.begin(), buffer.end(), first);
}

// Merges the sorted runs [first, middle) and [middle, last) into one sorted
// run in their place; the first run is moved to a buffer unless the runs
// are already in order.
template <class It, class Less>
void inplace_merge(It first, It middle, It last, Less less) {
    if (first == middle || middle == last || !less(*middle, *std::prev(middle))) return;
    std::vector<typename std::iterator_traits<It>::value_type> left(
        std::make_move_iterator(first), std::make_move_iterator(middle));
    // The write position stays before the next element of the second run
    // while the buffer holds elements; once it is empty, the rest of the
    // second run is in place.
    auto next = left.begin();
    It right = middle;
    It out = first;
    while (next != left.end() && right != last) {
        if (less(*right, *next)) {
            *out = std::move(*right);
            ++right;
        } else {
            *out = std::move(*next);
            ++next;
        }
        ++out;
    }
    std::move(next, left.end(), out);
}

}  // namespace platform
