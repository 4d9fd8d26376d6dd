/*
 * Implements the storage behind the parse tree and the checked ways to read it. Child lists are
 * power-of-two runs in a NodeArena and attribute lists are blocks in an AttributeHeap; both cut
 * their pieces from large chunks that stay in place. A ParseOutput owns both stores together with
 * its nodes: a copy rebuilds the child runs in an arena of its own, and a move assignment keeps
 * the old stores alive until the old nodes are gone. The accessors at the end check index, node
 * type and variant before they hand out data.
 */
#include "vireolay/html_parser/mod.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "vireolay/base/invariant.h"
#include "vireolay/html/strings.h"

namespace vireolay::html_parser {

namespace {

// Every node is as wide as the widest variant; the document's must not be it.
static_assert(sizeof(DocumentData) <= sizeof(ElementData));

const ParseNode& node_at(const std::vector<ParseNode>& nodes, uint32_t index) {
    if (index >= nodes.size()) {
        vireolay::invariant_failed("parse node index " + std::to_string(index) +
                                   " out of bounds (" + std::to_string(nodes.size()) + " nodes)");
    }
    return nodes[index];
}

[[noreturn]] void wrong_type(const ParseNode& node, std::string_view ending) {
    vireolay::invariant_failed("a node of type " +
                               std::to_string(static_cast<uint32_t>(node.node_type)) +
                               std::string(ending));
}

// Templates carry ElementData like other elements, so both types pass.
bool is_element_type(NodeType type) {
    return type == NodeType::Element || type == NodeType::Template;
}

bool is_text_type(NodeType type) {
    return type == NodeType::Text || type == NodeType::CData || type == NodeType::Comment ||
           type == NodeType::Whitespace;
}

}  // namespace

uint32_t NodeList::at(size_t i) const {
    if (i >= size_) {
        vireolay::invariant_failed("child " + std::to_string(i) + " of a node with " +
                                   std::to_string(size_) + " children");
    }
    return data_[i];
}

// Compares the entries and not the runs, so equal lists of two trees compare equal whatever their
// capacities.
bool operator==(const NodeList& a, const NodeList& b) {
    return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
}

// The runs stay where they are, so lists made by `other` remain valid and now depend on this
// arena. The spare runs move too; left behind, they would let `other` hand out memory it no longer
// owns.
NodeArena& NodeArena::operator=(NodeArena&& other) noexcept {
    if (this == &other) return *this;
    chunks_ = std::move(other.chunks_);
    free_ = std::exchange(other.free_, nullptr);
    free_entries_ = std::exchange(other.free_entries_, 0);
    next_chunk_ = std::exchange(other.next_chunk_, 0);
    spare_ = std::exchange(other.spare_, {});
    other.chunks_.clear();
    return *this;
}

namespace {

// The smallest run, and the most entries a chunk is taken with unless one
// run needs more.
constexpr uint32_t kSmallestRun = 4;
constexpr size_t kLargestChunk = size_t{1} << 20;

// Capacities are powers of two, so the trailing zeros give the base-2 logarithm: 4 is class 2, 32
// is class 5.
size_t class_of(uint32_t capacity) {
    return static_cast<size_t>(std::countr_zero(capacity));
}

// The entries the lists of `nodes` take as runs of their own.
size_t run_entries(const std::vector<ParseNode>& nodes) {
    // Rounds as NodeArena::copy does, so the sum is the room a copied tree needs: lists of 2, 5
    // and 8 entries count 4 + 8 + 8 = 20.
    size_t total = 0;
    for (const ParseNode& node : nodes) {
        const NodeList* list = nullptr;
        if (const auto* d = std::get_if<DocumentData>(&node.data)) list = &d->children;
        if (const auto* e = std::get_if<ElementData>(&node.data)) list = &e->children;
        if (list != nullptr && !list->empty())
            total += std::max<size_t>(kSmallestRun, std::bit_ceil(list->size()));
    }
    return total;
}

}  // namespace

// Tries a spare run of this class first, then the rest of the last chunk, then a new chunk.
// `capacity` must be a power of two of at least kSmallestRun, because class_of and the link in
// spare runs depend on it.
uint32_t* NodeArena::take(uint32_t capacity) {
    uint32_t*& spare = spare_[class_of(capacity)];
    if (spare != nullptr) {
        uint32_t* run = spare;
        // The first bytes of a spare run hold the pointer to the next spare run; taking the run
        // makes that one the head.
        std::memcpy(&spare, run, sizeof spare);
        return run;
    }
    if (free_entries_ < capacity) {
        // What is left of the chunk stays unused; runs are never split.
        const size_t entries = std::max<size_t>(
            capacity, std::clamp<size_t>(next_chunk_, kSmallestRun * 64, kLargestChunk));
        // From a start value of 0 the chunks hold 256, 512, 1024 entries and so on up to
        // kLargestChunk; a run larger than that gets a chunk of its own size.
        next_chunk_ = std::min(entries * 2, kLargestChunk);
        chunks_.push_back(std::make_unique_for_overwrite<uint32_t[]>(entries));
        free_ = chunks_.back().get();
        free_entries_ = entries;
    }
    uint32_t* run = free_;
    free_ += capacity;
    free_entries_ -= capacity;
    return run;
}

// Puts the run at the head of its class. The link overwrites the first entries, so the caller must
// have copied them out before.
void NodeArena::give_back(uint32_t* run, uint32_t capacity) {
    // A run holds at least four entries, room for the link to the next one.
    static_assert(sizeof(uint32_t*) <= kSmallestRun * sizeof(uint32_t));
    uint32_t*& spare = spare_[class_of(capacity)];
    std::memcpy(run, &spare, sizeof spare);
    spare = run;
}

// Capacities go 0, 4, 8, 16 and on. The new run is taken before the old one is given back, so the
// entries are copied from intact memory. A NodeList copied earlier still points at the old run,
// which another list may get next.
void NodeArena::grow(NodeList& list) {
    if (list.capacity_ >= (uint32_t{1} << (kClasses - 1)))
        vireolay::invariant_failed("a child list within 2^31 entries");
    const uint32_t capacity = list.capacity_ == 0 ? kSmallestRun : list.capacity_ * 2;
    uint32_t* run = take(capacity);
    if (list.size_ != 0) std::memcpy(run, list.data_, list.size_ * sizeof(uint32_t));
    if (list.capacity_ != 0) give_back(list.data_, list.capacity_);
    list.data_ = run;
    list.capacity_ = capacity;
}

// `at` equal to the size appends. Growing comes before the move because it replaces data_.
void NodeArena::insert(NodeList& list, size_t at, uint32_t value) {
    if (at > list.size_) vireolay::invariant_failed("an insert within the child list");
    if (list.size_ == list.capacity_) grow(list);
    std::memmove(list.data_ + at + 1, list.data_ + at, (list.size_ - at) * sizeof(uint32_t));
    list.data_[at] = value;
    ++list.size_;
}

void NodeArena::erase(NodeList& list, size_t at) {
    if (at >= list.size_) vireolay::invariant_failed("an erase within the child list");
    std::memmove(list.data_ + at, list.data_ + at + 1, (list.size_ - at - 1) * sizeof(uint32_t));
    --list.size_;
}

// Only reads `from`, which may belong to another arena. Five entries take a run of 8.
NodeList NodeArena::copy(const NodeList& from) {
    NodeList list;
    if (from.empty()) return list;
    const uint32_t capacity = std::max(kSmallestRun, std::bit_ceil(from.size_));
    list.data_ = take(capacity);
    list.capacity_ = capacity;
    list.size_ = from.size_;
    std::memcpy(list.data_, from.data_, from.size_ * sizeof(uint32_t));
    return list;
}

// Allocates exactly the room needed and leaves the kInHeap bit clear, so the copy owns its block
// and does not depend on the AttributeHeap of `other`.
AttributeList::AttributeList(const AttributeList& other) {
    if (other.size_ == 0) return;
    data_ = static_cast<ParseAttribute*>(::operator new(other.size_ * sizeof(ParseAttribute)));
    capacity_ = other.size_;
    for (; size_ < other.size_; ++size_) new (data_ + size_) ParseAttribute(other.data_[size_]);
}

// The copy is complete before the old attributes are released.
AttributeList& AttributeList::operator=(const AttributeList& other) {
    if (this != &other) *this = AttributeList(other);
    return *this;
}

AttributeList& AttributeList::operator=(AttributeList&& other) noexcept {
    if (this == &other) return *this;
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
}

// The attributes are destroyed in either case, since they own strings. Only a block of the list's
// own is freed; a block in an AttributeHeap goes with its chunk.
void AttributeList::release() {
    std::destroy_n(data_, size_);
    if (data_ != nullptr && (capacity_ & kInHeap) == 0) ::operator delete(data_);
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

ParseAttribute& AttributeList::at(size_t i) {
    if (i >= size_) {
        vireolay::invariant_failed("attribute " + std::to_string(i) + " of an element with " +
                                   std::to_string(size_) + " attributes");
    }
    return data_[i];
}

const ParseAttribute& AttributeList::at(size_t i) const {
    return const_cast<AttributeList*>(this)->at(i);
}

// Takes the attribute by value, so an attribute of this same list can be passed even when the
// block is replaced.
void AttributeList::push_back(ParseAttribute attribute) {
    if (size_ == capacity()) {
        // Grows into a block of its own, whoever held the old one.
        if (capacity() >= (kInHeap >> 1))
            vireolay::invariant_failed("an attribute list within 2^30 entries");
        // A list placed by an AttributeHeap is full from the start, so its first push moves it
        // here: 3 attributes get room for max(4, 6) = 6.
        const uint32_t capacity = std::max<uint32_t>(4, this->capacity() * 2);
        auto* data =
            static_cast<ParseAttribute*>(::operator new(capacity * sizeof(ParseAttribute)));
        for (uint32_t i = 0; i < size_; ++i) new (data + i) ParseAttribute(std::move(data_[i]));
        // Saved because release() sets size_ to 0.
        const uint32_t size = size_;
        release();
        data_ = data;
        size_ = size;
        capacity_ = capacity;
    }
    new (data_ + size_) ParseAttribute(std::move(attribute));
    ++size_;
}

// Keeps the block, so the list can be filled again without allocating.
void AttributeList::clear() {
    std::destroy_n(data_, size_);
    size_ = 0;
}

// Frees the chunks held so far without destroying attributes in them, so lists placed there must
// be gone before this runs.
AttributeHeap& AttributeHeap::operator=(AttributeHeap&& other) noexcept {
    if (this == &other) return *this;
    chunks_ = std::move(other.chunks_);
    other.chunks_.clear();
    free_ = std::exchange(other.free_, nullptr);
    free_attributes_ = std::exchange(other.free_attributes_, 0);
    next_chunk_ = std::exchange(other.next_chunk_, 0);
    return *this;
}

// Chunks come from operator new[], aligned for any attribute; blocks are
// whole attributes from a chunk's start.
static_assert(alignof(ParseAttribute) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

// The block has room for exactly the given attributes. Those in `from` are left moved-from, not
// removed.
AttributeList AttributeHeap::take(std::span<ParseAttribute> from) {
    AttributeList list;
    if (from.empty()) return list;
    if (from.size() >= (AttributeList::kInHeap >> 1))
        vireolay::invariant_failed("an attribute list within 2^30 entries");
    if (free_attributes_ < from.size()) {
        // What is left of the chunk stays unused. Chunks stay small enough
        // that the unused end of the last one costs little.
        constexpr size_t kLargestChunk = 8192;
        const size_t count =
            std::max(from.size(), std::clamp<size_t>(next_chunk_, 64, kLargestChunk));
        next_chunk_ = std::min(count * 2, kLargestChunk);
        chunks_.push_back(
            std::make_unique_for_overwrite<std::byte[]>(count * sizeof(ParseAttribute)));
        free_ = chunks_.back().get();
        free_attributes_ = count;
    }
    list.data_ = reinterpret_cast<ParseAttribute*>(free_);
    free_ += from.size() * sizeof(ParseAttribute);
    free_attributes_ -= from.size();
    // Three attributes are stored as 0x80000003; capacity() masks the bit off again.
    list.capacity_ = static_cast<uint32_t>(from.size()) | AttributeList::kInHeap;
    for (ParseAttribute& a : from) {
        new (list.data_ + list.size_) ParseAttribute(std::move(a));
        ++list.size_;
    }
    return list;
}

// attribute_blocks stays empty here: copying a node copies its AttributeList, which allocates a
// block of its own.
ParseOutput::ParseOutput(const ParseOutput& other)
    : root(other.root),
      nodes(other.nodes),
      errors(other.errors),
      document(other.document),
      statistics(other.statistics),
      stopped(other.stopped),
      child_lists(run_entries(other.nodes)) {
    // The copied nodes read the other tree's runs until they get their own.
    for (ParseNode& node : nodes) {
        if (auto* d = std::get_if<DocumentData>(&node.data))
            d->children = child_lists.copy(d->children);
        if (auto* e = std::get_if<ElementData>(&node.data))
            e->children = child_lists.copy(e->children);
    }
}

ParseOutput& ParseOutput::operator=(ParseOutput&& other) noexcept {
    if (this == &other) return *this;
    // Member by member, the heap would go first and the old nodes would
    // then destroy attributes that lay in it.
    ParseOutput old(std::move(*this));
    attribute_blocks = std::move(other.attribute_blocks);
    root = std::move(other.root);
    nodes = std::move(other.nodes);
    errors = std::move(other.errors);
    document = other.document;
    statistics = other.statistics;
    stopped = other.stopped;
    child_lists = std::move(other.child_lists);
    return *this;
}

ParseOutput& ParseOutput::operator=(const ParseOutput& other) {
    if (this != &other) *this = ParseOutput(other);
    return *this;
}

std::string_view cut_at_nul(std::string_view text) {
    const size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

// Type number and variant are separate fields, so both are checked before the data is returned.
const DocumentData& as_document(const std::vector<ParseNode>& nodes, uint32_t index) {
    const ParseNode& node = node_at(nodes, index);
    const auto* data = std::get_if<DocumentData>(&node.data);
    if (node.node_type != NodeType::Document || data == nullptr)
        wrong_type(node, " read as the document");
    return *data;
}

const ElementData& as_element(const std::vector<ParseNode>& nodes, uint32_t index) {
    const ParseNode& node = node_at(nodes, index);
    const auto* data = std::get_if<ElementData>(&node.data);
    if (!is_element_type(node.node_type) || data == nullptr)
        wrong_type(node, " read as an element");
    return *data;
}

ElementData& as_element_mut(std::vector<ParseNode>& nodes, uint32_t index) {
    // Called only for its bounds check; the mutable node is then read directly.
    node_at(nodes, index);
    ParseNode& node = nodes[index];
    auto* data = std::get_if<ElementData>(&node.data);
    if (!is_element_type(node.node_type) || data == nullptr)
        vireolay::invariant_failed("a node read as an element");
    return *data;
}

const TextData& as_text(const std::vector<ParseNode>& nodes, uint32_t index) {
    const ParseNode& node = node_at(nodes, index);
    const auto* data = std::get_if<TextData>(&node.data);
    if (!is_text_type(node.node_type) || data == nullptr) wrong_type(node, " read as text");
    return *data;
}

// The first matching attribute wins. The view points into that attribute's string and lasts as
// long as the string is unchanged.
std::string_view data_vl_id(const std::vector<ParseNode>& nodes, uint32_t index) {
    const ParseNode& node = node_at(nodes, index);
    if (!is_element_type(node.node_type)) return {};
    static constexpr std::string_view kName = "data-vl-id";
    for (const ParseAttribute& attribute : as_element(nodes, index).attributes) {
        if (html::equals_ignoring_ascii_case(cut_at_nul(attribute.name), kName))
            return cut_at_nul(attribute.value);
    }
    return {};
}

}  // namespace vireolay::html_parser
