// A promise-based state machine with a tiny scheduler.
const States = Object.freeze({ Idle: 'idle', Loading: 'loading', Ready: 'ready', Failed: 'failed' });

function createMachine(definition) {
  let current = definition.initial;
  const history = [];
  const subscribers = new Set();

  const machine = {
    get state() { return current; },
    can(event) { return Boolean(definition.states[current]?.on?.[event]); },
    send(event, payload) {
      const target = definition.states[current]?.on?.[event];
      if (!target) return false;
      const from = current;
      current = typeof target === 'function' ? target(payload, from) : target;
      history.push({ from, to: current, event, at: Date.now() });
      subscribers.forEach(fn => void fn(current, from, event));
      return true;
    },
    subscribe(fn) {
      subscribers.add(fn);
      return () => subscribers.delete(fn);
    },
    history: () => history.slice(),
  };
  return machine;
}

const queue = [];
let flushing = false;
function schedule(task) {
  queue.push(task);
  if (!flushing) {
    flushing = true;
    Promise.resolve().then(async () => {
      while (queue.length) {
        const next = queue.shift();
        try { await next(); } catch { /* a failed task does not stop the queue */ }
      }
      flushing = false;
    });
  }
}

const machine = createMachine({
  initial: States.Idle,
  states: {
    [States.Idle]: { on: { load: States.Loading } },
    [States.Loading]: { on: { done: States.Ready, fail: (err) => (err && err.retry ? States.Loading : States.Failed) } },
    [States.Ready]: { on: { reset: States.Idle } },
    [States.Failed]: { on: { reset: States.Idle, load: States.Loading } },
  },
});

machine.subscribe((to, from) => {
  if (to === States.Loading) {
    schedule(async function load() {
      const { ok = false, data: { items = [] } = {} } = await fetchData().catch(e => ({ error: e }));
      ok ? machine.send('done', items) : machine.send('fail', { retry: false });
    });
  }
});

async function fetchData() {
  return { ok: true, data: { items: [1, 2, 3].map((x, i) => x * i) } };
}

var counter = 0, total = 0;
do {
  counter++;
  total += counter % 3 === 0 ? counter : -counter;
} while (counter < 10);

if (typeof exports === 'object') {
  exports.createMachine = createMachine;
  exports.States = States;
} else if (counter > 0) machine.send('load');
else void 0;

const re = /^(?:[a-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\.[a-z0-9!#$%&'*+/=?^_`{|}~-]+)*)@(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+$/i;
const isEmail = s => re.test(s);
const tagged = String.raw`C:\path\${counter}`;
const obj = { 'quoted-key': 1, 42: 'answer', nested: { deep: [{ x: 1 }, , 3] } };
for (const [key, value] of Object.entries(obj)) if (key in obj && value) total += 1;
for (const key in obj) if (Object.prototype.hasOwnProperty.call(obj, key)) total -= 1;
