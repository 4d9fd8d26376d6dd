#pragma once
// The engine's sort for a comparison that can fail: a stable merge sort
// over a buffer owned outside the heap. Runs of 16 are sorted by
// insertion, then merged pairwise with the run width doubling, between
// the buffer and one scratch buffer. Whatever the comparison answers, the
// buffer stays a permutation of its input; its first error ends the sort
// at once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "korva/korva_vm/base/js_error.h"
#include "korva/propagate/propagate.h"

namespace korva {

inline constexpr size_t kMergeSortRun = 16;

// The same sort as a machine that hands out one comparison at a time, for
// a caller that answers them from outside a C++ loop: `pending` names the
// pair to compare (a, the element that stands earlier, and b), `answer`
// takes whether a goes after b and moves on to the next comparison. The
// comparisons come in the same order as `comparator_merge_sort` makes them.
template <class T>
class MergeSortMachine {
  public:
    explicit MergeSortMachine(std::vector<T>& v) : v_(v), n_(v.size()), from_(&v) {
        if (n_ < 2) {
            phase_ = Phase::Done;
            return;
        }
        run_end_ = std::min(n_, kMergeSortRun);
        i_ = 1;
        j_ = 1;
    }
    bool done() const { return phase_ == Phase::Done; }
    // The pair to compare; only while not done.
    const T& first() const { return phase_ == Phase::Insert ? v_[j_ - 1] : (*from_)[i_]; }
    const T& second() const { return phase_ == Phase::Insert ? v_[j_] : (*from_)[j_]; }
    void answer(bool after) {
        if (phase_ == Phase::Insert) {
            if (after) {
                std::swap(v_[j_ - 1], v_[j_]);
                --j_;
            } else {
                j_ = run_;  // this element is in place
            }
        } else {
            (*to_)[out_++] = after ? (*from_)[j_++] : (*from_)[i_++];
        }
        settle();
    }

  private:
    enum class Phase : uint8_t { Insert, Merge, Done };

    // Moves on until a comparison is due or the sort is done.
    void settle() {
        if (phase_ == Phase::Insert) {
            for (;;) {
                if (j_ > run_) return;  // compare v[j - 1] with v[j]
                ++i_;
                while (i_ >= run_end_) {
                    run_ += kMergeSortRun;
                    if (run_ >= n_) break;
                    run_end_ = std::min(n_, run_ + kMergeSortRun);
                    i_ = run_ + 1;
                }
                if (run_ >= n_) break;
                j_ = i_;
            }
            if (n_ <= kMergeSortRun) {
                phase_ = Phase::Done;
                return;
            }
            scratch_ = v_;
            from_ = &v_;
            to_ = &scratch_;
            phase_ = Phase::Merge;
            width_ = kMergeSortRun;
            begin_pair(0);
        }
        for (;;) {
            if (i_ < middle_ && j_ < right_end_) return;  // compare the two heads
            std::copy(from_->begin() + ptrdiff_t(i_), from_->begin() + ptrdiff_t(middle_),
                      to_->begin() + ptrdiff_t(out_));
            out_ += middle_ - i_;
            std::copy(from_->begin() + ptrdiff_t(j_), from_->begin() + ptrdiff_t(right_end_),
                      to_->begin() + ptrdiff_t(out_));
            size_t left = left_ + 2 * width_;
            if (left >= n_) {
                std::swap(from_, to_);
                width_ *= 2;
                if (width_ >= n_) {
                    if (from_ != &v_) v_.swap(*from_);
                    phase_ = Phase::Done;
                    return;
                }
                left = 0;
            }
            begin_pair(left);
        }
    }
    void begin_pair(size_t left) {
        left_ = left;
        middle_ = std::min(n_, left + width_);
        right_end_ = std::min(n_, left + 2 * width_);
        i_ = left;
        j_ = middle_;
        out_ = left;
    }

    std::vector<T>& v_;
    size_t n_;
    Phase phase_ = Phase::Insert;
    // insertion: the run [run, run_end), the element i being placed, now at j
    size_t run_ = 0, run_end_ = 0;
    size_t i_ = 0, j_ = 0;
    // merging: runs of `width` from `from` into `to`, the pair at `left`
    std::vector<T> scratch_;
    std::vector<T>* from_;
    std::vector<T>* to_ = nullptr;
    size_t width_ = 0, left_ = 0, middle_ = 0, right_end_ = 0, out_ = 0;
};

// Sorts `v` stably; `greater(a, b)` answers whether a, the element that
// stands earlier, goes after b, or the error that ends the sort. In the
// insertion phase a is b's left neighbour; in a merge, a is the head of
// the left run and b the head of the right one.
template <class T, class Greater>
JsResult<> comparator_merge_sort(std::vector<T>& v, Greater&& greater) {
    if (v.size() < 2) return {};
    MergeSortMachine<T> machine(v);
    while (!machine.done()) {
        JsResult<bool> after = greater(machine.first(), machine.second());
        KORVA_RETURN_IF_ERROR(after);
        machine.answer(*after);
    }
    return {};
}

}  // namespace korva
