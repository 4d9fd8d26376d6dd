/*
 * Turns the text of a style attribute into stored declarations, one declaration at a time.
 * set_style_text cuts the text at its top-level semicolons, takes the parsed form of each piece
 * from the shared StyleTextCache or parses it into an empty store that logs what was stored, and
 * replays that log into the element's store. Text that cannot be cut this way is parsed whole and
 * bypasses the cache. Parsing runs outside the cache's lock, so two threads may parse the same
 * piece, and the later insertion replaces the earlier.
 */
#include "vireolay/cascade/inline_style.h"

#include <utility>

#include "vireolay/css_effects/css_effects.h"
#include "vireolay/css_parser/component_values.h"
#include "vireolay/property_values/property_values.h"
#include "vireolay/stylesheet/declarations.h"

namespace vireolay::cascade {
namespace {

// Tab, line feed, vertical tab, form feed, carriage return and space.
constexpr std::string_view kDeclarationSpace{"\t\n\v\f\r ", 6};
constexpr std::string_view kRawCopyPrefix = "-vl-raw-";
constexpr std::string_view kOverlayName = "-vl-anim";

// A view into the style text, which must outlive it. The offset is kept because starts_overlay
// reads from the whole text.
struct Chunk {
    size_t start = 0;  // in the style text
    std::string_view text;
};

// The declaration texts between top-level semicolons, trimmed, empty ones
// dropped; none when the text must be parsed whole (comments, escapes and
// braces, or unbalanced quotes and brackets).
std::optional<std::vector<Chunk>> split_declarations(std::string_view text) {
    if (text.find("/*") != std::string_view::npos ||
        text.find_first_of("\\{}") != std::string_view::npos) {
        return std::nullopt;
    }
    std::vector<Chunk> chunks;
    size_t begin = 0;
    // Closes the piece that began after the previous semicolon. "a:1; ;b:2" gives "a:1" at 0 and
    // "b:2" at 6; the blank piece between them is dropped.
    const auto end_piece = [&](size_t end) {
        const std::string_view chunk = text.substr(begin, end - begin);
        const size_t first = chunk.find_first_not_of(kDeclarationSpace);
        if (first != std::string_view::npos) {
            const size_t last = chunk.find_last_not_of(kDeclarationSpace);
            chunks.push_back(Chunk{begin + first, chunk.substr(first, last - first + 1)});
        }
        begin = end + 1;
    };
    char quote = 0;
    int64_t depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Inside quotes only the same quote byte matters, so semicolons and brackets there neither
        // cut nor count.
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(' || c == '[') {
            ++depth;
        } else if (c == ')' || c == ']') {
            if (--depth < 0) return std::nullopt;
        } else if (c == ';' && depth == 0) {
            end_piece(i);
        }
    }
    if (quote != 0 || depth != 0) return std::nullopt;
    // The last declaration needs no semicolon after it.
    end_piece(text.size());
    return chunks;
}

ParseEnvironment environment(StringTable& names, const StyleHost* host) {
    ParseEnvironment e;
    e.names = &names;
    e.host = host;
    e.properties = style::property_value_parser();
    return e;
}

// The prefix alone is not enough: the property named after it must map back to this very id.
bool is_raw_copy_id(StringTable& names, StringId id) {
    const SharedText name = string_id::resolve(names, id);
    if (!name->starts_with(kRawCopyPrefix)) return false;
    const StringId property = string_id::intern(names, name->substr(kRawCopyPrefix.size()));
    return style::raw_copy_id(names, property) == id;
}

// An animation's internal declaration at `start` switches the overlay on
// for the rest of the style text; "-vl-animation" does not.
bool starts_overlay(std::string_view text, size_t start) {
    if (text.substr(start, kOverlayName.size()) != kOverlayName) return false;
    const size_t next = start + kOverlayName.size();
    return next == text.size() || text[next] == ':' ||
           kDeclarationSpace.find(text[next]) != std::string_view::npos;
}

}  // namespace

// The trailing byte keeps results parsed with and without a container apart, as the parser gets a
// host only in the first case.
std::string StyleTextCache::key(std::string_view declaration, bool with_container) {
    std::string k(declaration);
    k += with_container ? '\1' : '\0';
    return k;
}

std::optional<std::vector<LoggedDeclaration>> StyleTextCache::find(std::string_view declaration,
                                                                   bool with_container) const {
    const std::string k = key(declaration, with_container);
    const std::lock_guard<std::mutex> hold(lock_);
    const auto it = entries_.find(k);
    if (it == entries_.end()) return std::nullopt;
    // A copy made under the lock, so the caller may move from it while other threads clear or
    // replace the entry.
    return it->second;
}

void StyleTextCache::insert(std::string_view declaration, bool with_container,
                            std::vector<LoggedDeclaration> changes) {
    std::string k = key(declaration, with_container);
    const std::lock_guard<std::mutex> hold(lock_);
    // Tested before inserting, so the map can pass a bound by one entry before it is emptied.
    // Replacing an existing key adds its bytes again, which makes the sum an upper estimate.
    if (entries_.size() > kMaxCachedDeclarations || key_bytes_ > kMaxCachedKeyBytes) {
        entries_.clear();
        key_bytes_ = 0;
    }
    const auto size = static_cast<uint32_t>(k.size());
    entries_.insert_or_assign(std::move(k), std::move(changes));
    key_bytes_ += size;
}

void StyleTextCache::clear() {
    const std::lock_guard<std::mutex> hold(lock_);
    std::map<std::string, std::vector<LoggedDeclaration>, std::less<>>().swap(entries_);
    key_bytes_ = 0;
}

size_t StyleTextCache::size() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return entries_.size();
}

bool contains_viewport_units(const std::vector<ComponentValue>& values) {
    for (const ComponentValue& v : values) {
        if (css_effects::viewport_unit_kind(v) != 0) return true;
        if (contains_viewport_units(v.children)) return true;
    }
    return false;
}

void set_style_text(DeclarationStore& store, StringTable& names, StyleTextCache& cache,
                    std::string_view text, const DocumentContainer* container) {
    // The parse environment points at this local copy, so it has to live until the last piece is
    // parsed.
    StyleHost host;
    if (container != nullptr) host.container = *container;
    const StyleHost* given = container != nullptr ? &host : nullptr;
    const ParseEnvironment env = environment(names, given);

    const std::optional<std::vector<Chunk>> chunks = split_declarations(text);
    if (!chunks) {
        css_parser::parse_declarations(
            store, env, css_parser::parse_component_values(text, css_parser::kGroup), "");
        return;
    }
    bool overlay = false;
    for (const Chunk& chunk : *chunks) {
        // Once on, the overlay stays on: raw copies are dropped from this piece onwards, while
        // those of earlier pieces are kept.
        overlay = overlay || starts_overlay(text, chunk.start);
        std::optional<std::vector<LoggedDeclaration>> changes =
            cache.find(chunk.text, given != nullptr);
        if (!changes) {
            const std::vector<ComponentValue> values =
                css_parser::parse_component_values(chunk.text, css_parser::kGroup);
            DeclarationStore fresh;
            // Switching the log on makes the parser's stores replayable, in order, into any other
            // store.
            fresh.log.emplace();
            css_parser::parse_declarations(fresh, env, values, "");
            changes = std::move(*fresh.log);
            // The key tells that a container was given but not its size, on which viewport lengths
            // depend, so such pieces are parsed afresh.
            if (chunk.text.size() < kMaxCachedDeclarationBytes &&
                !contains_viewport_units(values)) {
                cache.insert(chunk.text, given != nullptr, *changes);
            }
        }
        for (LoggedDeclaration& change : *changes) {
            // Filtered here and not before caching, so one cached entry serves texts with and
            // without the overlay.
            if (overlay && is_raw_copy_id(names, change.property)) continue;
            style::store_declaration(store, change.property, std::move(change.declaration));
        }
    }
}

}  // namespace vireolay::cascade
