/**
 * The open modal dialogs, topmost last. Everything outside the topmost dialog's layer
 * is made inert, so neither pointer, keyboard nor assistive technology reaches it.
 */
const layers: HTMLElement[] = [];
const madeInert = new Set<Element>();

const FOCUSABLE = [
  'a[href]',
  'area[href]',
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  'iframe',
  'audio[controls]',
  'video[controls]',
  '[contenteditable]:not([contenteditable="false"])',
  '[tabindex]',
].join(',');

export function isModalDialogOpen(): boolean {
  return layers.length > 0;
}

export function focusableElements(container: Element): HTMLElement[] {
  return Array.from(container.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (element) => element.tabIndex >= 0 && !element.closest('[inert],[hidden]') && element.checkVisibility?.() !== false,
  );
}

function applyInert() {
  for (const element of madeInert) element.removeAttribute('inert');
  madeInert.clear();
  const top = layers.at(-1);
  if (!top) return;
  for (const child of Array.from(document.body.children)) {
    if (child === top || child.contains(top) || child.hasAttribute('inert')) continue;
    child.setAttribute('inert', '');
    madeInert.add(child);
  }
}

export function pushModalLayer(layer: HTMLElement) {
  layers.push(layer);
  applyInert();
}

export function removeModalLayer(layer: HTMLElement) {
  const index = layers.indexOf(layer);
  if (index >= 0) layers.splice(index, 1);
  applyInert();
}
