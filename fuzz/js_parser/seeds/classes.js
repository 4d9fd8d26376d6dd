@
@dec class A extends B { static #p = 1; accessor x; static { this.y = 2 } get v() { return #p in this } set v(a) {} *g() {} async m() { await 1 } constructor() { super() } }
x = class { [k] = 1 };
