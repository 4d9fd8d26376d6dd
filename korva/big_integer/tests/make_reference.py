#!/usr/bin/env python3
"""Writes reference.txt: exact results of big-integer arithmetic on random
operands, computed with Python's integers. Run once; the output is committed.

Each line: a b k a+b a-b a*b trunc(a/b) a%b(sign of a) a&b a|b a^b a<<k a>>k(floor) decimal(a)
Every number but the last is signed hexadecimal ("-1f")."""
import random

def hx(v):
    return ('-' + format(-v, 'x')) if v < 0 else format(v, 'x')

def rand_operand(rng, bits):
    v = rng.getrandbits(bits) | (1 << (bits - 1))
    if rng.random() < 0.3:
        # Runs of all-zero and all-one digits exercise carries and borrows.
        v |= ((1 << (bits // 2)) - 1) << (bits // 4)
    return -v if rng.random() < 0.5 else v

def main():
    rng = random.Random(20261221)
    sizes = [1, 31, 32, 33, 63, 64, 65, 100, 500, 1024, 1056, 2000, 4000, 8200, 10000]
    lines = []
    for i in range(48):
        ab = rng.choice(sizes) if i < 30 else rng.randint(1, 10000)
        bb = rng.choice(sizes) if i < 30 else rng.randint(1, 10000)
        a, b = rand_operand(rng, ab), rand_operand(rng, bb)
        k = rng.randint(0, 300)
        q = abs(a) // abs(b)
        if (a < 0) != (b < 0):
            q = -q
        r = a - q * b
        row = [a, b, k, a + b, a - b, a * b, q, r, a & b, a | b, a ^ b, a << k, a >> k]
        lines.append(' '.join(hx(v) for v in row) + ' ' + str(a))
    with open('reference.txt', 'w') as f:
        f.write('\n'.join(lines) + '\n')

if __name__ == '__main__':
    main()
