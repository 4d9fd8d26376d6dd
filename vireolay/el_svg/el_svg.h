#pragma once

// The document-level SVG services of painting: an element's viewBox, the
// lookup of elements by id with the walk's memo and budget, the ids that
// fill and stroke refer to, the tag test for content from elsewhere, and
// element content hashes folded into subtree fingerprints.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vireolay/cascade/match.h"
#include "vireolay/css_tokenizer/component_value.h"
#include "vireolay/document/document.h"
#include "vireolay/render_item/render_item.h"

namespace vireolay::el_svg {

// The element's viewBox: four numbers with a positive width and height;
// nothing otherwise.
std::optional<Rect> read_view_box(const Document& document, ElementId element);

// The lookup state of one SVG walk. Inside use expansions (`use_depth`
// above 0) each lookup that is not memoised costs kLookupCost of `budget`.
struct SvgLookup {
    int32_t budget = 0;
    int32_t use_depth = 0;
    std::map<std::string, std::optional<ElementId>, std::less<>> id_cache;
};
inline constexpr int32_t kLookupCost = 16;

// The first element in document order that the selector "#" + id matches;
// answers are memoised for the walk, except a refusal for want of budget.
std::optional<ElementId> find_by_id(SvgLookup& lookup, Document& document,
                                    const PatchOptions& options, std::string_view id);

// The first element at or under `element`, in pre-order, that matches.
std::optional<ElementId> find_first_match(const cascade::MatchContext& context, ElementId element,
                                          const Selector& selector);

// An element-by-id resolver handed to the paint lookups.
struct IdLookup {
    void* context = nullptr;
    std::optional<ElementId> (*find)(void* context, std::string_view id) = nullptr;
    std::optional<ElementId> operator()(std::string_view id) const { return find(context, id); }
};

// The resolver over a walk's lookup state: `find_by_id` with its memo and
// budget.
struct IdReference {
    SvgLookup* lookup = nullptr;
    Document* document = nullptr;
    const PatchOptions* options = nullptr;
};
std::optional<ElementId> resolve_id_reference(void* captures, std::string_view id);
inline IdLookup id_lookup(IdReference& captures) {
    return IdLookup{&captures, &resolve_id_reference};
}

// An id that a reference may name: 1 to 128 bytes of ASCII letters and
// digits, "-", "_" and bytes of 0x80 and above.
bool is_reference_id(std::string_view id);

// The bounding box of a list of x, y pairs; nothing without a point.
std::optional<Rect> points_bounds(std::span<const float> points);

// The id after "#" of the first url token or url() function whose address
// starts with "#" and is at least two bytes long; empty when there is none.
std::string url_reference_id(const std::vector<ComponentValue>& values);

// Appends the ids that fill and then stroke refer to through url(#id).
void paint_reference_ids(const Document& document, const PatchOptions& options, ElementId element,
                         std::vector<std::string>& out);

// Tags whose content comes from elsewhere: img, use, image, canvas and
// foreignobject, compared exactly.
bool is_external_content_tag(std::string_view tag);

// The FNV-1a seed of content identities.
inline constexpr uint64_t kHashSeed = 0x14650FB0739D0383ull;
inline constexpr uint64_t kHashPrime = 1099511628211ull;

// A 64-bit content hash of one element: a text node's text, the rules it
// matched, its tag name and attributes.
uint64_t element_hash(const Document& document, const StringTable& names, ElementId element);

// Folds the element's content hash into `state`; false, with `state`
// unchanged, when the element's paint refers to other elements or to
// custom properties.
bool fold_fingerprint(const Document& document, const StringTable& names, uint64_t& state,
                      ElementId element);

}  // namespace vireolay::el_svg
