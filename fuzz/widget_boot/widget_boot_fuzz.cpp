// Runs what a widget's boot reads from the client over arbitrary bytes: the
// bundle stamp on the first line, and the policy checks of a session
// configuration. None may crash; a stamp is accepted exactly when it reads
// with this build's three generations, and every accepted text keeps its
// limits.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sandbox/session_config/session_config.h"
#include "sandbox/bundle_stamp/bundle_stamp.h"
#include "sandbox/sdk_policy/sdk_policy.h"

namespace sp = sandbox::sdk_policy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto stamp = sandbox::bundle_stamp::read(text);
    bool accepted = !sandbox::bundle_stamp::check(text, "sandbox-bundle.js");
    bool expected = stamp && stamp->protocol == 1 && stamp->profile == 1 && stamp->sdk == 1;
    if (accepted != expected) std::abort();
    if (stamp && (stamp->version.empty() || stamp->protocol > 999999)) std::abort();

    auto config = helper::SessionConfig::parse(text);
    if (!config) return 0;
    if (auto locale = sp::check_locale(config->locale); locale && locale->size() > 35) std::abort();
    sp::CheckedData d = sp::check_bot_data(config->data, config->context.is_copy);
    for (const auto* t : {&d.data.chat_data, &d.data.public_data})
        if (*t && ((*t)->size() > sp::kBotDataMaxBytes || !sp::well_formed(**t))) std::abort();
    sp::CheckedViewer v = sp::check_viewer(config->context.viewer);
    if (v.viewer) sp::viewer_json(*v.viewer);
    sp::theme_params_json(sp::check_theme_params(config->theme_params));
    sp::CheckedStorage s = sp::check_storage_preload(config->storage);
    if (!s.accepted && !s.value.as_object().empty()) std::abort();
    return 0;
}
