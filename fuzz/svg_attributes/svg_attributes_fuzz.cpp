// Reads arbitrary bytes as SVG path data, as a transform list and as a
// number list. The path must keep two floats for every point its verbs
// name, each arc must end on the point it was aimed at, and repeating a
// read must give the same result.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "vireolay/svg_geometry/numbers.h"
#include "vireolay/svg_geometry/path.h"
#include "vireolay/svg_geometry/transform.h"

namespace {

using namespace vireolay;

void check(bool ok) {
    if (!ok) std::abort();
}

size_t point_floats(const PathBuilder& path) {
    size_t n = 0;
    for (const PathVerb v : path.verbs) {
        check(static_cast<uint8_t>(v) <= 4);
        n += path_verb_points(v);
    }
    return 2 * n;
}

bool same_bits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    PathBuilder path;
    svg_path::parse_data(path, text);
    check(path.points.size() == point_floats(path));
    PathBuilder again;
    svg_path::parse_data(again, text);
    check(again.verbs == path.verbs && again.points.size() == path.points.size());
    for (size_t i = 0; i < path.points.size(); ++i)
        check(same_bits(again.points[i], path.points[i]));

    // Arcs from the numbers of the text: the last point is the target.
    const std::vector<float> numbers = el_svg::parse_number_list(text);
    for (size_t i = 0; i + 7 <= numbers.size() && i < 70; i += 7) {
        PathBuilder arc;
        svg_path::move_to(arc, numbers[i], numbers[i + 1]);
        svg_path::arc_to(arc, numbers[i + 2], numbers[i + 3], numbers[i + 4], numbers[i + 5] > 0,
                         numbers[i + 6] > 0, numbers[(i + 7) % numbers.size()],
                         numbers[(i + 8) % numbers.size()]);
        check(arc.points.size() == point_floats(arc));
        check(arc.verbs.size() >= 2 && arc.verbs.size() <= 5);
        check(same_bits(arc.points[arc.points.size() - 2], numbers[(i + 7) % numbers.size()]));
        check(same_bits(arc.points.back(), numbers[(i + 8) % numbers.size()]));
    }

    const Affine2D m = el_svg::parse_transform(text);
    const Affine2D n = el_svg::parse_transform(text);
    check(same_bits(m.a, n.a) && same_bits(m.b, n.b) && same_bits(m.c, n.c) &&
          same_bits(m.d, n.d) && same_bits(m.e, n.e) && same_bits(m.f, n.f));
    return 0;
}
