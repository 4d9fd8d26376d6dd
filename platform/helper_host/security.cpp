/*
 * Holds the process's security facts, recognises the helper's own desktop name, supplies a sample
 * state of a confined process, and lays out a state's security attributes as one block of memory
 * with internal pointers. The live state is read once and then shared by reference, while
 * confined_facts builds a fresh state for each caller. The block is built in two passes, first
 * offsets and then contents, and both must follow the same layout.
 */
#include "platform/helper_host/security.h"

#include <cstring>
#include <mutex>

namespace platform::helper_host {

SecurityState& process_security_state() {
    // Filled on the first call, with other threads waiting until read_system_facts has returned.
    // It is never deleted, so code that runs during process exit can still use it. Callers share
    // one mutable object, and no lock guards later changes.
    static SecurityState* state = [] {
        auto* s = new SecurityState();
        read_system_facts(*s);
        return s;
    }();
    return *state;
}

const Sid& widget_helper_app_container_sid() {
    static const Sid sid{1,
                         15,
                         {2, 0xE792F42Fu, 0x0327C1F4u, 0x07332F94u, 0x6DFB6DB0u, 0x6EA7843Au,
                          0xC4D51C0Bu, 0x802C3B66u}};
    return sid;
}

bool is_own_desktop_name(std::string_view name) {
    size_t slash = name.find('\\');
    // The station part must be present and not empty, but which station it names is not checked.
    if (slash == std::string_view::npos || slash == 0) return false;
    std::string_view rest = name.substr(slash + 1);
    constexpr std::string_view prefix = "MarvolenWidgetHelper-";
    if (!rest.starts_with(prefix)) return false;
    rest.remove_prefix(prefix.size());
    size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    // The size test comes before rest[digits], which would otherwise read past the end when the
    // name stops after its digits. For "4242-" and 32 hex digits, digits is 4 and five characters
    // are removed, leaving exactly 32.
    if (digits == 0 || digits >= rest.size() || rest[digits] != '-') return false;
    rest.remove_prefix(digits + 1);
    if (rest.size() != 32) return false;
    for (char c : rest) {
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

SecurityState confined_facts() {
    SecurityState s;
    s.has_version_function = true;
    s.major = 10;
    s.minor = 0;
    s.build = 19045;
    s.has_mitigation_function = true;
    s.token_kind = 1;
    s.integrity_label = Sid{1, 16, {0x1000}};
    s.user_attributes = 0x10;                        // deny-only
    s.group_attributes = {0x10, 0x10, 0x20 | 0x40};  // last: an integrity group
    s.restricting_sids = {Sid{1, 0, {0}}};
    s.privileges = {Privilege{23, 0, 3}};
    s.app_container = true;
    s.app_container_sid = widget_helper_app_container_sid();
    s.attributes = {SecurityAttribute{u"WIN://NOALLAPPPKG", 2, 0, {1}}};
    s.in_job = true;
    s.job_limit_flags = 0x2408;
    s.active_process_limit = 1;
    s.ui_restrictions = 0xFF;
    s.policies = {0x3, 0x3, 0x1, 0x3, 0x1, 0, 0x1, 0, 0x1, 0x1, 0x4, 0, 0, 0x1, 0, 0};
    // Must pass is_own_desktop_name, and its two halves must stay equal to station_name and
    // thread_desktop_name below. The hex part mixes cases, as both are accepted.
    s.startup_desktop = "WinSta0\\MarvolenWidgetHelper-4242-0123456789abcdef0123456789ABCDEF";
    s.has_desktop_window = true;
    s.station_name = "WinSta0";
    s.thread_desktop_name = "MarvolenWidgetHelper-4242-0123456789abcdef0123456789ABCDEF";
    s.dep_flags = 3;
    s.dep_permanent = true;
    return s;
}

namespace {

void put(std::vector<uint8_t>& block, size_t at, const void* value, size_t size) {
    std::memcpy(block.data() + at, value, size);
}
size_t align_up(size_t v, size_t a) {
    return (v + a - 1) / a * a;
}

}  // namespace

// The pointers in the block are absolute addresses within its own buffer. Moving the vector keeps
// them valid; a copy would still point into the original, and growing it could leave them
// dangling.
std::vector<uint8_t> security_attributes_block(const SecurityState& state) {
    // Layout with natural alignment: header {u16 version, u16 reserved, u32
    // count, pointer records}; record {u16 length, u16 maximum, pointer name,
    // u16 type, u16 reserved, u32 flags, u32 count, pointer values}.
    constexpr size_t P = sizeof(void*);
    // With 8-byte pointers the header takes 16 bytes, and a record 40, with its name pointer at 8,
    // value type at 16 and values pointer at 32. With 4-byte pointers the sizes are 12 and 24.
    const size_t header = align_up(8 + P, P);
    const size_t name_field = align_up(4, P) + P;
    const size_t values_at = align_up(name_field + 12, P);
    const size_t record = align_up(values_at + P, P);
    size_t size = header + record * state.attributes.size();
    std::vector<size_t> name_at, value_at;
    for (const auto& a : state.attributes) {
        name_at.push_back(size);
        // Values start on a multiple of 8. For the single attribute of confined_facts and 8-byte
        // pointers, the 34-byte name starts at 56 and ends at 90, so its value goes to 96 and the
        // block is 104 bytes long.
        size = align_up(size + a.name.size() * 2, 8);
        value_at.push_back(size);
        size += a.values.size() * 8;
    }
    std::vector<uint8_t> block(size, 0);
    uintptr_t base = reinterpret_cast<uintptr_t>(block.data());
    uint16_t version = state.attributes_version;
    uint32_t count = uint32_t(state.attributes.size());
    uintptr_t records = count == 0 ? 0 : base + header;
    put(block, 0, &version, 2);
    put(block, 4, &count, 4);
    put(block, 8, &records, P);
    for (size_t i = 0; i < state.attributes.size(); ++i) {
        const auto& a = state.attributes[i];
        size_t r = header + i * record;
        // Length in bytes without a terminator, used for the maximum as well. It has 16 bits, so a
        // name must stay below 32768 characters.
        uint16_t len = uint16_t(a.name.size() * 2);
        uintptr_t name = base + name_at[i];
        uintptr_t values = base + value_at[i];
        uint32_t nvalues = uint32_t(a.values.size());
        put(block, r, &len, 2);
        put(block, r + 2, &len, 2);
        put(block, r + align_up(4, P), &name, P);
        put(block, r + name_field, &a.value_type, 2);
        put(block, r + name_field + 4, &a.flags, 4);
        put(block, r + name_field + 8, &nvalues, 4);
        put(block, r + values_at, &values, P);
        if (!a.name.empty())
            std::memcpy(block.data() + name_at[i], a.name.data(), a.name.size() * 2);
        if (!a.values.empty())
            std::memcpy(block.data() + value_at[i], a.values.data(), a.values.size() * 8);
    }
    return block;
}

}  // namespace platform::helper_host
