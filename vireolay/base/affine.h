#pragma once

// The one 2D affine matrix of the engine and the widget: painting, hit
// testing, SVG transform lists and the widget's CSS transforms share it.

namespace vireolay {

// Maps (x, y) to (a·x + c·y + e, b·x + d·y + f); the default is the
// identity, and a matrix equal to Affine2D{} is one.
struct Affine2D {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    friend bool operator==(const Affine2D&, const Affine2D&) = default;
};

}  // namespace vireolay
