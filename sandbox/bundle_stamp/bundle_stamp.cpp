#include "sandbox/bundle_stamp/bundle_stamp.h"

#include <map>

namespace sandbox {

namespace {

constexpr std::string_view kOpening = "/* widget-sandbox ";
constexpr std::string_view kClosing = " */";
constexpr std::string_view kRemedy =
    "the bundles and the glue must come from one release (rebuild the bundles with pnpm "
    "build:desktop)";

// 1 to 6 ASCII digits; none for anything else.
std::optional<uint32_t> read_generation(const std::string* text) {
    if (!text || text->empty() || text->size() > 6) return std::nullopt;
    uint32_t value = 0;
    for (char c : *text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + uint32_t(c - '0');
    }
    return value;
}

}  // namespace

std::string BundleStamp::describe() const {
    return "widget-sandbox " + version + " (protocol " + std::to_string(protocol) + ", profile " +
           std::to_string(profile) + ", sdk " + std::to_string(sdk) + ")";
}

namespace bundle_stamp {

BundleStamp glue() {
    return BundleStamp{"0.6.5", 1, 1, 1};
}

std::optional<BundleStamp> read(std::string_view bundle) {
    std::string_view line = bundle.substr(0, bundle.find('\n'));
    if (line.size() < kOpening.size() + kClosing.size() || !line.starts_with(kOpening) ||
        !line.ends_with(kClosing))
        return std::nullopt;
    std::string_view body =
        line.substr(kOpening.size(), line.size() - kOpening.size() - kClosing.size());
    std::map<std::string, std::string, std::less<>> keys;
    for (;;) {
        size_t blank = body.find(' ');
        std::string_view piece = body.substr(0, blank);
        size_t eq = piece.find('=');
        if (eq == std::string_view::npos || eq == 0) return std::nullopt;
        keys.insert_or_assign(std::string(piece.substr(0, eq)), std::string(piece.substr(eq + 1)));
        if (blank == std::string_view::npos) break;
        body.remove_prefix(blank + 1);
    }
    auto find = [&](std::string_view key) -> const std::string* {
        auto it = keys.find(key);
        return it == keys.end() ? nullptr : &it->second;
    };
    const std::string* version = find("version");
    auto protocol = read_generation(find("protocol"));
    auto profile = read_generation(find("profile"));
    auto sdk = read_generation(find("sdk"));
    if (!version || version->empty() || !protocol || !profile || !sdk) return std::nullopt;
    return BundleStamp{*version, *protocol, *profile, *sdk};
}

std::optional<std::string> check(std::string_view bundle, std::string_view name) {
    BundleStamp own = glue();
    std::optional<BundleStamp> stamp = read(bundle);
    if (!stamp)
        return std::string(name) + " has no version stamp, this glue is " + own.describe() + ": " +
               std::string(kRemedy);
    if (stamp->protocol == own.protocol && stamp->profile == own.profile && stamp->sdk == own.sdk)
        return std::nullopt;
    return std::string(name) + " is " + stamp->describe() + ", this glue is " + own.describe() +
           ": " + std::string(kRemedy);
}

}  // namespace bundle_stamp
}  // namespace sandbox
