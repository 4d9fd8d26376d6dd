#pragma once
// The HTML parse tree: nodes in one vector, linked by index, the document
// node at index 0. Every node and attribute keeps the span of source text it
// came from, so that later stages can cut the source at node boundaries.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vireolay/html_parser/utf8.h"

namespace vireolay::html_parser {

// An optional stretch of the source text.
struct SourceSpan {
    uint32_t present = 0;  // 1 = present
    uint32_t offset = 0;
    uint32_t length = 0;

    static SourceSpan of(uint32_t offset, uint32_t length) { return SourceSpan{1, offset, length}; }
    friend bool operator==(const SourceSpan&, const SourceSpan&) = default;
};

enum class NodeType : uint32_t {
    Document = 0,
    Element = 1,
    Text = 2,
    CData = 3,
    Comment = 4,
    Whitespace = 5,
    Template = 6,
};

// Attribute namespaces (set by the foreign-attribute adjustment).
inline constexpr uint32_t kAttributeNamespaceNone = 0;
inline constexpr uint32_t kAttributeNamespaceXlink = 1;
inline constexpr uint32_t kAttributeNamespaceXml = 2;
inline constexpr uint32_t kAttributeNamespaceXmlns = 3;

// Element namespaces.
enum : uint32_t { kNamespaceHtml = 0, kNamespaceSvg = 1, kNamespaceMathMl = 2 };

struct ParseAttribute {
    SourceSpan name_span;
    SourceSpan value_span;  // quotes included; equal to name_span while there is no value
    std::string name;       // ASCII-lowercased, U+0000 replaced by U+FFFD
    std::string value;      // character references decoded
    uint32_t namespace_ = kAttributeNamespaceNone;
    SourcePosition name_start;
    SourcePosition name_end;
    SourcePosition value_start;  // all zero while there is no value
    SourcePosition value_end;
};

// The attributes of an element, in source order. Read and written like a
// vector. The parser places a tree's lists in blocks of its AttributeHeap;
// a list that grows, a copy and a list made by hand hold heap blocks of
// their own.
class AttributeList {
  public:
    AttributeList() = default;
    AttributeList(const AttributeList& other);
    AttributeList(AttributeList&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    AttributeList& operator=(const AttributeList& other);
    AttributeList& operator=(AttributeList&& other) noexcept;
    ~AttributeList() { release(); }

    ParseAttribute* begin() { return data_; }
    ParseAttribute* end() { return data_ + size_; }
    const ParseAttribute* begin() const { return data_; }
    const ParseAttribute* end() const { return data_ + size_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    ParseAttribute& operator[](size_t i) { return data_[i]; }
    const ParseAttribute& operator[](size_t i) const { return data_[i]; }
    // Stop the process when `i` lies beyond the list.
    ParseAttribute& at(size_t i);
    const ParseAttribute& at(size_t i) const;
    void push_back(ParseAttribute attribute);
    void clear();
    operator std::span<const ParseAttribute>() const { return {data_, size_}; }

  private:
    friend class AttributeHeap;
    // Set in capacity_ when the block belongs to an AttributeHeap.
    static constexpr uint32_t kInHeap = 0x80000000u;
    uint32_t capacity() const { return capacity_ & ~kInHeap; }
    void release();

    ParseAttribute* data_ = nullptr;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
};

// The blocks of a tree's attribute lists, cut from chunks that stay in place
// until the heap goes; it must outlive the lists placed in it.
class AttributeHeap {
  public:
    explicit AttributeHeap(size_t first_chunk_attributes = 0)
        : next_chunk_(first_chunk_attributes) {}
    AttributeHeap(const AttributeHeap&) = delete;
    AttributeHeap& operator=(const AttributeHeap&) = delete;
    AttributeHeap(AttributeHeap&& other) noexcept { *this = std::move(other); }
    AttributeHeap& operator=(AttributeHeap&& other) noexcept;
    ~AttributeHeap() = default;

    // A list of this heap holding the attributes of `from`, moved out of it.
    AttributeList take(std::span<ParseAttribute> from);

  private:
    std::vector<std::unique_ptr<std::byte[]>> chunks_;
    std::byte* free_ = nullptr;  // the unused rest of the last chunk
    size_t free_attributes_ = 0;
    size_t next_chunk_ = 0;
};

// Bits of ParseNode::parse_flags.
enum : uint32_t {
    kParseFlagCreatedByParser = 1,  // the document node, clones and implied elements
    kParseFlagEndTagImplied = 2,    // closed without an end tag of its own
    kParseFlagImplied = 8,          // inserted without a token
    kParseFlagStrayEndTag = 16,     // a p or br made for an end tag without a start
    kParseFlagFromImage = 64,       // an img made from an image start tag
    kParseFlagReconstructed = 128,  // a clone made when reopening formatting elements
    kParseFlagAdoptionClone = 256,  // a clone made by the adoption agency
    kParseFlagAdoptionMoved = 512,  // moved by the adoption agency
};

// An optional byte string held on the heap. The DOCTYPE's strings belong to
// one node of a tree; held in place they would widen every node of it.
class BoxedText {
  public:
    BoxedText() = default;
    BoxedText(const BoxedText& other) { *this = other; }
    BoxedText(BoxedText&&) noexcept = default;
    BoxedText& operator=(const BoxedText& other) {
        if (this != &other)
            text_ = other.text_ ? std::make_unique<std::string>(*other.text_) : nullptr;
        return *this;
    }
    BoxedText& operator=(BoxedText&&) noexcept = default;
    BoxedText& operator=(std::string text) {
        text_ = std::make_unique<std::string>(std::move(text));
        return *this;
    }
    BoxedText& operator=(const std::optional<std::string>& text) {
        text_ = text ? std::make_unique<std::string>(*text) : nullptr;
        return *this;
    }

    bool has_value() const { return text_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const std::string& operator*() const { return *text_; }
    const std::string* operator->() const { return text_.get(); }
    std::string value_or(std::string_view fallback) const {
        return text_ ? *text_ : std::string(fallback);
    }

  private:
    std::unique_ptr<std::string> text_;
};

// The children of a node: indices into ParseOutput::nodes, held in a run of
// the tree's NodeArena rather than in a heap block of their own. Read like a
// vector; only the arena changes one. A copy reads the same run and is valid
// while the tree that made it lives.
class NodeList {
  public:
    using value_type = uint32_t;
    using const_iterator = const uint32_t*;
    using iterator = const uint32_t*;

    const uint32_t* begin() const { return data_; }
    const uint32_t* end() const { return data_ + size_; }
    std::reverse_iterator<const uint32_t*> rbegin() const {
        return std::reverse_iterator<const uint32_t*>(end());
    }
    std::reverse_iterator<const uint32_t*> rend() const {
        return std::reverse_iterator<const uint32_t*>(begin());
    }
    const uint32_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    uint32_t operator[](size_t i) const { return data_[i]; }
    uint32_t front() const { return data_[0]; }
    uint32_t back() const { return data_[size_ - 1]; }
    // Stops the process when `i` lies beyond the list.
    uint32_t at(size_t i) const;
    operator std::span<const uint32_t>() const { return {data_, size_}; }
    friend bool operator==(const NodeList& a, const NodeList& b);

  private:
    friend class NodeArena;
    uint32_t* data_ = nullptr;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
};

// The runs of a tree's child lists. Runs hold a power of two of entries, at
// least four; a run a list outgrows is kept for the next list of its size.
// Chunks are taken from the heap as the tree grows, the first one sized by
// the parser from the input, and stay in place until the arena goes.
class NodeArena {
  public:
    explicit NodeArena(size_t first_chunk_entries = 0) : next_chunk_(first_chunk_entries) {}
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;
    NodeArena(NodeArena&& other) noexcept { *this = std::move(other); }
    NodeArena& operator=(NodeArena&& other) noexcept;
    ~NodeArena() = default;

    void push_back(NodeList& list, uint32_t value) {
        if (list.size_ == list.capacity_) grow(list);
        list.data_[list.size_++] = value;
    }
    // Inserts before entry `at` (at most the size).
    void insert(NodeList& list, size_t at, uint32_t value);
    // Removes entry `at` (below the size).
    void erase(NodeList& list, size_t at);
    // A list of this arena with the entries of `from`.
    NodeList copy(const NodeList& from);

  private:
    static constexpr size_t kClasses = 32;
    void grow(NodeList& list);
    uint32_t* take(uint32_t capacity);
    void give_back(uint32_t* run, uint32_t capacity);

    std::vector<std::unique_ptr<uint32_t[]>> chunks_;
    uint32_t* free_ = nullptr;  // the unused rest of the last chunk
    size_t free_entries_ = 0;
    size_t next_chunk_ = 0;
    std::array<uint32_t*, kClasses> spare_{};  // runs given back, by log2 of capacity
};

struct DocumentData {
    NodeList children;
    BoxedText doctype_name;
    BoxedText public_identifier;
    BoxedText system_identifier;
    uint32_t quirks_mode = 0;  // 0 no-quirks, 1 quirks, 2 limited-quirks
    uint8_t has_doctype = 0;
};

struct ElementData {
    SourceSpan start_tag;  // "<" to ">" inclusive
    SourceSpan end_tag;
    NodeList children;
    AttributeList attributes;
    uint32_t tag = 153;
    uint32_t namespace_ = kNamespaceHtml;
    SourcePosition start_position;
    SourcePosition end_position;
};

struct TextData {
    SourceSpan text_span;
    std::string text;
    SourcePosition start_position;
};

using NodeData = std::variant<DocumentData, ElementData, TextData>;

inline constexpr uint32_t kNotInserted = 4294967295u;

struct ParseNode {
    std::optional<uint32_t> parent;
    NodeData data;
    NodeType node_type = NodeType::Document;
    uint32_t index_in_parent = kNotInserted;
    uint32_t parse_flags = 0;
};

// Accessors: they stop the process when the node is not of the variant asked
// for, or when the index lies beyond the vector.
const DocumentData& as_document(const std::vector<ParseNode>& nodes, uint32_t index);
const ElementData& as_element(const std::vector<ParseNode>& nodes, uint32_t index);
ElementData& as_element_mut(std::vector<ParseNode>& nodes, uint32_t index);
const TextData& as_text(const std::vector<ParseNode>& nodes, uint32_t index);

// The value of the node's data-vl-id attribute (name matched up to its first
// NUL, ASCII case-insensitively), cut at its first NUL; empty for nodes that
// are not elements and for elements without the attribute.
std::string_view data_vl_id(const std::vector<ParseNode>& nodes, uint32_t index);

// `text` up to its first NUL byte.
std::string_view cut_at_nul(std::string_view text);

inline constexpr uint32_t kStatisticsCount = 284;
// Where the foreign-content rules count their tokens in the statistics.
inline constexpr uint32_t kForeignStatisticsBase = 207;

struct ParseOutput {
    AttributeHeap attribute_blocks;  // first, so that it goes after the nodes
    std::optional<uint32_t> root;    // the html element, once one was inserted
    std::vector<ParseNode> nodes;    // index 0 is the document node
    ParseErrorList errors;
    uint32_t document = 0;
    // insertion mode * 9 + token kind; 207 + token kind for the foreign-content
    // rules; 216 + tokenizer state for the tokenizer's state visits. Saturating.
    std::array<uint32_t, kStatisticsCount> statistics{};
    uint8_t stopped = 0;    // a cap ended the parse before the input did
    NodeArena child_lists;  // holds the children of every node

    ParseOutput() = default;
    // A copy holds its child lists in an arena of its own.
    ParseOutput(const ParseOutput& other);
    ParseOutput& operator=(const ParseOutput& other);
    ParseOutput(ParseOutput&&) noexcept = default;
    // The tree assigned over goes whole, its nodes before the heap they use.
    ParseOutput& operator=(ParseOutput&& other) noexcept;
};

// Parses a whole HTML document. Never fails: any byte string gives a tree,
// with the problems met recorded in `errors`. Parsing stops early, setting
// `stopped`, when more than 400 elements are open or when cloning has cost
// more than the source length plus 1 MiB. The spans of the output index
// `source`, which the caller keeps.
ParseOutput parse(std::string_view source);

}  // namespace vireolay::html_parser
