#include "korva/js_regexp_syntax/identifier.h"

#include <algorithm>

#include "korva/regex_engine/unicode_properties.h"
#include "platform/system/fatal.h"

namespace korva::js_regexp_syntax {
namespace {

regex_engine::RangeTable table(const char* name) {
    auto found = regex_engine::lookup_unicode_property(
        name, regex_engine::PropertyLookupKind::LoneName, false);
    if (found.form != regex_engine::PropertyLookupResult::Form::Ranges)
        platform::fatal_stop("internal error: no Unicode table for ", name);
    return found.ranges;
}

bool in(const regex_engine::RangeTable& t, uint32_t cp) {
    const regex_engine::UnicodeRange* end = t.ranges + t.count;
    const regex_engine::UnicodeRange* it = std::upper_bound(
        t.ranges, end, cp,
        [](uint32_t c, const regex_engine::UnicodeRange& r) { return c < r.first; });
    return it != t.ranges && cp <= (it - 1)->last;
}

bool ascii_start(uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_';
}

}  // namespace

bool is_group_name_start(uint32_t cp) {
    if (cp < 0x80) return ascii_start(cp);
    static const regex_engine::RangeTable id_start = table("ID_Start");
    return in(id_start, cp);
}

bool is_group_name_part(uint32_t cp) {
    if (cp < 0x80) return ascii_start(cp) || (cp >= '0' && cp <= '9');
    if (cp == 0x200C || cp == 0x200D) return true;
    static const regex_engine::RangeTable id_continue = table("ID_Continue");
    return in(id_continue, cp);
}

}  // namespace korva::js_regexp_syntax
