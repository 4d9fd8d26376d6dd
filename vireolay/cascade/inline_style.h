#pragma once

// The style attribute: its text becomes declarations on top of what the
// sheets put into an element's store. Short declaration texts recur across
// elements, widgets and restyles, so each one is parsed once and the stores
// it made are remembered in a cache shared by every caller.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vireolay/css_tokenizer/component_value.h"
#include "vireolay/declarations/declarations.h"
#include "vireolay/document/container.h"
#include "vireolay/string_id/string_table.h"

namespace vireolay::cascade {

// Declaration texts of this many bytes or more are parsed every time.
inline constexpr size_t kMaxCachedDeclarationBytes = 512;
// Past either bound the cache empties itself before the next insertion.
inline constexpr size_t kMaxCachedDeclarations = 50000;
inline constexpr uint32_t kMaxCachedKeyBytes = 1048576;

// Keyed by a trimmed declaration text and whether a container was given.
// Safe to share between threads; parsing happens outside its lock. The
// ordered map has no worst case that chosen keys could force.
class StyleTextCache {
  public:
    std::optional<std::vector<LoggedDeclaration>> find(std::string_view declaration,
                                                       bool with_container) const;
    void insert(std::string_view declaration, bool with_container,
                std::vector<LoggedDeclaration> changes);
    size_t size() const;
    // Forgets every entry and gives their memory back (the declarations
    // name ids of the table they were parsed with).
    void clear();

  private:
    static std::string key(std::string_view declaration, bool with_container);

    mutable std::mutex lock_;
    std::map<std::string, std::vector<LoggedDeclaration>, std::less<>> entries_;
    uint32_t key_bytes_ = 0;  // inserted since the last clearing
};

// Stores the declarations of a style text into `store`; an inline
// declaration replaces a sheet's one unless that is important and the
// inline one is not. `container` may be null.
void set_style_text(DeclarationStore& store, StringTable& names, StyleTextCache& cache,
                    std::string_view text, const DocumentContainer* container);

// A dimension in a viewport unit (vw, vh, vmin, vmax and their d, l and s
// forms) at any depth.
bool contains_viewport_units(const std::vector<ComponentValue>& values);

}  // namespace vireolay::cascade
