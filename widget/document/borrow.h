#pragma once
// A value that one thread borrows either shared or exclusively. A borrow
// that conflicts with one already taken (a re-entrant call from inside an
// operation that holds it) is a broken invariant and stops the process.
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/system/fatal.h"

namespace document {

template <typename T>
class BorrowCell {
  public:
    BorrowCell() = default;
    explicit BorrowCell(T value) : value_(std::move(value)) {}
    BorrowCell(const BorrowCell&) = delete;
    BorrowCell& operator=(const BorrowCell&) = delete;

    class Exclusive {
      public:
        explicit Exclusive(BorrowCell& cell) : cell_(&cell) {
            if (cell.borrows_ != 0) platform::fatal_stop("document::BorrowCell: ", cell.name_);
            cell.borrows_ = -1;
        }
        Exclusive(const Exclusive&) = delete;
        Exclusive& operator=(const Exclusive&) = delete;
        ~Exclusive() { cell_->borrows_ = 0; }
        T& operator*() const { return cell_->value_; }
        T* operator->() const { return &cell_->value_; }

      private:
        BorrowCell* cell_;
    };

    class Shared {
      public:
        explicit Shared(const BorrowCell& cell) : cell_(&cell) {
            if (cell.borrows_ < 0) platform::fatal_stop("document::BorrowCell: ", cell.name_);
            ++cell.borrows_;
        }
        Shared(const Shared&) = delete;
        Shared& operator=(const Shared&) = delete;
        ~Shared() { --cell_->borrows_; }
        const T& operator*() const { return cell_->value_; }
        const T* operator->() const { return &cell_->value_; }

      private:
        const BorrowCell* cell_;
    };

    Exclusive borrow_mut() { return Exclusive(*this); }
    Shared borrow() const { return Shared(*this); }
    // The name that a conflicting borrow reports.
    void set_name(std::string_view name) { name_ = name; }

  private:
    T value_{};
    mutable int32_t borrows_ = 0;  // -1 while borrowed exclusively
    std::string_view name_ = "conflicting borrow";
};

}  // namespace document
