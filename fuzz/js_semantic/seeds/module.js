let y1 = 1; const [a, {b, c = a}] = y1; (function g(p, ...q) { return eval(p) + g + q; })(() => y1++);
