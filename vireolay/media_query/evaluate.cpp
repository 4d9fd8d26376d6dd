/*
 * Decides whether parsed media queries match a given set of media features. A list asks its
 * queries, a query asks its condition, and conditions recurse through operand_value down to single
 * feature tests. Conditions give True, False or Unknown; query_matches is where that becomes a
 * plain bool. reevaluate stores the outcome in each RuleMedia record, and the document functions
 * at the end collect the records and run it over them with new features.
 */
#include <cmath>

#include "vireolay/media_query/media_query.h"

namespace vireolay::media_query {
namespace {

// Values closer than this count as equal, so the strict comparisons need a real gap: 99.99995 <
// 100 is false here, while <= and >= accept it.
constexpr float kTolerance = 0.0001f;

bool compare(float x, uint16_t op, float y) {
    const bool close = std::fabs(x - y) < kTolerance;
    switch (op) {
        case comparison::kEqual:
            return close;
        case comparison::kNotEqual:
            return !close;
        case comparison::kLess:
            return x < y && !close;
        case comparison::kGreater:
            return x > y && !close;
        case comparison::kLessOrEqual:
            return close || x < y;
        case comparison::kGreaterOrEqual:
            return close || x > y;
        // An op of 0, as in a test that was never filled in, ends here and does not match.
        default:
            return false;
    }
}

MatchResult negate(MatchResult r) {
    switch (r) {
        case MatchResult::True:
            return MatchResult::False;
        case MatchResult::False:
            return MatchResult::True;
        default:
            return MatchResult::Unknown;
    }
}

MatchResult operand_value(const MediaConditionOperand& operand, StringTable& names,
                          const MediaFeatures& features) {
    switch (operand.kind) {
        case MediaConditionOperand::Kind::Condition:
            return operand.condition.empty()
                       ? MatchResult::Unknown
                       : eval_condition(operand.condition.front(), names, features);
        case MediaConditionOperand::Kind::Feature:
            return eval_feature(operand.test, names, features) ? MatchResult::True
                                                               : MatchResult::False;
        default:
            // General enclosed content is Unknown: valid syntax without a known meaning.
            return MatchResult::Unknown;
    }
}

}  // namespace

MatchResult eval_condition(const MediaCondition& condition, StringTable& names,
                           const MediaFeatures& features) {
    if (condition.op == names::kAnd) {
        bool unknown = false;
        for (const MediaConditionOperand& o : condition.operands) {
            const MatchResult r = operand_value(o, names, features);
            // One False settles an "and", even after an Unknown; Unknown counts only when no
            // operand is False. With no operands the result is True, while an empty "or" gives
            // False.
            if (r == MatchResult::False) return MatchResult::False;
            if (r == MatchResult::Unknown) unknown = true;
        }
        return unknown ? MatchResult::Unknown : MatchResult::True;
    }
    if (condition.op == names::kOr) {
        bool unknown = false;
        for (const MediaConditionOperand& o : condition.operands) {
            const MatchResult r = operand_value(o, names, features);
            if (r == MatchResult::True) return MatchResult::True;
            if (r == MatchResult::Unknown) unknown = true;
        }
        return unknown ? MatchResult::Unknown : MatchResult::False;
    }
    if (condition.op == names::kNot) {
        if (condition.operands.empty()) return MatchResult::False;
        return negate(operand_value(condition.operands.front(), names, features));
    }
    return MatchResult::False;
}

bool eval_feature(const MediaFeatureTest& test, StringTable& names, const MediaFeatures& f) {
    // Names go through the table like every other name lookup of the engine.
    const StringId id = string_id::intern(names, test.name);
    const std::string& n = *string_id::resolve(names, id);
    float a = 0;
    if (n == "color") {
        a = static_cast<float>(static_cast<int32_t>(f.color));
    } else if (n == "width") {
        a = f.width;
    } else if (n == "height") {
        a = f.height;
    } else if (n == "resolution") {
        a = f.resolution;
    } else if (n == "orientation") {
        // A square viewport counts as portrait. Keywords are compared as name ids turned into
        // floats, the same form convert_feature_value stores, which is exact as long as ids stay
        // below 2^24.
        a = (f.height > f.width || std::fabs(f.height - f.width) < kTolerance)
                ? static_cast<float>(names::kPortrait)
                : static_cast<float>(names::kLandscape);
    } else if (n == "device-width") {
        a = f.device_width;
    } else if (n == "device-height") {
        a = f.device_height;
    } else if (n == "aspect-ratio") {
        // A height of about zero has no usable ratio, so the test fails instead of dividing by it.
        if (std::fabs(f.height) < kTolerance) return false;
        a = f.width / f.height;
    } else if (n == "device-aspect-ratio") {
        if (std::fabs(f.device_height) < kTolerance) return false;
        a = f.device_width / f.device_height;
    } else if (n == "color-index") {
        a = static_cast<float>(static_cast<int32_t>(f.color_index));
    } else if (n == "monochrome") {
        a = static_cast<float>(static_cast<int32_t>(f.monochrome));
    } else {
        // The names above match the table in feature_descriptor; a feature added there without a
        // branch here would parse but be False.
        return false;
    }
    if (test.op2 == 0) return compare(a, test.op1, test.value1);
    // The double form reads value1 op1 feature op2 value2: for 400px <= width < 700px and a width
    // of 500 this checks 400 <= 500 and 500 < 700.
    return compare(test.value1, test.op1, a) && compare(a, test.op2, test.value2);
}

bool query_matches(const MediaQuery& q, StringTable& names, const MediaFeatures& features) {
    const int32_t actual = static_cast<int32_t>(features.media_type);
    // Type 1 fits any device; otherwise only print and screen can fit. Types 0 and 4 to 11 fit
    // nothing, so such a query matches exactly when it is negated.
    const bool fits =
        q.media_type == 1 || ((q.media_type == 2 || q.media_type == 3) && q.media_type == actual);
    if (!fits) return q.negated;
    if (q.condition.empty()) return !q.negated;
    switch (eval_condition(q.condition.front(), names, features)) {
        case MatchResult::True:
            return !q.negated;
        case MatchResult::False:
            return q.negated;
        default:
            // Unknown fails the query whether or not it is negated.
            return false;
    }
}

bool list_matches(const MediaQueryList& list, StringTable& names, const MediaFeatures& features) {
    // An empty media list puts no restriction on its rules.
    if (list.queries.empty()) return true;
    for (const MediaQuery& q : list.queries) {
        if (query_matches(q, names, features)) return true;
    }
    return false;
}

bool reevaluate(const std::vector<std::shared_ptr<RuleMedia>>& records, StringTable& names,
                const MediaFeatures& features) {
    // The loop does not stop at the first change, since every record's cached result must be
    // refreshed. A record without lists matches.
    bool changed = false;
    for (const std::shared_ptr<RuleMedia>& record : records) {
        if (!record) continue;
        bool matches = true;
        for (const MediaQueryList& list : record->lists) {
            if (!list_matches(list, names, features)) {
                matches = false;
                break;
            }
        }
        if (matches != record->matches) changed = true;
        record->matches = matches;
    }
    return changed;
}

}  // namespace vireolay::media_query

#include <algorithm>

#include "vireolay/document/document.h"

namespace vireolay::media_query {

void add_records(Document& document, const std::vector<std::shared_ptr<RuleMedia>>& records) {
    for (const std::shared_ptr<RuleMedia>& record : records) {
        if (!record) continue;
        // shared_ptr equality compares addresses, so two records with equal contents are both
        // kept.
        if (std::find(document.rule_media.begin(), document.rule_media.end(), record) ==
            document.rule_media.end()) {
            document.rule_media.push_back(record);
        }
    }
}

bool reevaluate_media(Document& document, StringTable& names, const MediaFeatures& features) {
    advance_generation(document);
    document.media = features;
    return reevaluate(document.rule_media, names, features);
}

}  // namespace vireolay::media_query
