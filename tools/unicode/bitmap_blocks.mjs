// Two-level bitmaps of code point sets: a block number per 512 code
// points, the blocks (eight 64-bit words each) shared between the sets.
export const BLOCK_BITS = 9;
export const BLOCK_WORDS = (1 << BLOCK_BITS) / 64;
export const BLOCKS = 0x110000 >> BLOCK_BITS;

// A pool of distinct blocks (block 0 is empty) and the index of each set.
export function blockPool() {
  const pool = [];
  const poolIndex = new Map();
  const blockId = (words) => {
    const key = words.join(',');
    let id = poolIndex.get(key);
    if (id === undefined) {
      id = pool.length;
      pool.push(words);
      poolIndex.set(key, id);
    }
    return id;
  };
  blockId(new Array(BLOCK_WORDS).fill(0n));
  const buildIndex = (points) => {
    const bits = new Array(BLOCKS * BLOCK_WORDS).fill(0n);
    for (const cp of points) bits[cp >> 6] |= 1n << BigInt(cp & 63);
    const index = [];
    for (let b = 0; b < BLOCKS; b++) index.push(blockId(bits.slice(b * BLOCK_WORDS, (b + 1) * BLOCK_WORDS)));
    return index;
  };
  return { pool, buildIndex };
}
