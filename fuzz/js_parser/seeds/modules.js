A
import d, { a as b, 'c' as c } from 'm' with { type: 'json' }; import * as ns from 'n'; import defer * as lazy from 'l';
export { b, ns as default } ; export * as all from 'x'; export const k = 1; export default class {}
import('y', { with: {} }); import.meta.url;
