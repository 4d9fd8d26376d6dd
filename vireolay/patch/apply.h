#pragma once

// Applying a batch of hole edits: every edit is checked before anything
// changes, then class edits, then the other edits in batch order, then the
// touched elements are restyled and the layout is kept or dropped.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vireolay/document/document.h"
#include "vireolay/patch/admission.h"

namespace vireolay::patch {

// One edit: the hole's index and its new value as the source holds it.
struct HoleEdit {
    uint32_t hole = 0;
    std::string value;
};

// What a style-attribute edit changes, per property, when that is known.

// Results of apply_patch.
inline constexpr int32_t kPatchApplied = 1;
inline constexpr int32_t kPatchNotEdits = -1;  // update structurally or build anew
inline constexpr int32_t kPatchRebuild = -2;   // build anew

// Applies the batch (ascending hole order). `applied` is set to 1 once the
// checks passed and at least one edit is about to change the document.
int32_t apply_patch(Document& document, const PatchOptions& options,
                    std::span<const HoleEdit> edits, uint8_t& applied);

// The hole edits that turn the shown HTML into `html`, when `html` holds
// the same literal pieces with other hole values; nothing otherwise.
std::optional<std::vector<HoleEdit>> literal_edits(const Document& document, std::string_view html);

// Whether the property (its exact name) is one that moves no box.
bool is_paint_only_property(std::string_view name);
// Whether only properties that move no box changed.
bool style_change_is_paint_only(uint8_t option, std::string_view old_text,
                                std::string_view new_text);

// The width and height of a text element as the container measures them.
std::pair<float, float> measure_text_node(Document& document, const PatchOptions& options,
                                          ElementId id);

// UTF-8 without overlong forms, surrogates or values past U+10FFFF.
bool is_well_formed_utf8(std::string_view text);

}  // namespace vireolay::patch
