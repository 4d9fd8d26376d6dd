/*
 * Turns the contents of a declaration block into stored declarations, from either component values
 * or flat token records. Both routes first collect the names, values and "!important" marks, then
 * take the finds in order: lower-case the name, ask the host's filter, intern the name, and pass
 * the value to the environment's property parser or, without one, store it raw. The record route
 * also has a shortcut that packs all raw values at once when no parser or filter needs to see
 * them. Raw values that are empty or invalid are dropped silently.
 */
#include "vireolay/stylesheet/declarations.h"

#include <algorithm>
#include <utility>

#include "vireolay/css_parser/token_rules.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/html/strings.h"

namespace vireolay {
namespace {

// Owns its text and values, which are moved out of the input list.
struct ParsedDeclaration {
    std::string name;
    std::vector<ComponentValue> value;
    bool important = false;
};

bool is_ws(const ComponentValue& v) {
    return v.kind == css_kind::kWhitespace;
}

void trim_back(std::vector<ComponentValue>& v) {
    while (!v.empty() && is_ws(v.back())) v.pop_back();
}

// Whether a value of this kind makes a raw value invalid, at its top level
// (`top`) or inside a function or block.
bool breaks_raw_value(int32_t kind, bool top) {
    switch (kind) {
        case css_kind::kRightParen:
        case css_kind::kRightBracket:
        case css_kind::kRightBrace:
        case css_kind::kBadString:
        case css_kind::kBadUrl:
            return true;
        case '!':
        case css_kind::kSemicolon:
            // These two break a value only at its top level: a ";" inside a brace block is part of
            // that block's contents.
            return top;
        default:
            return false;
    }
}

bool raw_inner_valid(const std::vector<ComponentValue>& values, bool top) {
    for (const ComponentValue& v : values) {
        if (breaks_raw_value(v.kind, top)) return false;
        if (!css_kind::is_token(v.kind)) {
            // An empty function or block makes the whole value invalid, so "foo()" is refused. An
            // empty top-level list passes this walk, which is why store_raw_value tests for that
            // separately.
            if (v.children.empty()) return false;
            if (!raw_inner_valid(v.children, false)) return false;
        }
    }
    return true;
}

using css_tokenizer::Token;
using css_tokenizer::TokenText;

// The next top-level record after the one at `i`.
size_t after(std::span<const Token> records, size_t i) {
    // A record's span counts itself and everything nested in it, so this steps over a function or
    // block with its contents, while i + 1 is the first record inside.
    return i + records[i].span;
}

// is_valid_raw_value over the records at `tops` (whitespace left out), in
// the same walk whether a var() function is among them (`has_var`).
bool raw_records_valid(std::span<const Token> records, std::span<const uint32_t> tops,
                       const TokenText& texts, bool& has_var) {
    // The length test comes first, so the text is fetched and compared only for functions with a
    // three-letter name.
    auto note_var = [&](const Token& t) {
        if (t.kind == css_kind::kFunction && t.text_size == 3 &&
            html::equals_ignoring_ascii_case(texts.text(t), "var")) {
            has_var = true;
        }
    };
    // The contents of the function or block at `i`, whitespace left out.
    auto contents_valid = [&](auto& self, size_t i) -> bool {
        // Stays false when there is nothing but white space inside, so "foo( )" is refused just
        // like an empty function.
        bool any = false;
        for (size_t j = i + 1; j < after(records, i); j = after(records, j)) {
            const Token& t = records[j];
            if (t.kind == css_kind::kWhitespace) continue;
            any = true;
            if (breaks_raw_value(t.kind, false)) return false;
            if (!css_kind::is_token(t.kind)) {
                note_var(t);
                // The lambda receives itself as an argument because it cannot refer to itself by
                // name while its type is being deduced.
                if (!self(self, j)) return false;
            }
        }
        return any;
    };
    // The flag is reset for each value. After a false result it may be incomplete, as the walk
    // stops at the first invalid record.
    has_var = false;
    for (const uint32_t i : tops) {
        if (breaks_raw_value(records[i].kind, true)) return false;
        if (!css_kind::is_token(records[i].kind)) {
            note_var(records[i]);
            if (!contents_valid(contents_valid, i)) return false;
        }
    }
    return true;
}

// A declaration found in a block of records: its value is the records at
// tops[first, first + count).
struct FoundDeclaration {
    // A view of the token text, not a copy, so the texts must outlive the list of finds.
    std::string_view name;
    // Positions are kept instead of a span because tops still grows while declarations are being
    // collected, and a reallocation would leave earlier spans dangling.
    uint32_t first = 0;
    uint32_t count = 0;
    bool important = false;
    bool has_var = false;  // set once the value is checked
};

// The same three conditions under which accept_declaration consults the container. When this is
// false that call would answer true for every declaration, so it can be skipped without changing
// the outcome.
bool filters_declarations(const StyleHost* host) {
    return host != nullptr && host->container.ops != nullptr &&
           host->container.ops->allow_declaration != nullptr;
}

}  // namespace

namespace style {

bool is_valid_raw_value(const std::vector<ComponentValue>& values) {
    return raw_inner_valid(values, true);
}

// Takes the same arguments in the same order as the environment's property parser is given, so
// both call sites can fall back to it directly. The unnamed ones are not used.
void store_raw_value(const void*, DeclarationStore& store, StringTable&, StringId property,
                     std::vector<ComponentValue> value, std::string_view, bool important,
                     const StyleHost*) {
    if (value.empty() || !is_valid_raw_value(value)) return;
    Declaration declared;
    // The value is searched for var() before the next line moves it away.
    declared.has_var = css_parser::contains_var(value);
    declared.value = CssValue::raw(std::move(value));
    declared.important = important;
    store_declaration(store, property, std::move(declared));
}

}  // namespace style

namespace css_parser {

void parse_declarations(DeclarationStore& store, const ParseEnvironment& environment,
                        const std::vector<ComponentValue>& values, std::string_view base_url) {
    // The other overload moves names and values out of its input, so the caller's list is copied
    // first.
    std::vector<ComponentValue> copy = values;
    parse_declarations(store, environment, std::move(copy), base_url);
}

void parse_declarations(DeclarationStore& store, const ParseEnvironment& environment,
                        std::vector<ComponentValue>&& values, std::string_view base_url) {
    std::vector<ParsedDeclaration> found;
    const size_t n = values.size();
    size_t p = 0;
    // Ends just after the next ";", or at the end of the list if there is none. It is how parsing
    // recovers: in "color red; width: 1px" the first part is lost and the width is still read.
    auto skip_past_semicolon = [&] {
        while (p < n && values[p].kind != css_kind::kSemicolon) ++p;
        if (p < n) ++p;
    };
    while (p < n) {
        const ComponentValue& v = values[p];
        if (is_ws(v) || v.kind == css_kind::kSemicolon) {
            ++p;
        } else if (v.kind == css_kind::kEnd) {
            break;
        } else if (v.kind == css_kind::kAtKeyword) {
            // An at-rule: up to a ";" or through its "{" block. It has no effect here.
            ++p;
            while (p < n && values[p].kind != css_kind::kSemicolon &&
                   values[p].kind != css_kind::kBraceBlock) {
                ++p;
            }
            if (p < n) ++p;
        } else if (v.kind == '&') {
            // A nested style rule: through its "{" block. It has no effect here.
            ++p;
            while (p < n && values[p].kind != css_kind::kBraceBlock) ++p;
            if (p < n) ++p;
        } else if (v.kind == css_kind::kIdent) {
            ParsedDeclaration d;
            d.name = std::move(values[p].text);
            ++p;
            while (p < n && is_ws(values[p])) ++p;
            if (p >= n || values[p].kind != css_kind::kColon) {
                skip_past_semicolon();
                continue;
            }
            ++p;
            while (p < n && is_ws(values[p])) ++p;
            // White space at the top of a value is dropped below in any case, so
            // the value takes only the rest, in a vector of their number.
            size_t end = p, kept = 0;
            // This pass only finds the end and counts what will be kept; the values are moved in
            // the second pass, once the room is reserved.
            for (; end < n && values[end].kind != css_kind::kSemicolon; ++end)
                kept += !is_ws(values[end]);
            d.value.reserve(kept);
            for (; p < end; ++p)
                if (!is_ws(values[p])) d.value.push_back(std::move(values[p]));
            // "!important", with white space or comments allowed after the "!".
            const size_t m = d.value.size();
            if (m >= 2 && d.value[m - 1].kind == css_kind::kIdent &&
                html::equals_ignoring_ascii_case(d.value[m - 1].text, "important")) {
                size_t bang = m - 1;
                while (bang > 0 && is_ws(d.value[bang - 1])) --bang;
                if (bang > 0 && d.value[bang - 1].kind == '!') {
                    // Cuts the "!" and all that follows it. "red !important" has three values and
                    // bang is 2, so one value remains. For a bare "!important" nothing remains,
                    // and a raw store then ignores the empty value.
                    d.value.resize(bang - 1);
                    d.important = true;
                    trim_back(d.value);
                }
            }
            found.push_back(std::move(d));
        } else {
            skip_past_semicolon();
        }
    }

    // Remembered so that a switch made by "-vl-anim" lasts only to the end of this block and
    // leaves the caller's setting as it was.
    const bool saved_suppress = store.suppress_raw_copies;
    // A new block mostly stores one declaration per name found: room for
    // them at once, not by doubling.
    if (store.declarations.empty()) store.declarations.reserve(found.size());
    for (ParsedDeclaration& d : found) {
        // Compared as written, before lower-casing, and set before the filter is asked. It affects
        // this declaration and the ones after it in the block, not those before.
        if (d.name == "-vl-anim") store.suppress_raw_copies = true;
        remove_whitespace(d.value, false);
        // Custom properties keep their case, so "--Main" and "--main" remain two names. For other
        // names only ASCII letters are lowered, independent of the locale.
        if (!d.name.starts_with("--")) {
            for (char& c : d.name) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        // The filter sees the lower-cased name and the value without its "!important". It runs
        // before interning, so a refused name is not added to the string table here.
        if (!style_host::accept_declaration(environment.host, d.name, d.value)) continue;
        const StringId property = string_id::intern(*environment.names, d.name);
        if (environment.properties.parse != nullptr) {
            environment.properties.parse(environment.properties.context, store, *environment.names,
                                         property, std::move(d.value), base_url, d.important,
                                         environment.host);
        } else {
            style::store_raw_value(nullptr, store, *environment.names, property, std::move(d.value),
                                   base_url, d.important, environment.host);
        }
    }
    store.suppress_raw_copies = saved_suppress;
    // The room reserved above was for every find, and refused or invalid ones may have left some
    // of it unused.
    store.declarations.shrink_to_fit();
}

void parse_declarations(DeclarationStore& store, const ParseEnvironment& environment,
                        std::span<const Token> records, const TokenText& texts,
                        std::string_view base_url, NameCache* name_cache) {
    // The lists keep their room from one block to the next; a call made from
    // inside a property parser takes empty ones.
    static thread_local std::vector<FoundDeclaration> spare_found;
    static thread_local std::vector<uint32_t> spare_tops;
    // Taking the lists out leaves empty ones behind, so a nested call on this thread cannot clear
    // or overwrite the entries being walked here.
    std::vector<FoundDeclaration> found = std::exchange(spare_found, {});
    std::vector<uint32_t> tops = std::exchange(spare_tops, {});
    found.clear();
    tops.clear();
    const size_t n = records.size();
    size_t p = 0;
    auto kind_at = [&](size_t i) { return records[i].kind; };
    auto skip_whitespace = [&] {
        while (p < n && kind_at(p) == css_kind::kWhitespace) p = after(records, p);
    };
    // Also steps past the record it stops at, including the contents of a block. Callers that look
    // for a single kind pass it twice.
    auto skip_past = [&](int32_t kind, int32_t or_kind) {
        while (p < n && kind_at(p) != kind && kind_at(p) != or_kind) p = after(records, p);
        if (p < n) p = after(records, p);
    };
    while (p < n) {
        const Token& v = records[p];
        if (v.kind == css_kind::kWhitespace || v.kind == css_kind::kSemicolon) {
            p = after(records, p);
        } else if (v.kind == css_kind::kAtKeyword) {
            // An at-rule: up to a ";" or through its "{" block. It has no effect here.
            p = after(records, p);
            skip_past(css_kind::kSemicolon, css_kind::kBraceBlock);
        } else if (v.kind == '&') {
            // A nested style rule: through its "{" block. It has no effect here.
            p = after(records, p);
            skip_past(css_kind::kBraceBlock, css_kind::kBraceBlock);
        } else if (v.kind == css_kind::kIdent) {
            FoundDeclaration d;
            d.name = texts.text(v);
            p = after(records, p);
            skip_whitespace();
            if (p >= n || kind_at(p) != css_kind::kColon) {
                skip_past(css_kind::kSemicolon, css_kind::kSemicolon);
                continue;
            }
            p = after(records, p);
            d.first = static_cast<uint32_t>(tops.size());
            for (; p < n && kind_at(p) != css_kind::kSemicolon; p = after(records, p)) {
                if (kind_at(p) != css_kind::kWhitespace) tops.push_back(static_cast<uint32_t>(p));
            }
            d.count = static_cast<uint32_t>(tops.size() - d.first);
            // "!important", with white space or comments allowed after the "!".
            if (d.count >= 2) {
                // White space never enters tops, so the "!" and the word are neighbours here even
                // if spaces stood between them.
                const Token& last = records[tops[d.first + d.count - 1]];
                if (last.kind == css_kind::kIdent &&
                    records[tops[d.first + d.count - 2]].kind == '!' &&
                    html::equals_ignoring_ascii_case(texts.text(last), "important")) {
                    // The two records stay in tops and are merely left out of the count. For
                    // "color: red !important" at the start, first is 0 and count drops from 3 to
                    // 1, while the next declaration still begins at 3.
                    d.count -= 2;
                    d.important = true;
                }
            }
            found.push_back(d);
        } else {
            skip_past(css_kind::kSemicolon, css_kind::kSemicolon);
        }
    }

    const bool saved_suppress = store.suppress_raw_copies;
    if (store.declarations.empty()) store.declarations.reserve(found.size());
    // Building component values is needed only for a property parser or a filter to look at. With
    // neither, the records can be packed straight into raw values.
    const bool pack_directly =
        environment.properties.parse == nullptr && !filters_declarations(environment.host);
    // One buffer serves all names, so a view returned by property_name may be overwritten by the
    // next call. Each name has to be interned or otherwise used up before the following one is
    // lowered.
    std::string lowered;
    // A property's name in lower case ("--" names keep theirs).
    auto property_name = [&](std::string_view name) {
        // Names without an upper-case ASCII letter are returned as they are, without a copy.
        if (!name.starts_with("--") &&
            std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
            lowered.assign(name);
            for (char& c : lowered) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            name = lowered;
        }
        return name;
    };
    auto intern = [&](std::string_view name) {
        return name_cache != nullptr ? name_cache->intern(*environment.names, name)
                                     : string_id::intern(*environment.names, name);
    };
    auto value_tops = [&](const FoundDeclaration& d) {
        // Taking spans is fine from here on, because tops no longer grows.
        return std::span<const uint32_t>(tops).subspan(d.first, d.count);
    };
    if (pack_directly) {
        // Every valid value of the block goes into one packed block; names are
        // interned in their order first, as they are for a property parser.
        static thread_local std::vector<StringId> spare_properties;
        static thread_local std::vector<std::span<const uint32_t>> spare_lists;
        static thread_local std::vector<PackedValues> spare_packed;
        std::vector<StringId> properties = std::exchange(spare_properties, {});
        std::vector<std::span<const uint32_t>> lists = std::exchange(spare_lists, {});
        std::vector<PackedValues> packed = std::exchange(spare_packed, {});
        properties.resize(found.size());
        // Resets all entries to empty, including spans left over from an earlier call. Below, an
        // empty list is the mark of a value that is not to be stored.
        lists.assign(found.size(), {});
        packed.resize(found.size());
        for (size_t k = 0; k < found.size(); ++k) {
            // Names are interned even if their value turns out to be invalid.
            properties[k] = intern(property_name(found[k].name));
            const std::span<const uint32_t> value = value_tops(found[k]);
            bool has_var = false;
            if (!value.empty() && raw_records_valid(records, value, texts, has_var))
                lists[k] = value;
            found[k].has_var = has_var;
        }
        // The vectors run in parallel: entry k of properties, lists, packed and found belongs to
        // the same declaration.
        PackedValues::pack_lists(records, lists, texts, packed);
        for (size_t k = 0; k < found.size(); ++k) {
            // The switch is applied in the storing pass and not in the one above, so that
            // declarations before "-vl-anim" are still stored under the earlier setting.
            if (found[k].name == "-vl-anim") store.suppress_raw_copies = true;
            if (lists[k].empty()) continue;
            style::store_declaration(store, properties[k],
                                     Declaration{.value = CssValue::raw(std::move(packed[k])),
                                                 .important = found[k].important,
                                                 .has_var = found[k].has_var});
        }
        // With nothing left in found, the general loop below does no work, and both routes share
        // the closing steps.
        found.clear();  // all stored
        spare_properties = std::move(properties);
        spare_lists = std::move(lists);
        spare_packed = std::move(packed);
    }
    for (const FoundDeclaration& d : found) {
        if (d.name == "-vl-anim") store.suppress_raw_copies = true;
        const std::string_view name = property_name(d.name);
        std::vector<ComponentValue> value;
        value.reserve(d.count);
        // Each top-level record is expanded together with its nested records, so functions and
        // blocks arrive whole.
        for (const uint32_t i : value_tops(d)) {
            css_parser::append_component_values(records.subspan(i, records[i].span), texts, true,
                                                value);
        }
        if (!style_host::accept_declaration(environment.host, name, value)) continue;
        const StringId property = intern(name);
        if (environment.properties.parse != nullptr) {
            environment.properties.parse(environment.properties.context, store, *environment.names,
                                         property, std::move(value), base_url, d.important,
                                         environment.host);
        } else {
            style::store_raw_value(nullptr, store, *environment.names, property, std::move(value),
                                   base_url, d.important, environment.host);
        }
    }
    store.suppress_raw_copies = saved_suppress;
    store.declarations.shrink_to_fit();
    // Handing the lists back keeps their capacity for the next block on this thread. Their old
    // contents do no harm, since both are cleared before use.
    spare_found = std::move(found);
    spare_tops = std::move(tops);
}

}  // namespace css_parser
}  // namespace vireolay
