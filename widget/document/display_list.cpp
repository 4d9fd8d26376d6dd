/*
 * Copying relies on the record's own copy constructor, while taking the list swaps its buffer out
 * and copies no record.
 */
#include "widget/document/display_list.h"

#include <utility>

namespace document {

DisplayRecord clone_record(const DisplayRecord& record) {
    return record;
}

std::vector<DisplayRecord> clone_records(std::span<const DisplayRecord> records) {
    return std::vector<DisplayRecord>(records.begin(), records.end());
}

std::vector<DisplayRecord> DisplayState::take_list() {
    return std::exchange(list, {});
}

}  // namespace document
