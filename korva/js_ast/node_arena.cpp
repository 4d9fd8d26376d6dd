#include "korva/js_ast/node_arena.h"

#include <cstdint>

#include "korva/korva_meter/meter.h"
#include "platform/system/fatal.h"

namespace korva::js_ast {

using korva_meter::MeteredAllocator;

NodeArena::~NodeArena() {
    for (auto f = finalizers_.rbegin(); f != finalizers_.rend(); ++f) f->destroy(f->object);
    Block* b = head_;
    while (b) {
        Block* next = b->next;
        MeteredAllocator::dealloc(b, b->size, 16);
        b = next;
    }
}

void* NodeArena::allocate(uint32_t size, uint32_t align) {
    if (align > 16 || (align & (align - 1)) != 0)
        platform::fatal_stop("NodeArena: unsupported alignment");
    uintptr_t at = (reinterpret_cast<uintptr_t>(cursor_) + (align - 1)) & ~uintptr_t(align - 1);
    if (cursor_ == nullptr || at + size > reinterpret_cast<uintptr_t>(limit_)) {
        const uint32_t header = (static_cast<uint32_t>(sizeof(Block)) + 15u) & ~15u;
        if (size > 0x7FFF0000u - header)
            platform::fatal_stop("NodeArena: node larger than a block");
        if (size > kMaxBlock - header) {
            // A large list gets a block of its own size, beside the block
            // that small nodes are carved from: a block doubled to fit it
            // would leave up to half of it unused, and the rest of the
            // current block would be abandoned.
            const uint32_t own = header + ((size + 15u) & ~15u);
            void* p = MeteredAllocator::alloc(own, 16);
            if (!p) korva_meter::allocation_failed(own);
            Block* b = static_cast<Block*>(p);
            b->size = own;
            if (head_) {
                b->next = head_->next;
                head_->next = b;
            } else {
                b->next = nullptr;
                head_ = b;
            }
            reserved_ += own;
            return static_cast<char*>(p) + header;
        }
        uint32_t block = next_block_;
        while (block - header < size) block *= 2;
        if (next_block_ < kMaxBlock) next_block_ *= 2;
        void* p = MeteredAllocator::alloc(block, 16);
        if (!p) korva_meter::allocation_failed(block);
        Block* b = static_cast<Block*>(p);
        b->next = head_;
        b->size = block;
        head_ = b;
        reserved_ += block;
        cursor_ = static_cast<char*>(p) + header;
        limit_ = static_cast<char*>(p) + block;
        at = reinterpret_cast<uintptr_t>(cursor_);
    }
    cursor_ = reinterpret_cast<char*>(at + size);
    return reinterpret_cast<void*>(at);
}

}  // namespace korva::js_ast
