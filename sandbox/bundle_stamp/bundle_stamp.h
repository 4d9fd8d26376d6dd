#pragma once
// The version stamps of the script bundles. Every bundle begins with one
// comment line such as
//   /* widget-sandbox version=0.6.5 protocol=1 profile=1 sdk=1 */
// and the native code that drives the bundles accepts only bundles whose
// protocol, profile and script-interface generations are its own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sandbox {

struct BundleStamp {
    std::string version;  // the release name; shown, never compared
    uint32_t protocol = 0;
    uint32_t profile = 0;
    uint32_t sdk = 0;

    // "widget-sandbox 0.6.5 (protocol 1, profile 1, sdk 1)".
    std::string describe() const;
};

namespace bundle_stamp {

// This build's own stamp.
BundleStamp glue();

// The stamp on the first line of `bundle`, or none when it is missing or
// unreadable. Only the first line is looked at.
std::optional<BundleStamp> read(std::string_view bundle);

// None when the bundle's stamp matches this build; otherwise the message
// that names the bundle (`name`), both stamps and the remedy.
std::optional<std::string> check(std::string_view bundle, std::string_view name);

}  // namespace bundle_stamp
}  // namespace sandbox
