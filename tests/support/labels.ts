import type { Locator } from 'playwright-core';

/**
 * What is wrong with how the matched elements show their labels: a label cut at the element's
 * edges, or a word broken inside. A break at a soft hyphen is a break the label allows.
 */
export function labelFaults(elements: Locator): Promise<string[]> {
  return elements.evaluateAll((list) =>
    list.flatMap((element) => {
      const label = element.textContent!.replaceAll('\u00AD', '').trim();
      const found: string[] = [];
      if (element.scrollWidth > element.clientWidth + 1 || element.scrollHeight > element.clientHeight + 1) found.push(`${label}: cut`);
      const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        for (const match of node.textContent!.matchAll(/[^\s\u00AD]+/g)) {
          const range = document.createRange();
          range.setStart(node, match.index);
          range.setEnd(node, match.index + match[0].length);
          const lines = new Set([...range.getClientRects()].filter((rect) => rect.width > 0).map((rect) => Math.round(rect.top)));
          if (lines.size > 1) found.push(`${label}: "${match[0]}" broken`);
        }
      }
      return found;
    }),
  );
}
