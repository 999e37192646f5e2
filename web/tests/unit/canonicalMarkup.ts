// Markup compared as drawn rather than as written: each element's name, its
// attributes in name order with its classes in order, and its text. An icon's
// screen reader attributes are left out: the program's icons are hidden from
// screen readers where the kit's name themselves in English.
const ICON_ATTRIBUTES = new Set(['aria-hidden', 'aria-label', 'role']);

export function canonical(node: Node): string {
  if (node.nodeType === Node.TEXT_NODE) return node.textContent ?? '';
  if (!(node instanceof Element)) return '';
  const icon = node.classList.contains('anticon');
  const attributes = [...node.attributes]
    .filter((a) => !(icon && ICON_ATTRIBUTES.has(a.name)))
    .map((a) => (a.name === 'class' ? `class="${[...node.classList].sort().join(' ')}"` : `${a.name}="${a.value}"`))
    .sort();
  const inner = [...node.childNodes].map(canonical).join('');
  return `<${node.tagName.toLowerCase()} ${attributes.join(' ')}>${inner}</${node.tagName.toLowerCase()}>`;
}
