#pragma once

// Length of an SVG path and the point at a distance along it.

#include "vireolay/svg_geometry/path.h"

namespace vireolay {

struct PathPoint {
    float length = 0;    // of the whole path
    bool valid = false;  // the distance was not negative
    float x = 0;
    float y = 0;
};

namespace render_layout {

// Walks the whole path once: its length, and the point `distance` along
// it (the end for a distance past the end). Curves are taken as 64 chords.
PathPoint point_at_length(const PathBuilder& path, float distance);

}  // namespace render_layout
}  // namespace vireolay
