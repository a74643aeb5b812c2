import { describe, expect, test } from 'vitest';
import { choosePdfs, openAppPage, pdfWithPageWidths } from '../support/appPage.ts';
import { noFindingsIn, scan, type Finding } from '../support/axe.ts';
import { useServedApp } from '../support/servedApp.ts';

const app = useServedApp();

describe.each(['sonnig', 'schonansicht', 'kontrast'])('no WCAG 2.2 A/AA violations in the theme "%s"', (theme) => {
  test('on the start, intake and combine screens, and at phone width', async () => {
    const { context, page } = await openAppPage(app, { settings: { themeMode: theme } });
    await expect.poll(() => page.locator('html').getAttribute('data-theme')).toBe(theme);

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

    expect(findings).toEqual(noFindingsIn(findings));
    await context.close();
  });
});
