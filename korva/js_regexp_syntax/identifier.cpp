/*
 * Decides which code points may start or continue a group name: ASCII by direct comparison, the
 * rest by Unicode range tables that are looked up on first use and then kept in function statics.
 */
#include "korva/js_regexp_syntax/identifier.h"

#include "korva/unicode_tables/property_lookup.h"
#include "platform/system/fatal.h"

namespace korva::js_regexp_syntax {
namespace {

unicode_tables::RangeTable table(const char* name) {
    auto found = unicode_tables::lookup_unicode_property(
        name, unicode_tables::PropertyLookupKind::LoneName, false);
    // A missing table stops the program, since no answer about names could be given without it.
    if (found.form != unicode_tables::PropertyLookupResult::Form::Ranges)
        platform::fatal_stop("internal error: no Unicode table for ", name);
    return found.ranges;
}

bool ascii_start(uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_';
}

}  // namespace

bool is_group_name_start(uint32_t cp) {
    if (cp < 0x80) return ascii_start(cp);
    static const unicode_tables::RangeTable id_start = table("ID_Start");
    return unicode_tables::contains(id_start, cp);
}

bool is_group_name_part(uint32_t cp) {
    // ASCII returns here and never reaches the tables.
    if (cp < 0x80) return ascii_start(cp) || (cp >= '0' && cp <= '9');
    if (cp == 0x200C || cp == 0x200D) return true;
    static const unicode_tables::RangeTable id_continue = table("ID_Continue");
    return unicode_tables::contains(id_continue, cp);
}

}  // namespace korva::js_regexp_syntax
