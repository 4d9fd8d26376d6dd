let f = <T>(x: T) => x;
let g = f<number>;
let h = a < b > c;
let i = x as unknown as string[];
let j = obj!.deep!.value;
let k = new Map<string, Set<number>>();
for (const [key, value] of Object.entries(map) as [string, number][]) console.log(key, value);
label: if (a) b?.c<d>(e);
