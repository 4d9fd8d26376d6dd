#pragma once

// Media query lists (Media Queries level 4: ranges, and/or/not, general
// enclosed) whose feature tests hold their comparison values as plain
// numbers, their three-valued evaluation, and the media records of groups
// of rules with their cached results.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vireolay/css_tokenizer/component_value.h"
#include "vireolay/document/container.h"
#include "vireolay/style_host/style_host.h"
#include "vireolay/string_id/string_table.h"

namespace vireolay {

// 0 unrecognised, 1 all, 2 print, 3 screen, 4 tty ... 11 speech.
using MediaType = int32_t;

namespace comparison {
inline constexpr uint16_t kLess = 60;
inline constexpr uint16_t kEqual = 61;
inline constexpr uint16_t kGreater = 62;
inline constexpr uint16_t kNotEqual = 8800;
inline constexpr uint16_t kLessOrEqual = 10877;
inline constexpr uint16_t kGreaterOrEqual = 10878;
}  // namespace comparison

struct MediaFeatureTest {
    std::string name;  // lower case, without "min-"/"max-"
    float value1 = 0;
    float value2 = 0;
    uint16_t op1 = 0;
    uint16_t op2 = 0;  // 0: a single comparison "feature op1 value1"
};

struct MediaCondition;

struct MediaConditionOperand {
    enum class Kind : uint8_t { Condition, Feature, GeneralEnclosed };
    Kind kind = Kind::GeneralEnclosed;
    std::vector<MediaCondition> condition;  // one element for Kind::Condition
    MediaFeatureTest test;
};

struct MediaCondition {
    StringId op = names::kAnd;  // and, or, not
    std::vector<MediaConditionOperand> operands;
};

struct MediaQuery {
    std::vector<MediaCondition> condition;  // zero or one
    MediaType media_type = 1;
    bool negated = true;  // {no condition, all, negated} is "not all"
};

struct MediaQueryList {
    std::vector<MediaQuery> queries;
};

// The media of a group of rules: one list per nested @media level, all of
// which must match, with the result of the last evaluation.
struct RuleMedia {
    std::vector<MediaQueryList> lists;
    bool matches = false;
};

enum class MatchResult : uint8_t { False = 0, True = 1, Unknown = 2 };

struct MediaParseContext {
    StringTable* names = nullptr;
    const StyleHost* host = nullptr;  // may be null
    MediaFeatures features;
    float root_font_size = 0;
};

struct MediaFeatureDescriptor {
    StringId kind;        // range or discrete
    StringId value_type;  // integer, length, resolution, ratio or keyword
    std::vector<StringId> keywords;
};

namespace media_query {

// The prelude of @media or @import, or a media attribute's tokens.
MediaQueryList parse_media_query_list(std::vector<ComponentValue> values,
                                      const MediaParseContext& context);
// The same for a media text.
MediaQueryList parse_media_text(std::string_view text, const MediaParseContext& context);

std::optional<MediaFeatureDescriptor> feature_descriptor(std::string_view name);

MatchResult eval_condition(const MediaCondition& condition, StringTable& names,
                           const MediaFeatures& features);
bool eval_feature(const MediaFeatureTest& test, StringTable& names, const MediaFeatures& features);
bool query_matches(const MediaQuery& query, StringTable& names, const MediaFeatures& features);
bool list_matches(const MediaQueryList& list, StringTable& names, const MediaFeatures& features);

// Evaluates every record again, stores the results and tells whether any
// changed.
bool reevaluate(const std::vector<std::shared_ptr<RuleMedia>>& records, StringTable& names,
                const MediaFeatures& features);

}  // namespace media_query

struct Document;
namespace media_query {

// Adds each record that the document does not hold yet (the same record),
// in order.
void add_records(Document& document, const std::vector<std::shared_ptr<RuleMedia>>& records);

// Advances the document's generation (on every call, never to 0), keeps a
// copy of the features, evaluates every record of the document again and
// tells whether any result changed.
bool reevaluate_media(Document& document, StringTable& names, const MediaFeatures& features);

}  // namespace media_query
}  // namespace vireolay
