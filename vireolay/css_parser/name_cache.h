#pragma once

// Names interned while style text is read (property names, selector
// names): a name read again is found in a flat table of its own, without
// the shared table's lock and lookup.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vireolay/string_id/string_table.h"

namespace vireolay::css_parser {

class NameCache {
  public:
    // The id that string_id::intern gives `name` in `names`. The cache serves
    // one table at a time: a call for another table empties it first.
    StringId intern(StringTable& names, std::string_view name);

    // The calling thread's cache: names stay in it from one parse to the
    // next (the table keeps them for the life of the process in any case).
    static NameCache& for_thread();

  private:
    struct Slot {
        uint32_t hash = 0;
        StringId id = 0;
        uint32_t at = 0;    // the name's bytes in bytes_
        uint32_t size = 0;  // 0: unused (the empty name is not kept)
    };
    void grow();

    uint64_t table_ = 0;       // the serial of the table served; 0: none
    std::vector<Slot> slots_;  // a power of two in size, or empty
    std::string bytes_;
    uint32_t used_ = 0;
};

}  // namespace vireolay::css_parser
