import React, { useMemo, useState } from 'react';

interface Props<T> { items: T[]; selected?: T; onSelect: (item: T) => void; render?: (item: T) => JSX.Element }

export function List<T extends { id: string }>({ items, selected, onSelect, render }: Props<T>) {
  const [open, setOpen] = useState<boolean>(false);
  const visible = useMemo(() => items.filter((i) => i.id !== ''), [items]);
  const pick = <U,>(value: U): U => value;
  return (
    <section className="list" aria-expanded={open} data-count={visible.length}>
      <header onClick={() => setOpen(!open)}>{visible.length} items &amp; more</header>
      {open && (
        <ul>
          {visible.map((item) => (
            <li key={item.id} className={item === selected ? 'active' : undefined} {...{ role: 'option' }}>
              {render ? render(item) : <Row<T> value={pick(item)} onClick={() => onSelect(item)} />}
            </li>
          ))}
        </ul>
      )}
      <>
        <ns:tag attr="x" />
        <Foo.Bar.Baz>{/* empty */}</Foo.Bar.Baz>
      </>
    </section>
  );
}
