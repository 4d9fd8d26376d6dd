// Strict JSON parser: one forward pass with one byte of look-ahead, a
// nesting limit, and a choice of how unpaired surrogate escapes are kept.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <system_error>

#include "platform/cstd/decimal.h"
#include "platform/utf8/utf8.h"
#include "sandbox/json/json.h"
#include "sandbox/json/scan.h"

namespace json {

namespace detail {

// What the parser reads and sets of the values it builds: the arena
// references each holds, and the mark of a container built whole.
struct TreeBuilder {
    // The setters below build a payload in place in a value that holds
    // none (a null one).
    static void set_number(JsonValue& v, double d) {
        v.number_ = d;
        v.kind_ = JsonKind::number;
    }
    static void set_bool(JsonValue& v, bool b) {
        v.bool_ = b;
        v.kind_ = JsonKind::boolean;
    }
    static JsonString& set_string(JsonValue& v) {
        new (&v.string_) JsonString();
        v.kind_ = JsonKind::string;
        return v.string_;
    }
    template <class... Args>
    static void set_array(JsonValue& v, Args&&... args) {
        new (&v.array_) JsonValue::Array(std::forward<Args>(args)...);
        v.kind_ = JsonKind::array;
    }
    template <class... Args>
    static void set_object(JsonValue& v, Args&&... args) {
        new (&v.object_) JsonValue::Object(std::forward<Args>(args)...);
        v.kind_ = JsonKind::object;
    }
    // Room for a container's members taken where it opens, so that blocks
    // lie in the order containers open (the order a writer walks them)
    // rather than the order they close; null once the arena is sealed.
    template <class Member>
    struct Slot {
        Member* block;
        size_t room;
    };
    template <class Member>
    static Slot<Member> open_slot(TreeArena* arena, size_t room) {
        return Slot<Member>{TreeVector<Member>::take_arena_block(arena, room), room};
    }
    // The block for the container's n members: its slot cut to them when
    // they fit, else a new block, which takes the slot's place when nothing
    // was taken after the slot.
    template <class Member>
    static Member* close_slot(TreeArena* arena, Slot<Member> slot, size_t n) {
        if (slot.block == nullptr) return nullptr;
        constexpr size_t kPrefix = TreeVector<Member>::kArenaPrefix;
        char* raw = reinterpret_cast<char*>(slot.block) - kPrefix;
        const size_t bytes = kPrefix + slot.room * sizeof(Member);
        if (n <= slot.room) {
            arena->shrink_last(raw, bytes, kPrefix + n * sizeof(Member));
            return slot.block;
        }
        arena->shrink_last(raw, bytes, 0);
        return TreeVector<Member>::take_arena_block(arena, n);
    }
    // Most containers hold a few members: their bytes are copied by moves
    // of a size known here instead of a call.
    template <class Member>
    static void copy_members(Member* to, const Member* from, size_t n) {
        void* const out = static_cast<void*>(to);
        const void* const in = static_cast<const void*>(from);
        switch (n) {
            case 1:
                std::memcpy(out, in, sizeof(Member));
                break;
            case 2:
                std::memcpy(out, in, 2 * sizeof(Member));
                break;
            case 3:
                std::memcpy(out, in, 3 * sizeof(Member));
                break;
            case 4:
                std::memcpy(out, in, 4 * sizeof(Member));
                break;
            default:
                std::memcpy(out, in, n * sizeof(Member));
        }
    }
    // A container of the n members at `first`, whose bytes move into
    // `block` (null: a heap block): the caller forgets them without
    // destroying them.
    template <class Member>
    [[gnu::always_inline]] static void relocate_into(TreeVector<Member>& list, Member* block,
                                                     Member* first, size_t n) {
        if (block == nullptr) {
            list.reserve(n);  // a sealed arena: on the heap
            block = list.data();
        } else {
            list.adopt_arena_block(block, n);
        }
        copy_members(block, first, n);
        list.size_ = static_cast<uint32_t>(n);
    }
    [[gnu::always_inline]] static void set_array_of(JsonValue& v, JsonValue* block,
                                                    JsonValue* first, size_t n) {
        set_array(v);
        relocate_into(v.array_, block, first, n);
    }
    static void set_object_of(JsonValue& v, JsonValue::Entry* block, JsonValue::Entry* first,
                              size_t n) {
        set_object(v);
        relocate_into(v.object_, block, first, n);
    }
    // Marks a container whose subtree holds `refs` references to the
    // arena (its own block's included) and nothing else to free.
    static void mark_untouched(JsonValue& container, uint32_t refs) {
        const bool in_arena = container.kind_ == JsonKind::array ? container.array_.in_arena()
                                                                 : container.object_.in_arena();
        if (!in_arena) return;  // freed member by member
        container.untouched_ = true;
        container.arena_refs_ = refs;
    }
};

}  // namespace detail

namespace {

namespace utf8 = platform::utf8;
using Build = detail::TreeBuilder;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The members of the open containers of one parse, on one stack for every
// level. Values, entries and the containers in them hold no pointer into
// themselves, so a member's bytes move in and out as they are; members
// still on the stack when the parse stops are destroyed with it.
template <class Member>
class MemberStack {
  public:
    MemberStack() = default;
    MemberStack(const MemberStack&) = delete;
    MemberStack& operator=(const MemberStack&) = delete;
    ~MemberStack() {
        for (size_t i = 0; i < size_; ++i) data_[i].~Member();
        ::operator delete(data_);
    }

    // A new null member on top.
    Member* push() {
        if (size_ == capacity_) [[unlikely]]
            grow();
        return new (data_ + size_++) Member();
    }
    Member& back() { return data_[size_ - 1]; }
    Member* data() { return data_; }
    size_t size() const { return size_; }
    // Forgets the members from `base` on, whose bytes have moved elsewhere.
    void forget_from(size_t base) { size_ = base; }

  private:
    void grow() {
        const size_t capacity = capacity_ == 0 ? 64 : capacity_ * 2;
        Member* fresh = static_cast<Member*>(::operator new(capacity * sizeof(Member)));
        if (size_ != 0)
            std::memcpy(static_cast<void*>(fresh), static_cast<const void*>(data_),
                        size_ * sizeof(Member));
        ::operator delete(data_);
        data_ = fresh;
        capacity_ = capacity;
    }

    Member* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// Where a value read goes (see Parser::value): the document's root, or a
// place on a member stack, found by its index whenever it is asked for.
struct RootPlace {
    JsonValue* root;
    JsonValue& operator()() const { return *root; }
};
struct ElementPlace {
    MemberStack<JsonValue>* stack;
    size_t at;
    JsonValue& operator()() const { return stack->data()[at]; }
};
struct EntryPlace {
    MemberStack<JsonValue::Entry>* stack;
    size_t at;
    JsonValue& operator()() const { return stack->data()[at].value; }
};

class Parser {
  public:
    Parser(std::string_view text, int32_t max_depth, bool keep_lone_surrogates)
        : text_(text),
          // A parsed tree's containers take about twice its text.
          arena_(TreeArena::create(text.size() * 2)),
          max_depth_(std::min(max_depth, kMaxParseDepth)),
          keep_lone_surrogates_(keep_lone_surrogates) {
        arena_->retain();  // the parser's own, given back when it is done
        std::memset(expected_, 1, sizeof expected_);
    }
    ~Parser() { arena_->release(); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    std::optional<JsonValue> document() {
        JsonValue v;
        skip_space();
        bool ok = value(0, RootPlace{&v});
        skip_space();
        ok = ok && pos_ == text_.size();
        arena_->seal();
        if (!ok) return std::nullopt;
        return v;
    }

  private:
    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }

    // Most tokens follow one another directly: one test settles that case.
    void skip_space() {
        if (at_end() || static_cast<unsigned char>(peek()) > ' ') return;
        pos_ = detail::space_run_end(text_.data(), text_.size(), pos_);
    }

    bool literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    // Reads one value into the null value that `out()` gives. A scalar is
    // read straight into it; a container is put there when it closes, and
    // `out` finds its place again then: a place on a member stack may have
    // moved while the container's own members were read. (A container read
    // aside and copied to its place would be read back in other widths
    // than it was just written in, and wait for the stores to land.)
    template <class Out>
    bool value(int32_t depth, Out out) {
        if (depth > max_depth_ || at_end()) return false;
        switch (peek()) {
            case '{':
                return object(depth, out);
            case '[':
                return array(depth, out);
            default:
                return scalar(out());
        }
    }

    // A member of a container at `depth`, whose depth the container has
    // checked: containers recurse, scalars are read in the container's own
    // loop.
    template <class Out>
    [[gnu::always_inline]] bool member(int32_t depth, Out out) {
        if (at_end()) return false;
        const char c = peek();
        // Numbers first: the members of long arrays mostly are.
        if (is_digit(c) || c == '-') return number(out());
        switch (c) {
            case '{':
                return object(depth + 1, out);
            case '[':
                return array(depth + 1, out);
            default:
                return scalar(out());
        }
    }

    // A string, a literal or a number, read into the null value `out`.
    [[gnu::always_inline]] bool scalar(JsonValue& out) {
        switch (peek()) {
            case '"':
                return short_string(Build::set_string(out));
            case 't':
                if (!literal("true")) return false;
                Build::set_bool(out, true);
                return true;
            case 'f':
                if (!literal("false")) return false;
                Build::set_bool(out, false);
                return true;
            case 'n':
                return literal("null");
            default:
                return number(out);
        }
    }

    // The byte after a member, past any whitespace, stepped over; 0 at the
    // end of the text. Members mostly follow one another directly.
    [[gnu::always_inline]] char separator() {
        if (at_end()) return 0;
        char c = peek();
        if (static_cast<unsigned char>(c) <= ' ') {
            pos_ = detail::space_run_end(text_.data(), text_.size(), pos_);
            if (at_end()) return 0;
            c = peek();
        }
        ++pos_;
        return c;
    }

    // A container's slot is as large as the last one of its kind (0 array,
    // 1 object) that closed at its depth, up to kMostExpected members:
    // siblings in a list of records have the same shape.
    static constexpr int32_t kExpectedDepths = 64;
    static constexpr uint8_t kMostExpected = 64;
    size_t expected_room(int32_t depth, int32_t kind) const {
        return depth < kExpectedDepths ? expected_[depth][kind] : 1;
    }
    void expect_room(int32_t depth, int32_t kind, size_t n) {
        if (depth < kExpectedDepths)
            expected_[depth][kind] = static_cast<uint8_t>(n < kMostExpected ? n : kMostExpected);
    }

    // What a container's subtree has taken while it was read, told apart
    // from what was taken before it opened: the arena references, which a
    // parse only ever adds in document order, and the strings placed on the
    // heap. A subtree with none of the latter is freed at once (see
    // mark_untouched).
    struct Taken {
        uint32_t refs;
        uint64_t heap_strings;
    };
    Taken taken() const { return Taken{arena_->open_refs(), heap_strings_}; }
    void mark_subtree(JsonValue& made, Taken before) {
        if (heap_strings_ != before.heap_strings) return;  // freed member by member
        // Counted modulo 2^32 like the arena's own count.
        Build::mark_untouched(made, arena_->open_refs() - before.refs);
    }

    // Elements and members collect on stacks shared by every level of one
    // parse and move into a container of exactly their number when it
    // closes, so no container grows step by step.
    template <class Out>
    bool array(int32_t depth, Out out) {
        ++pos_;  // '['
        skip_space();
        if (!at_end() && peek() == ']') {
            ++pos_;
            Build::set_array(out());
            return true;
        }
        if (depth >= max_depth_) return false;  // the first element is too deep
        const size_t base = elements_.size();
        const Taken before = taken();
        const auto slot = Build::open_slot<JsonValue>(arena_, expected_room(depth, 0));
        for (;;) {
            skip_space();
            const size_t at = elements_.size();
            elements_.push();
            if (!member(depth, ElementPlace{&elements_, at})) return false;
            const char c = separator();
            if (c == ',') continue;
            if (c == ']') break;
            return false;
        }
        const size_t n = elements_.size() - base;
        JsonValue& made = out();
        Build::set_array_of(made, Build::close_slot(arena_, slot, n), elements_.data() + base, n);
        expect_room(depth, 0, n);
        mark_subtree(made, before);
        elements_.forget_from(base);
        return true;
    }

    template <class Out>
    bool object(int32_t depth, Out out) {
        ++pos_;  // '{'
        skip_space();
        if (!at_end() && peek() == '}') {
            ++pos_;
            Build::set_object(out());
            return true;
        }
        if (depth >= max_depth_) return false;  // the first member is too deep
        const size_t base = entries_.size();
        const Taken before = taken();
        const auto slot = Build::open_slot<JsonValue::Entry>(arena_, expected_room(depth, 1));
        for (;;) {
            skip_space();
            if (at_end() || peek() != '"') return false;
            // Duplicates are kept in order.
            const size_t at = entries_.size();
            if (!short_string(entries_.push()->key)) return false;
            if (separator() != ':') return false;
            skip_space();
            if (!member(depth, EntryPlace{&entries_, at})) return false;
            const char c = separator();
            if (c == ',') continue;
            if (c == '}') break;
            return false;
        }
        const size_t n = entries_.size() - base;
        JsonValue& made = out();
        Build::set_object_of(made, Build::close_slot(arena_, slot, n), entries_.data() + base, n);
        expect_room(depth, 1, n);
        mark_subtree(made, before);
        entries_.forget_from(base);
        return true;
    }

    // Reads the four hexadecimal digits of a \u escape at the position.
    bool hex4(uint32_t& unit) {
        if (text_.size() - pos_ < 4) return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            int h = hex_value(text_[pos_ + i]);
            if (h < 0) return false;
            unit = unit * 16 + static_cast<uint32_t>(h);
        }
        pos_ += 4;
        return true;
    }

    size_t lone_surrogate(char* out, uint32_t unit) const {
        return utf8::encode(keep_lone_surrogates_ ? unit : 0xFFFD, out);
    }

    // Called with the position just past "\u"; writes at most as many
    // bytes as the escape (or escape pair) takes in the text and gives
    // their number, or 0 for a malformed escape.
    size_t unicode_escape(char* out) {
        uint32_t unit;
        if (!hex4(unit)) return 0;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (text_.size() - pos_ >= 2 && text_[pos_] == '\\' && text_[pos_ + 1] == 'u') {
                size_t second = pos_;
                pos_ += 2;
                uint32_t low;
                if (!hex4(low)) return 0;
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    return utf8::encode(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
                }
                pos_ = second;  // read the second escape again on its own
            }
            return lone_surrogate(out, unit);
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) return lone_surrogate(out, unit);
        return utf8::encode(unit, out);
    }

    // The byte that a one-character escape stands for, or -1.
    static int simple_escape(char c) {
        switch (c) {
            case '"':
                return '"';
            case '\\':
                return '\\';
            case '/':
                return '/';
            case 'b':
                return '\b';
            case 'f':
                return '\f';
            case 'n':
                return '\n';
            case 'r':
                return '\r';
            case 't':
                return '\t';
            default:
                return -1;
        }
    }

    // Decodes the string's bytes from the position up to `close` (its
    // closing quotation mark) into out, which has room for close - pos_
    // bytes: no escape is shorter in the text than what it stands for.
    // Gives the number of bytes written, or none for a malformed escape or
    // a control byte.
    std::optional<size_t> decode(size_t close, char* out) {
        const char* const data = text_.data();
        size_t written = 0;
        while (pos_ < close) {
            const size_t run = detail::plain_run_end(data, close, pos_);
            std::memcpy(out + written, data + pos_, run - pos_);
            written += run - pos_;
            pos_ = run;
            if (pos_ == close) break;
            if (data[pos_] != '\\' || pos_ + 1 >= close) return std::nullopt;
            const char kind = data[pos_ + 1];
            pos_ += 2;
            if (kind == 'u') {
                const size_t n = unicode_escape(out + written);
                if (n == 0 || pos_ > close) return std::nullopt;
                written += n;
                continue;
            }
            const int byte = simple_escape(kind);
            if (byte < 0) return std::nullopt;
            out[written++] = static_cast<char>(byte);
        }
        return written;
    }

    // Keys and short values mostly close within the eight bytes after the
    // opening quotation mark, without an escape: those are read from one
    // word straight into the string's inline bytes. Anything else goes the
    // long way.
    [[gnu::always_inline]] bool short_string(JsonString& out) {
        if constexpr (std::endian::native == std::endian::little) {
            const size_t start = pos_ + 1;
            if (text_.size() - start >= 8) {
                uint64_t word;
                std::memcpy(&word, text_.data() + start, 8);
                const uint64_t found = detail::special_bytes(word);
                if (found != 0) {
                    const size_t n = static_cast<size_t>(std::countr_zero(found) / 8);
                    if (text_[start + n] == '"') {
                        out.set_inline(word, n);
                        pos_ = start + n + 1;
                        return true;
                    }
                }
            }
        }
        return string(out);
    }

    // A string without escapes is copied once from the text into the
    // arena; one with escapes is measured to its closing quotation mark
    // first and decoded straight into the arena without growth checks (no
    // escape is shorter in the text than what it stands for), and the unused
    // tail goes back to the arena.
    bool string(JsonString& out) {
        const size_t start = ++pos_;  // past the opening quotation mark
        const char* const data = text_.data();
        const size_t size = text_.size();
        size_t close = detail::plain_run_end(data, size, start);
        if (close < size && data[close] == '"') {
            // Made in place: bytes stored aside and read straight back in
            // other widths would wait for the stores to land.
            out.~JsonString();
            new (&out) JsonString(JsonString::in_arena(data + start, close - start, arena_));
            if (!out.held_inline() && !out.held_in_arena()) [[unlikely]]
                ++heap_strings_;  // too long for the arena
            pos_ = close + 1;
            return true;
        }
        for (;;) {
            if (close >= size) return false;
            if (data[close] == '"') break;
            if (data[close] != '\\') return false;  // a control byte
            close += 2;                             // the backslash and the byte after it
            if (close >= size) return false;
            close = detail::plain_run_end(data, size, close);
        }
        const size_t bound = close - start;
        char* room;
        if (!out.reserve_in_arena(bound, arena_, room)) {
            // Too long for an arena string: decoded on the heap.
            std::string bytes(bound, '\0');
            const std::optional<size_t> written = decode(close, bytes.data());
            if (!written) return false;
            bytes.resize(*written);
            out = JsonString(std::move(bytes));
            ++heap_strings_;
            pos_ = close + 1;
            return true;
        }
        const std::optional<size_t> written = decode(close, room);
        out.finish_in_arena(bound, written.value_or(0));
        if (!written) return false;
        pos_ = close + 1;
        return true;
    }

    // Appends the digits from `at` on to `digits` (which wraps past 19 of
    // them), eight bytes at a time, and gives the index past them.
    [[gnu::always_inline]] size_t gather_digits(size_t at, uint64_t& digits) const {
        const char* const data = text_.data();
        const size_t size = text_.size();
        if constexpr (std::endian::native == std::endian::little) {
            while (size - at >= 8) {
                uint64_t word;
                std::memcpy(&word, data + at, 8);
                const int32_t n = cstd::leading_digit_count(word);
                if (n == 0) return at;
                digits = cstd::append_digits(digits, word, n);
                at += static_cast<size_t>(n);
                if (n < 8) return at;
            }
        }
        for (; at < size && is_digit(data[at]); ++at)
            digits = digits * 10 + static_cast<uint64_t>(data[at] - '0');
        return at;
    }

    // Numbers are scanned here with their digits gathered on the way; the
    // shared conversion settles them from those digits when there are at
    // most 19 and no exponent, and reads the literal again otherwise, which
    // also tells what JSON's stricter grammar checks: no leading zero before
    // more digits, digits after a point.
    [[gnu::always_inline]] bool number(JsonValue& out) {
        const char* const data = text_.data();
        const size_t size = text_.size();
        const bool negative = data[pos_] == '-';
        const size_t body = pos_ + (negative ? 1 : 0);
        if (body >= size || !is_digit(data[body])) return false;
        uint64_t digits = 0;
        size_t at = data[body] == '0' ? body + 1 : gather_digits(body, digits);
        size_t count = at - body;  // zeros that lead the fraction count too
        int64_t scale = 0;
        if (at < size && data[at] == '.') {
            const size_t fraction = at + 1;
            at = gather_digits(fraction, digits);
            if (at == fraction) return false;
            count += at - fraction;
            scale = -static_cast<int64_t>(at - fraction);
        }
        if (count <= 19 && (at >= size || (data[at] | 0x20) != 'e')) {
            double quick;
            if (cstd::quick_decimal(digits, scale, quick)) {
                pos_ = at;
                Build::set_number(out, negative ? -quick : quick);
                return true;
            }
        }
        const cstd::DecimalRead read = cstd::read_decimal(text_.substr(body));
        if ((read.integer_digits > 1 && text_[body] == '0') ||
            (read.point && read.fraction_digits == 0))
            return false;
        pos_ = body + read.size;
        Build::set_number(out, negative ? -read.value : read.value);
        return true;
    }

    std::string_view text_;
    size_t pos_ = 0;
    TreeArena* arena_;
    uint64_t heap_strings_ = 0;  // strings too long for the arena
    MemberStack<JsonValue> elements_;
    MemberStack<JsonValue::Entry> entries_;
    int32_t max_depth_;
    bool keep_lone_surrogates_;
    uint8_t expected_[kExpectedDepths][2];
};

}  // namespace

std::optional<JsonValue> parse(std::string_view text, int32_t max_depth,
                               bool keep_lone_surrogates) {
    return Parser(text, max_depth, keep_lone_surrogates).document();
}

}  // namespace json
