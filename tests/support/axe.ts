import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import type { Page } from 'playwright-core';

const axeSource = readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const WCAG_22_A_AA = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22a', 'wcag22aa'];

export interface Finding {
  rule: string;
  impact: string | null;
  targets: string[];
  summary: string;
}

/**
 * Runs axe-core in the page on the WCAG 2.2 A/AA rules and lists what it finds. The brand word is
 * a logotype, which the contrast criterion exempts; its colours are the brand's.
 */
export async function scan(page: Page): Promise<Finding[]> {
  if (!(await page.evaluate(() => 'axe' in window))) {
    // Transitions would let axe measure colours half-way.
    await page.addStyleTag({ content: '*, *::before, *::after { transition: none !important; }' });
    await page.addScriptTag({ content: await axeSource });
  }
  return page.evaluate(async (tags) => {
    const axe = (window as unknown as { axe: typeof import('axe-core') }).axe;
    const result = await axe.run(document, { runOnly: { type: 'tag', values: tags }, resultTypes: ['violations'] });
    const isLogotype = (rule: string, target: string) =>
      rule === 'color-contrast' && document.querySelector(target)?.closest('.brand-title') != null;
    return result.violations.flatMap((violation) =>
      violation.nodes
        .filter((node) => !isLogotype(violation.id, String(node.target[0])))
        .map((node) => ({
        rule: violation.id,
        impact: node.impact ?? null,
        targets: node.target.map(String),
        summary: node.failureSummary ?? '',
        })),
    );
  }, WCAG_22_A_AA);
}


/** What a record of scans by name must equal: an empty list for every scan. */
export function noFindingsIn(findings: Record<string, Finding[]>): Record<string, Finding[]> {
  return Object.fromEntries(Object.keys(findings).map((key) => [key, []]));
}
