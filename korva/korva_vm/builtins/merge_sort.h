#pragma once
// The engine's sort for a comparison that can fail: a stable merge sort
// over a buffer owned outside the heap. Runs of 16 are sorted by
// insertion, then merged pairwise with the run width doubling, between
// the buffer and one scratch buffer. Whatever the comparison answers, the
// buffer stays a permutation of its input; its first error ends the sort
// at once.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "korva/korva_vm/base/js_error.h"

namespace korva {

inline constexpr size_t kMergeSortRun = 16;

// Sorts `v` stably; `greater(a, b)` answers whether a, the element that
// stands earlier, goes after b, or the error that ends the sort. In the
// insertion phase a is b's left neighbour; in a merge, a is the head of
// the left run and b the head of the right one.
template <class T, class Greater>
JsResult<> comparator_merge_sort(std::vector<T>& v, Greater&& greater) {
    const size_t n = v.size();
    if (n < 2) return {};
    for (size_t run = 0; run < n; run += kMergeSortRun) {
        const size_t end = std::min(n, run + kMergeSortRun);
        for (size_t i = run + 1; i < end; ++i) {
            for (size_t j = i; j > run; --j) {
                JsResult<bool> after = greater(v[j - 1], v[j]);
                if (!after) return fail(after.error());
                if (!*after) break;
                std::swap(v[j - 1], v[j]);
            }
        }
    }
    if (n <= kMergeSortRun) return {};
    std::vector<T> scratch(v);
    std::vector<T>* from = &v;
    std::vector<T>* to = &scratch;
    for (size_t width = kMergeSortRun; width < n; width *= 2) {
        for (size_t left = 0; left < n; left += 2 * width) {
            const size_t middle = std::min(n, left + width);
            const size_t right_end = std::min(n, left + 2 * width);
            size_t i = left, j = middle, out = left;
            while (i < middle && j < right_end) {
                JsResult<bool> after = greater((*from)[i], (*from)[j]);
                if (!after) return fail(after.error());
                (*to)[out++] = *after ? (*from)[j++] : (*from)[i++];
            }
            std::copy((*from).begin() + ptrdiff_t(i), (*from).begin() + ptrdiff_t(middle), to->begin() + ptrdiff_t(out));
            out += middle - i;
            std::copy((*from).begin() + ptrdiff_t(j), (*from).begin() + ptrdiff_t(right_end), to->begin() + ptrdiff_t(out));
        }
        std::swap(from, to);
    }
    if (from != &v) v.swap(*from);
    return {};
}

}  // namespace korva
