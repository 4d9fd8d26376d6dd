/*
 * Looks up facts in a comma-separated environment variable and returns them as text, one number or
 * a pair. The numeric lookups go through the text lookup, so its Wine check gates them too, and
 * malformed numbers come back as nullopt. The text is a view into the environment's own storage,
 * so use it before that variable changes.
 */
#include "platform/helper_host/win32/wine_facts.h"

#include <windows.h>

#include <charconv>
#include <cstdlib>

namespace platform::helper_host {

std::optional<std::string_view> wine_supplied_text(std::string_view fact) {
    if (!running_on_wine()) return std::nullopt;
    const char* listed = std::getenv("MW_WINE_SUPPLIED_FACTS");
    if (listed == nullptr) return std::nullopt;
    std::string_view rest(listed);
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view entry = rest.substr(0, comma);
        // The '=' must follow the whole name, so "job" does not match "job-ui=0xff"; the size test
        // keeps that index in range.
        if (entry.size() > fact.size() && entry.starts_with(fact) && entry[fact.size()] == '=')
            return entry.substr(fact.size() + 1);
        // Without this exit npos + 1 would wrap to 0 and the last entry would be scanned forever.
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return std::nullopt;
}

namespace {

// A number written in decimal or with 0x in hexadecimal, the whole text.
std::optional<uint64_t> number(std::string_view text) {
    int base = 10;
    if (text.starts_with("0x")) {
        text.remove_prefix(2);
        base = 16;
    }
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops at the first non-digit, so "12x" parses 12 but fails the end test.
    if (error != std::errc{} || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

}  // namespace

bool running_on_wine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::optional<uint64_t> wine_supplied(std::string_view fact) {
    const auto text = wine_supplied_text(fact);
    return text ? number(*text) : std::nullopt;
}

std::optional<std::pair<uint64_t, uint64_t>> wine_supplied_pair(std::string_view fact) {
    const auto text = wine_supplied_text(fact);
    if (!text) return std::nullopt;
    const size_t slash = text->find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const auto first = number(text->substr(0, slash));
    const auto second = number(text->substr(slash + 1));
    if (!first || !second) return std::nullopt;
    return std::pair{*first, *second};
}

}  // namespace platform::helper_host
