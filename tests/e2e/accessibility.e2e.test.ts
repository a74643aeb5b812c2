import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { choosePdfs, openAppPage, pdfWithPageWidths } from './app-page';
import { useServedApp } from './fixtures';

const app = useServedApp();
const axeSource = readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const WCAG_22_A_AA = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22a', 'wcag22aa'];

interface Finding {
  rule: string;
  impact: string | null;
  targets: string[];
  summary: string;
}

/**
 * Runs axe-core in the page on the WCAG 2.2 A/AA rules and lists what it finds. The brand word is
 * a logotype, which the contrast criterion exempts; its colours are the brand's.
 */
async function scan(page: Page): Promise<Finding[]> {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ content: await axeSource });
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

describe.each(['sonnig', 'schonansicht', 'kontrast'])('no WCAG 2.2 A/AA violations in the theme "%s"', (theme) => {
  test('on the start, intake and combine screens, and at phone width', async () => {
    const { context, page } = await openAppPage(app, { settings: { themeMode: theme } });
    await expect.poll(() => page.locator('html').getAttribute('data-theme')).toBe(theme);
    // Transitions would let axe measure colours half-way.
    await page.addStyleTag({ content: '*, *::before, *::after { transition: none !important; }' });

    const findings: Record<string, Finding[]> = {};
    findings.start = await scan(page);

    for (const [task, label] of [
      ['PDF bearbeiten', 'edit'],
      ['PDF aufteilen', 'split'],
      ['PDF verkleinern', 'compress'],
      ['PDFs zusammenfügen', 'combine-empty'],
    ]) {
      if ((await page.getByRole('main').getAttribute('aria-label')) !== 'Startseite') {
        await page.getByRole('button', { name: 'Zur Startseite zurückkehren' }).click();
      }
      await page.getByRole('button', { name: task }).click();
      await expect.poll(() => page.getByRole('main').getAttribute('aria-label')).toBe(task);
      findings[label] = await scan(page);
    }

    for (const [button, name, widths] of [
      ['Erste PDF auswählen', 'Antrag.pdf', [200]],
      ['Weitere PDF hinzufügen', 'Belege.pdf', [300, 310]],
    ] as const) {
      await choosePdfs(page, button, [{ name, buffer: await pdfWithPageWidths([...widths]) }]);
      await expect.poll(() => page.locator('.combine-name').filter({ hasText: name }).count()).toBe(1);
      findings[`combine-${name}`] = await scan(page);
    }

    await page.setViewportSize({ width: 390, height: 800 });
    findings['combine-phone'] = await scan(page);
    await page.getByRole('button', { name: 'Zur Startseite zurückkehren' }).click();
    const confirm = page.getByRole('dialog');
    if (await confirm.count()) {
      findings['confirm-dialog'] = await scan(page);
      await confirm.getByRole('button', { name: 'Änderungen abbrechen' }).click();
    }
    await expect.poll(() => page.getByRole('main').getAttribute('aria-label')).toBe('Startseite');
    findings['start-phone'] = await scan(page);

    expect(findings).toEqual(Object.fromEntries(Object.keys(findings).map((key) => [key, []])));
    await context.close();
  });
});
