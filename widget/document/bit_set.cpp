/*
 * Sets one bit, first growing the words with zeros; index 64 needs two.
 */
#include "widget/document/bit_set.h"

namespace document {

void BitSet::insert(uint32_t index) {
    const size_t word = index / 64;
    if (words.size() <= word) words.resize(word + 1, 0);
    words[word] |= uint64_t{1} << (index % 64);
}

}  // namespace document
