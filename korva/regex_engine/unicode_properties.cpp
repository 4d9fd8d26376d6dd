#include "korva/regex_engine/unicode_properties.h"

#include <algorithm>
#include <cstring>

namespace korva::regex_engine {

namespace {

// Name lists are sorted by length, then byte-wise.
bool name_less(const PropertyName& entry, std::string_view name) {
    if (entry.length != name.size()) return entry.length < name.size();
    return std::memcmp(entry.name, name.data(), name.size()) < 0;
}

std::optional<uint32_t> find_name(std::span<const PropertyName> names, std::string_view name) {
    auto it = std::lower_bound(names.begin(), names.end(), name, name_less);
    if (it == names.end() || it->length != name.size() ||
        std::memcmp(it->name, name.data(), name.size()) != 0) {
        return std::nullopt;
    }
    return it->index;
}

PropertyLookupResult ranges_result(const RangeTable& table) {
    PropertyLookupResult result;
    result.form = PropertyLookupResult::Form::Ranges;
    result.ranges = table;
    return result;
}

bool equals(const char* text, std::string_view name) {
    return text != nullptr && name == text;
}

uint32_t apply_runs(std::span<const FoldRun> runs, uint32_t c) {
    // The run with the greatest first code point not above c.
    auto it = std::partition_point(runs.begin(), runs.end(),
                                   [&](const FoldRun& r) { return (r.key >> 12) <= c; });
    if (it == runs.begin()) return c;
    const DecodedRun run = decode_run(*(it - 1));
    if (!run.maps(c)) return c;
    return static_cast<uint32_t>(static_cast<int64_t>(c) + run.delta);
}

}  // namespace

std::optional<uint32_t> general_category_index(std::string_view name) {
    return find_name({kGeneralCategoryNames, kGeneralCategoryNameCount}, name);
}

std::optional<uint32_t> script_index(std::string_view name) {
    return find_name({kScriptNames, kScriptNameCount}, name);
}

PropertyLookupResult lookup_unicode_property(std::string_view name, PropertyLookupKind kind,
                                             bool unicode_sets) {
    switch (kind) {
        case PropertyLookupKind::Script:
        case PropertyLookupKind::ScriptExtensions: {
            auto index = script_index(name);
            // Katakana_Or_Hiragana is a value of the Script property that no code
            // point has (and no Script_Extensions list names): a valid, empty set.
            if (!index && (name == "Hrkt" || name == "Katakana_Or_Hiragana"))
                return ranges_result(RangeTable{nullptr, 0});
            if (!index) return {};
            return ranges_result(kind == PropertyLookupKind::Script
                                     ? kScriptTables[*index]
                                     : kScriptExtensionTables[*index]);
        }
        case PropertyLookupKind::LoneName:
            for (const BinaryProperty& p : kBinaryProperties) {
                if (equals(p.name, name) || equals(p.alias, name)) return ranges_result(p.table);
            }
            if (unicode_sets) {
                for (const StringProperty& p : kStringProperties) {
                    if (equals(p.name, name)) {
                        PropertyLookupResult result;
                        result.form = PropertyLookupResult::Form::Strings;
                        result.strings = p.table;
                        return result;
                    }
                }
            }
            [[fallthrough]];
        case PropertyLookupKind::GeneralCategory: {
            auto index = general_category_index(name);
            if (!index) return {};
            return ranges_result(kGeneralCategoryTables[*index]);
        }
    }
    return {};
}

uint32_t fold_unicode(uint32_t c) {
    return apply_runs(case_fold_runs(), c);
}

uint32_t fold_canonical(uint32_t c) {
    const uint32_t upper = apply_runs(uppercase_runs(), c);
    if (c >= 128 && upper < 128) return c;
    return upper;
}

CodePointSet case_fold_closure(CodePointSet set) noexcept {
    const std::span<const FoldRun> runs = case_fold_runs();
    CodePointSet working = set;
    // The folds of the members.
    for (const CodePointRange& r : set.ranges()) {
        auto it = std::partition_point(runs.begin(), runs.end(), [&](const FoldRun& run) {
            return decode_run(run).last < r.first;
        });
        for (; it != runs.end(); ++it) {
            const DecodedRun run = decode_run(*it);
            if (run.first > r.last) break;
            const uint32_t lo = std::max(run.first, r.first);
            const uint32_t hi = std::min(run.last, r.last);
            for (uint32_t c = lo; c <= hi; ++c) {
                if (run.maps(c)) {
                    const uint32_t f = static_cast<uint32_t>(static_cast<int64_t>(c) + run.delta);
                    working.add_range(f, f);
                }
            }
        }
    }
    // Every code point whose fold is a member or the fold of a member.
    CodePointSet result = working;
    for (const CodePointRange& r : working.ranges()) {
        for (const FoldRun& packed : runs) {
            const DecodedRun run = decode_run(packed);
            const int64_t image_first = static_cast<int64_t>(run.first) + run.delta;
            const int64_t image_last = static_cast<int64_t>(run.last) + run.delta;
            if (image_last < r.first || image_first > r.last) continue;
            for (uint32_t c = run.first; c <= run.last; c += run.mask + 1) {
                const int64_t f = static_cast<int64_t>(c) + run.delta;
                if (f >= r.first && f <= r.last) result.add_range(c, c);
            }
        }
    }
    return result;
}

}  // namespace korva::regex_engine
