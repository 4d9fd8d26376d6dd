// var() substitution: declarations whose value holds var() were kept as
// raw component values; once an element's declarations are all in, each
// is substituted and parsed as its property.

#include <algorithm>

#include "vireolay/base/invariant.h"
#include "vireolay/computed/computed.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/html/strings.h"
#include "vireolay/property_values/property_values.h"
#include "vireolay/style/value_items.h"
#include "vireolay/style_host/style_host.h"

namespace vireolay::computed {
namespace {

using Found = CustomPropertyResolver::Found;

// What substituting one list came to. A cycle invalidates every custom
// property on it, so no fallback of a reference to one of them may stand in
// for it.
enum class Outcome : uint8_t { Done, Failed, Cycle };

// A declared custom property: its values, or invalid for a CSS-wide
// keyword; inherit and everything else look further up.
std::optional<Found> lookup_in(const DeclarationStore& store, StringId id,
                               std::vector<ComponentValue>& out) {
    const auto it = store.declarations.find(id);
    if (it == store.declarations.end()) return std::nullopt;
    const CssValue& v = it->second.value;
    if (v.tag() == css_value::kRaw) {
        const std::vector<ComponentValue>& raw = v.as_raw();
        // The value parser keeps these words of a custom property as written.
        if (raw.size() == 1 && raw[0].kind == css_kind::kIdent) {
            const std::string word = css_parser::ident_text(raw[0]);
            if (word == "initial" || word == "unset" || word == "revert") return Found::Invalid;
        }
        out = raw;
        return Found::Value;
    }
    if (v.tag() == css_value::kCssWide) return Found::Invalid;
    return std::nullopt;
}

// Values that inserting `values` costs the budget: every value, nested
// ones included.
uint32_t count_values(const std::vector<ComponentValue>& values) {
    uint64_t total = 0;
    std::vector<const std::vector<ComponentValue>*> pending{&values};
    while (!pending.empty()) {
        const std::vector<ComponentValue>* list = pending.back();
        pending.pop_back();
        total += list->size();
        for (const ComponentValue& v : *list) {
            if (!v.children.empty()) pending.push_back(&v.children);
        }
    }
    return static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
}

bool is_var_function(const ComponentValue& v) {
    return v.kind == css_kind::kFunction && html::equals_ignoring_ascii_case(v.text, "var");
}

bool is_bad_token(int32_t kind) {
    return kind == css_kind::kBadString || kind == css_kind::kBadUrl;
}
bool is_stray_closer(int32_t kind) {
    return kind == css_kind::kRightParen || kind == css_kind::kRightBracket ||
           kind == css_kind::kRightBrace;
}

// The values inside a function or block: no bad token and no stray closer.
bool nested_values_valid(const std::vector<ComponentValue>& values) {
    for (const ComponentValue& v : values) {
        if (is_bad_token(v.kind) || is_stray_closer(v.kind)) return false;
        if (!v.children.empty() && !nested_values_valid(v.children)) return false;
    }
    return true;
}

bool fallback_valid(const std::vector<ComponentValue>& args) {
    for (size_t i = 2; i < args.size(); ++i) {
        const ComponentValue& v = args[i];
        if (is_bad_token(v.kind) || is_stray_closer(v.kind) || v.kind == css_kind::kSemicolon ||
            v.kind == '!')
            return false;
        if (!v.children.empty() && !nested_values_valid(v.children)) return false;
    }
    return true;
}

struct Substitution {
    StringTable& names;
    const CustomPropertyResolver& resolver;
    std::vector<StringId>& visiting;
    VarState& state;
    StringId cycle_at = 0;  // the property met twice, while a cycle unwinds

    // A failure inside may still be mended by a fallback further out; the
    // caller's failed flag tells only how the whole list came out.
    Outcome fail(Outcome why) { return why; }

    // Appends the substitute of one var() at `depth` to `out`.
    Outcome expand(const ComponentValue& function, std::vector<ComponentValue>& out,
                   uint32_t depth) {
        const std::vector<ComponentValue>& args = function.children;
        if (args.empty() || args[0].kind != css_kind::kIdent || !args[0].text.starts_with("--") ||
            (state.check_fallbacks && args[0].text.size() <= 2)) {
            return fail(Outcome::Failed);
        }
        const bool has_fallback = args.size() > 1;
        if (has_fallback && args[1].kind != css_kind::kComma) return fail(Outcome::Failed);
        if (has_fallback && state.check_fallbacks && !fallback_valid(args))
            return fail(Outcome::Failed);
        const StringId id = string_id::intern(names, args[0].text);
        if (std::find(visiting.begin(), visiting.end(), id) != visiting.end()) {
            cycle_at = id;
            return fail(Outcome::Cycle);
        }

        std::vector<ComponentValue> inserted;
        const Found found = resolver.lookup(id, inserted);
        Outcome outcome = Outcome::Failed;
        if (found == Found::Value) {
            if (visiting.size() >= kMaxVarDepth) {
                state.exhausted = true;
                return fail(Outcome::Failed);
            }
            visiting.push_back(id);
            outcome = run(inserted, depth + 1);
            visiting.pop_back();
            // Every property on a cycle is invalid; a reference to the one that
            // closed it from outside the cycle may take its fallback.
            if (outcome == Outcome::Cycle && cycle_at == id) outcome = Outcome::Failed;
            if (outcome == Outcome::Cycle || state.exhausted) return outcome;
        }
        if (outcome != Outcome::Done) {
            if (!has_fallback) return fail(Outcome::Failed);
            inserted.assign(args.begin() + 2, args.end());
            outcome = run(inserted, depth + 1);
            if (outcome != Outcome::Done) return outcome;
        }
        const uint32_t cost = count_values(inserted);
        if (cost > state.budget) {
            state.exhausted = true;
            return fail(Outcome::Failed);
        }
        state.budget -= cost;
        for (ComponentValue& v : inserted) out.push_back(std::move(v));
        return Outcome::Done;
    }

    // Substitutes every var() of the list, at any depth, in place; `depth`
    // is the list's nesting under the value first given.
    Outcome run(std::vector<ComponentValue>& values, uint32_t depth = 0) {
        if (state.depth_limit != 0 && depth > state.depth_limit) return fail(Outcome::Failed);
        if (!css_parser::contains_var(values)) return Outcome::Done;
        std::vector<ComponentValue> out;
        out.reserve(values.size());
        for (ComponentValue& v : values) {
            if (is_var_function(v)) {
                const Outcome o = expand(v, out, depth);
                if (o != Outcome::Done) return o;
                continue;
            }
            if (!v.children.empty()) {
                const Outcome o = run(v.children, depth + 1);
                if (o != Outcome::Done) return o;
            }
            out.push_back(std::move(v));
        }
        values = std::move(out);
        return Outcome::Done;
    }
};

StyleHost host_of(const PatchOptions* options) {
    StyleHost host;
    if (options != nullptr && options->container != nullptr) host.container = *options->container;
    return host;
}

}  // namespace

Found CustomPropertyResolver::lookup(StringId id, std::vector<ComponentValue>& out) const {
    if (own != nullptr) {
        if (const auto found = lookup_in(*own, id, out)) return *found;
    }
    for (std::optional<ElementId> at = parent; at && document != nullptr;
         at = document->at(*at).parent) {
        if (const auto found = lookup_in(document->at(*at).declared, id, out)) return *found;
    }
    return Found::Missing;
}

bool CustomPropertyResolver::accept_declaration(std::string_view name,
                                                const std::vector<ComponentValue>& values) const {
    const StyleHost host = host_of(options);
    return style_host::accept_declaration(&host, name, values);
}

bool substitute_var_references(StringTable& names, std::vector<ComponentValue>& values,
                               const CustomPropertyResolver& resolver,
                               std::vector<StringId>& visiting, VarState& state) {
    Substitution s{names, resolver, visiting, state};
    const bool done = s.run(values) == Outcome::Done;
    if (!done) state.failed = true;
    return done;
}

void resolve_var_references(StringTable& names, DeclarationStore& store,
                            const StyleContext& context) {
    struct Pending {
        StringId property;
        Declaration declaration;
    };
    std::vector<Pending> work;
    for (const auto& [property, d] : store.declarations) {
        if (d.has_var && d.value.tag() == css_value::kRaw) work.push_back({property, d});
    }
    if (work.empty()) return;
    // By order; equal orders keep the map's order of property ids.
    std::sort(work.begin(), work.end(), [](const Pending& a, const Pending& b) {
        return a.declaration.order != b.declaration.order
                   ? a.declaration.order < b.declaration.order
                   : a.property < b.property;
    });

    const Element& element = context.document->at(context.element);
    CustomPropertyResolver resolver{&store, context.document, element.parent, context.options};
    const StyleHost host = host_of(context.options);
    const StyleHost* given =
        context.options != nullptr && context.options->container != nullptr ? &host : nullptr;
    VarState state;

    for (Pending& p : work) {
        const SharedText name = string_id::resolve(names, p.property);
        const bool custom = name->starts_with("--");
        std::vector<ComponentValue> values;
        state.failed = state.exhausted;
        if (!state.exhausted) {
            values = p.declaration.value.as_raw();
            std::vector<StringId> visiting{p.property};
            substitute_var_references(names, values, resolver, visiting, state);
        }
        if (state.failed) {
            if (custom) {
                Declaration& d = store.declarations[p.property];
                d.value = CssValue::css_wide(css_value::kInitial);
                d.order = p.declaration.order;
                d.important = p.declaration.important;
                d.has_var = false;
                continue;
            }
            values = {css_tokenizer::make_token(css_kind::kIdent, "unset")};
        } else if (!custom && !resolver.accept_declaration(*name, values)) {
            values = {css_tokenizer::make_token(css_kind::kIdent, "unset")};
        }

        // A longhand declared after this shorthand keeps its place.
        const std::span<const StringId> longhands = style::shorthand_longhands(p.property);
        std::vector<std::pair<StringId, Declaration>> kept;
        for (const StringId longhand : longhands) {
            const auto it = store.declarations.find(longhand);
            if (it != store.declarations.end() && it->second.order > p.declaration.order &&
                (it->second.important || !p.declaration.important)) {
                kept.emplace_back(longhand, it->second);
            }
        }
        style::parse_property_value(store, names, p.property, std::move(values), "",
                                    p.declaration.important, given);
        // The values keep the declaration's place among the others.
        if (longhands.empty()) {
            const auto it = store.declarations.find(p.property);
            if (it != store.declarations.end()) it->second.order = p.declaration.order;
        }
        for (const StringId longhand : longhands) {
            const auto it = store.declarations.find(longhand);
            if (it != store.declarations.end()) it->second.order = p.declaration.order;
        }
        for (auto& [longhand, d] : kept)
            store.declarations.insert_or_assign(longhand, std::move(d));
    }
}

}  // namespace vireolay::computed
