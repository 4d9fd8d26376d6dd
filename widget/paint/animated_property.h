#pragma once
// The paint budget's view of an animation: which of the declarations it
// drives make the client redraw expensive effects (filters, opacity,
// backdrop filters, blurred or partial box shadows). The animation state
// passes every animated declaration here and reads the flags afterwards.
#include <cstdint>
#include <string_view>

namespace paint {

// The caller starts with every flag 0 and sets the offset fields before
// each keyframe; the classifier only ever sets flags.
struct HeavyAnimationFlags {
    uint32_t offset_known = 0;  // bit 0: `offset` holds the keyframe's offset
    double offset = 0;
    uint8_t heavy = 0;            // filter, opacity or backdrop-filter
    uint8_t backdrop = 0;         // backdrop-filter
    uint8_t shadow = 0;           // box-shadow
    uint8_t shadow_blurred = 0;   // some box-shadow value has a blur above 0
    uint8_t shadow_at_start = 0;  // a box-shadow in a keyframe at offset 0
    uint8_t shadow_at_end = 0;    // a box-shadow in a keyframe at offset 1
};

// One declaration (a CSS property or a script keyframe member, possibly in
// camel case or with a vendor prefix).
void classify_animated_property(HeavyAnimationFlags& flags, std::string_view name,
                                std::string_view value);

// Whether a box-shadow value has at least one shadow with a blur above 0.
bool box_shadow_has_blur(std::string_view value);
// The same for one comma-separated shadow: its third length is the blur.
bool shadow_part_has_blur(std::string_view shadow);

}  // namespace paint
