// Transform function lists: the parser over component values, the
// parse-time calc() folding it shares with the filter and track parsers,
// and the short-cut tokenizer for the transform texts of animations.

#include <charconv>
#include <cmath>
#include <optional>

#include "vireolay/css_effects/css_effects.h"
#include "vireolay/css_length/css_length.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/html/strings.h"
#include "vireolay/web_color/web_color.h"

namespace vireolay::css_effects {
namespace {

using css_parser::BorrowedValue;

// Takes lengths and percentages, math functions included. The empty keyword list refuses any
// identifier, and without kNumber a unitless number passes only when it is practically zero:
// translate(0) is read, translate(5) fails.
bool read_length(const BorrowedValue& value, CssLength& out) {
    static const std::vector<std::string_view> kNoKeywords;
    return css_length::parse(out, value.get(), css_length::kLength | css_length::kPercentage,
                             kNoKeywords);
}

std::optional<float> read_angle(StringTable& names, const BorrowedValue& value) {
    const std::optional<float> degrees = style::parse_angle(names, value.get(), false);
    if (!degrees) return std::nullopt;
    // Callers store radians: 90deg becomes about 1.5708.
    return *degrees * 3.1415927f / 180.0f;
}

// A number is the factor itself and a percentage a hundredth of it, so 0.5 and 50% both give 0.5.
// A calc() that is still a function at this point is refused.
std::optional<float> read_factor(const BorrowedValue& value) {
    const ComponentValue& v = value.get();
    if (v.kind == css_kind::kNumber) return v.number;
    if (v.kind == css_kind::kPercentage) return v.number / 100.0f;
    return std::nullopt;
}

// Skipped means the function is accepted but adds no entry, and the rest of the list goes on.
// Failed rejects the whole list.
enum class Read : uint8_t { Added, Skipped, Failed };

// Compares `name` byte for byte, so the caller lower-cases it first. On Failed, `f` may be partly
// filled and must be dropped. `args` no longer holds the commas.
Read read_function(StringTable& names, const std::string& name,
                   const std::vector<BorrowedValue>& args, TransformFunction& f) {
    const size_t n = args.size();
    if (name == "translate" || name == "translate3d") {
        f.kind = TransformFunction::kTranslate;
        if (!read_length(args[0], f.x)) return Read::Failed;
        // With one argument the second offset keeps its default. Arguments past the second are not
        // read, so the depth of translate3d has no effect.
        if (n > 1 && !read_length(args[1], f.y)) return Read::Failed;
        return Read::Added;
    }
    if (name == "translatex") {
        f.kind = TransformFunction::kTranslate;
        return read_length(args[0], f.x) ? Read::Added : Read::Failed;
    }
    if (name == "translatey") {
        f.kind = TransformFunction::kTranslate;
        return read_length(args[0], f.y) ? Read::Added : Read::Failed;
    }
    // These act on depth alone, which no kind used here carries. They are dropped without reading
    // the arguments, so "translatez(5px) rotate(9deg)" still yields the rotation.
    if (name == "translatez" || name == "perspective") return Read::Skipped;
    if (name == "scale" || name == "scale3d" || name == "scalex" || name == "scaley") {
        f.kind = TransformFunction::kScale;
        const std::optional<float> first = read_factor(args[0]);
        if (!first) return Read::Failed;
        if (name == "scalex") {
            f.a = *first;
            f.b = 1;
        } else if (name == "scaley") {
            f.a = 1;
            f.b = *first;
        } else {
            f.a = *first;
            f.b = *first;
            // One factor serves both axes: scale(2) stores 2 and 2, while scale(2, 50%) stores 2
            // and 0.5.
            if (n > 1) {
                const std::optional<float> second = read_factor(args[1]);
                if (!second) return Read::Failed;
                f.b = *second;
            }
        }
        return Read::Added;
    }
    if (name == "rotate" || name == "rotatez" || name == "rotatex" || name == "rotatey") {
        // rotate and rotatez turn about the same axis and share one kind.
        f.kind = name == "rotatex"   ? TransformFunction::kRotateX
                 : name == "rotatey" ? TransformFunction::kRotateY
                                     : TransformFunction::kRotate;
        const std::optional<float> angle = read_angle(names, args[0]);
        if (!angle) return Read::Failed;
        f.a = *angle;
        return Read::Added;
    }
    if (name == "rotate3d") {
        // A wrong argument count or an unreadable argument drops only this function here, where
        // the other functions would fail the list.
        if (n != 4) return Read::Skipped;
        const std::optional<float> x = read_factor(args[0]);
        const std::optional<float> y = read_factor(args[1]);
        const std::optional<float> z = read_factor(args[2]);
        const std::optional<float> angle = read_angle(names, args[3]);
        if (!x || !y || !z || !angle) return Read::Skipped;
        // The length of the axis plays no part, only its direction: rotate3d(0, 0, -5, 90deg) is
        // stored as a plain rotation by -90 degrees, in radians.
        if (*x == 0 && *y == 0) {
            f.kind = TransformFunction::kRotate;
            f.a = *z < 0 ? -*angle : *angle;
        } else if (*y == 0 && *z == 0) {
            f.kind = TransformFunction::kRotateX;
            f.a = *angle;
        } else if (*x == 0 && *z == 0) {
            f.kind = TransformFunction::kRotateY;
            f.a = *angle;
        } else {
            // A slanted axis such as (1, 1, 0) matches none of the three rotation kinds.
            return Read::Skipped;
        }
        return Read::Added;
    }
    if (name == "skew" || name == "skewx" || name == "skewy") {
        f.kind = TransformFunction::kSkew;
        const std::optional<float> first = read_angle(names, args[0]);
        if (!first) return Read::Failed;
        if (name == "skewy") {
            f.b = *first;
        } else {
            f.a = *first;
            // Only plain skew reads a second angle. With one angle, the other field keeps its
            // default.
            if (name == "skew" && n > 1) {
                const std::optional<float> second = read_angle(names, args[1]);
                if (!second) return Read::Failed;
                f.b = *second;
            }
        }
        return Read::Added;
    }
    if (name == "matrix") {
        if (n != 6) return Read::Failed;
        // The table pairs each argument with its field by position, so its order must follow the
        // argument order. Percentages and dimensions fail, as the loop takes plain numbers only.
        float* fields[6] = {&f.a, &f.b, &f.c, &f.d, &f.e, &f.f};
        for (size_t i = 0; i < 6; ++i) {
            const ComponentValue& v = args[i].get();
            if (v.kind != css_kind::kNumber) return Read::Failed;
            *fields[i] = v.number;
        }
        f.kind = TransformFunction::kMatrix;
        return Read::Added;
    }
    return Read::Failed;
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
// Everything else sends the text away from the short cut: quotes, escapes, comments, "*" and "/",
// and also carriage returns and form feeds, which is_space does not list.
bool is_allowed_byte(char c) {
    return is_letter(c) || is_digit(c) || is_space(c) || c == '%' || c == '(' || c == ')' ||
           c == '+' || c == ',' || c == '-' || c == '.';
}

// Names are compared whole, so "translate" cannot match inside "translatex" and the order is free.
// Names that read_function knows but this list lacks, such as rotate3d, are left out of the short
// cut.
constexpr std::string_view kFastNames[] = {"translatex", "translatey", "translate", "rotate",
                                           "scalex",     "scaley",     "matrix",    "scale",
                                           "skewx",      "skewy"};
constexpr std::string_view kFastUnits[] = {"px", "deg", "rad", "turn"};

template <size_t N>
bool listed(std::string_view word, const std::string_view (&list)[N]) {
    for (std::string_view entry : list) {
        if (html::equals_ignoring_ascii_case(word, entry)) return true;
    }
    return false;
}

// One argument at `p`: a number, percentage or dimension token.
bool read_fast_number(std::string_view text, size_t& p, ComponentValue& out) {
    // `p` moves even when the read fails. That is fine because tokenize gives up the whole text on
    // false.
    const size_t start = p;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
    size_t digits = 0;
    while (p < text.size() && is_digit(text[p])) ++p, ++digits;
    bool fraction = false;
    // A dot counts only with a digit behind it. ".5" is read, while "5." stops before the dot and
    // tokenize then refuses the dot as a separator.
    if (p + 1 < text.size() && text[p] == '.' && is_digit(text[p + 1])) {
        fraction = true;
        ++p;
        while (p < text.size() && is_digit(text[p])) ++p, ++digits;
    }
    // The limit of 32 covers sign, digits and dot together. A lone sign or a bare word has no
    // digits and ends here.
    if (digits == 0 || p - start > 32) return false;
    const std::string_view number_text = text.substr(start, p - start);
    // from_chars takes no leading "+"; the value is the correctly rounded
    // double, as the general tokenizer computes it, then f32.
    const std::string_view unsigned_text =
        number_text[0] == '+' ? number_text.substr(1) : number_text;
    double value = 0;
    const auto [end, ec] =
        std::from_chars(unsigned_text.data(), unsigned_text.data() + unsigned_text.size(), value);
    if (ec != std::errc{} || end != unsigned_text.data() + unsigned_text.size()) return false;
    if (!std::isfinite(value) || std::fabs(value) > 1e9) return false;
    out = ComponentValue{};
    out.number = static_cast<float>(value);
    if (p < text.size() && text[p] == '%') {
        ++p;
        out.kind = css_kind::kPercentage;
    } else if (p < text.size() && is_letter(text[p])) {
        const size_t unit_start = p;
        while (p < text.size() && is_letter(text[p])) ++p;
        const std::string_view unit = text.substr(unit_start, p - unit_start);
        // This also turns away exponents: in "1e3" the "e" is taken for a unit and is not listed.
        if (!listed(unit, kFastUnits)) return false;
        // In CSS a unit runs on through digits and hyphens, so "5px-3" is one dimension with the
        // unit "px-3". Cutting it after "px" would give a different meaning.
        if (p < text.size() && (text[p] == '-' || is_digit(text[p]))) return false;
        out.kind = css_kind::kDimension;
        // 0 marks a number written as an integer and 1 one with a fraction, so "5.0px" gets 1
        // although its value is whole.
        out.number_type = fraction ? 1 : 0;
        out.text = std::string(unit);
    } else {
        out.kind = css_kind::kNumber;
        out.number_type = fraction ? 1 : 0;
    }
    out.repr = std::string(text.substr(start, p - start));
    return true;
}

// May leave finished functions in `out` when it returns false. tokenize_transform_text clears
// them.
bool tokenize(std::string_view text, std::vector<ComponentValue>& out) {
    if (text.empty() || text.size() > kMaxTransformText) return false;
    for (char c : text) {
        if (!is_allowed_byte(c)) return false;
    }
    size_t p = 0;
    const auto skip_spaces = [&] {
        while (p < text.size() && is_space(text[p])) ++p;
    };
    skip_spaces();
    if (p + 4 <= text.size() && html::equals_ignoring_ascii_case(text.substr(p, 4), "none")) {
        // The word must end here for it to be the keyword. The end of the text counts as a space,
        // and "nonesuch(" falls through to the function loop, where its name is refused.
        const char next = p + 4 < text.size() ? text[p + 4] : ' ';
        if (!is_letter(next) && !is_digit(next) && next != '-' && next != '(') {
            ComponentValue ident;
            ident.kind = css_kind::kIdent;
            ident.text = std::string(text.substr(p, 4));
            ident.repr = ident.text;
            p += 4;
            skip_spaces();
            if (p != text.size()) return false;
            out.push_back(std::move(ident));
            return true;
        }
    }
    size_t functions = 0;
    while (p < text.size()) {
        const size_t name_start = p;
        while (p < text.size() && is_letter(text[p])) ++p;
        // The parenthesis must touch the name, as in a CSS function token: "rotate (5deg)" is
        // refused.
        if (p == name_start || p >= text.size() || text[p] != '(') return false;
        if (++functions > kMaxTransformFunctions) return false;
        const std::string_view name = text.substr(name_start, p - name_start);
        if (!listed(name, kFastNames)) return false;
        ++p;
        ComponentValue function;
        function.kind = css_kind::kFunction;
        function.text = std::string(name);
        size_t arguments = 0;
        for (;;) {
            skip_spaces();
            if (p >= text.size()) return false;
            // Commas are kept as children because parse_transform_functions passes the children to
            // non_comma_values. Spaces are not kept.
            if (text[p] == ',') {
                ComponentValue comma;
                comma.kind = css_kind::kComma;
                comma.repr = ",";
                function.children.push_back(std::move(comma));
                ++p;
                continue;
            }
            if (text[p] == ')') {
                ++p;
                // "rotate()" and "rotate(,)" end here, so each function put out has at least one
                // argument.
                if (arguments == 0) return false;
                break;
            }
            ComponentValue argument;
            if (!read_fast_number(text, p, argument)) return false;
            if (++arguments > kMaxTransformArguments) return false;
            // An argument must be followed by a separator: "5px+3px" and "1.5.2" are refused
            // rather than split in two.
            if (p < text.size() && !is_space(text[p]) && text[p] != ',' && text[p] != ')')
                return false;
            function.children.push_back(std::move(argument));
        }
        out.push_back(std::move(function));
        skip_spaces();
    }
    return functions > 0;
}

}  // namespace

// Returns true when there is nothing to fold. On false the value is still a function, not replaced
// by a result.
bool fold_calc_value(BorrowedValue& value) {
    const ComponentValue& v = value.get();
    if (v.kind != css_kind::kFunction || !html::equals_ignoring_ascii_case(v.text, "calc"))
        return true;
    ComponentValue& owned = value.own();
    const std::span<const ComponentValue> args(owned.children);
    size_t p = 0;
    Dimension folded;
    if (!fold_sum(args, p, folded, 0)) return false;
    css_parser::skip_whitespace(args, p);
    if (p != args.size()) return false;
    // `args` looks into the children of this very value, so the result is gathered in `folded` and
    // the replacement comes last.
    value.replace(dimension_to_value(folded));
    return true;
}

bool parse_transform_functions(StringTable& names, const std::vector<ComponentValue>& values,
                               std::vector<TransformFunction>& out) {
    out.clear();
    if (values.size() == 1 && css_parser::ident_text(values[0]) == "none") return true;
    std::vector<BorrowedValue> args;
    for (const ComponentValue& value : values) {
        // Any value that is not a function fails the list, a whitespace token too, so `values`
        // must arrive without them.
        if (value.kind != css_kind::kFunction ||
            !css_parser::non_comma_values(value.children, args)) {
            out.clear();
            return false;
        }
        // A failed fold is ignored on purpose: read_length can still build an expression tree from
        // the remaining calc(), while read_factor refuses it.
        for (BorrowedValue& arg : args) (void)fold_calc_value(arg);
        TransformFunction f;
        switch (read_function(names, html::ascii_lower(value.text), args, f)) {
            case Read::Added:
                out.push_back(std::move(f));
                break;
            // A list of skipped functions only ends as true with an empty `out`, the same result
            // as "none".
            case Read::Skipped:
                break;
            case Read::Failed:
                out.clear();
                return false;
        }
    }
    return true;
}

// False means only that the short cut does not cover the text, not that it is bad CSS:
// "translate(1em)" is valid and refused here. `out` is then empty.
bool tokenize_transform_text(std::string_view text, std::vector<ComponentValue>& out) {
    out.clear();
    if (tokenize(text, out)) return true;
    out.clear();
    return false;
}

}  // namespace vireolay::css_effects
