import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { SAVED_SIGNATURES_KEY } from '../../web/src/preferences/savedSignatures.ts';
import { choosePdfs, downloadFrom, openAppPage, statusText } from '../support/appPage.ts';
import { noFindingsIn, scan, type Finding } from '../support/axe.ts';
import { pdfimagesList, renderGrey } from '../support/pdfTools.ts';
import { useServedApp } from '../support/servedApp.ts';
import { textPdf } from '../support/testPdfs.ts';

const app = useServedApp({}, { reusePages: true });

async function openPdf(page: Page, name: string) {
  await page.getByRole('button', { name: /^PDF bearbeiten / }).click();
  await choosePdfs(page, 'PDF vom Gerät wählen', [{ name, buffer: Buffer.from(await textPdf(['Vertrag', 'Anlage'])) }]);
  await page.locator('.document-canvas').first().waitFor();
}

const tools = (page: Page) => page.getByRole('complementary', { name: 'Werkzeuge' });
const panel = (page: Page) => page.getByRole('region', { name: 'Unterschreiben' });
const layer = (page: Page, index: number) => page.locator(`section[data-page-index="${index}"] .annotation-layer`);
const storedSignatures = (page: Page) =>
  page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? '[]') as { id: string; label: string; dataUrl: string }[], SAVED_SIGNATURES_KEY);

async function startSigning(page: Page) {
  await tools(page).getByRole('button', { name: 'Unterschreiben', exact: true }).click();
  await panel(page).waitFor();
}

/** The committed signature's box on a page, as fractions of the page. */
const placedBox = (page: Page, index: number) =>
  layer(page, index)
    .locator('.ann-committed')
    .first()
    .evaluate((element) => {
      const style = (element as HTMLElement).style;
      return { x: parseFloat(style.left) / 100, y: parseFloat(style.top) / 100, width: parseFloat(style.width) / 100, height: parseFloat(style.height) / 100 };
    });

/** Dark pixels of page 1 as pdftoppm draws it, and whether they all lie inside the box. */
async function inkOfPage(bytes: Uint8Array, box: { x: number; y: number; width: number; height: number }) {
  const picture = await renderGrey(bytes, 1);
  let inside = 0;
  let outside = 0;
  for (let y = 0; y < picture.height; y += 1) {
    for (let x = 0; x < picture.width; x += 1) {
      if (picture.grey[y * picture.width + x] > 140) continue;
      const fx = x / picture.width;
      const fy = y / picture.height;
      const within = fx >= box.x - 0.01 && fx <= box.x + box.width + 0.01 && fy >= box.y - 0.01 && fy <= box.y + box.height + 0.01;
      if (within) inside += 1;
      // The page's own word stands at its top left.
      else if (fy > 0.15) outside += 1;
    }
  }
  return { inside, outside };
}

/** Pixels of a data URL, read in the page. */
const imageFacts = (page: Page, dataUrl: string) =>
  page.evaluate(async (url) => {
    const image = new Image();
    image.src = url;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext('2d')!;
    context.drawImage(image, 0, 0);
    const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
    const colours = new Set<string>();
    let opaque = 0;
    for (let p = 0; p < data.length; p += 4) {
      if (data[p + 3] === 255) {
        opaque += 1;
        colours.add(`${data[p]},${data[p + 1]},${data[p + 2]}`);
      }
    }
    const corner = (x: number, y: number) => data[(y * canvas.width + x) * 4 + 3];
    return {
      width: canvas.width,
      height: canvas.height,
      opaque,
      colours: [...colours],
      corners: [corner(0, 0), corner(canvas.width - 1, 0), corner(0, canvas.height - 1), corner(canvas.width - 1, canvas.height - 1)],
    };
  }, dataUrl);

describe('signatures reach the saved copy', () => {
  test('drawn with the pointer, trimmed, armed, placed by a click on page 1: the copy draws it there as an image', async () => {
    const { context, page, errors } = await openAppPage(app, { width: 1400 });
    await openPdf(page, 'Vertrag.pdf');
    await startSigning(page);
    expect(await panel(page).getByText('Gespeicherte Unterschriften (0 / 6)').count()).toBe(1);
    await panel(page).getByRole('button', { name: 'Großes Zeichenfeld öffnen' }).click();
    const pad = page.getByRole('img', { name: 'Großes Zeichenfeld für Ihre Unterschrift' });
    const area = (await pad.boundingBox())!;
    await page.mouse.move(area.x + 80, area.y + 120);
    await page.mouse.down();
    for (const [x, y] of [[140, 60], [200, 150], [260, 70], [330, 140], [420, 100]]) await page.mouse.move(area.x + x, area.y + y, { steps: 4 });
    await page.mouse.up();
    await page.getByRole('button', { name: 'Fertig – Stelle im Dokument wählen' }).click();
    await expect.poll(() => statusText(page)).toBe('Bereit! Klicken Sie jetzt einfach an die gewünschte Stelle im Vorschaubild.');

    // Trimmed to the stroke, and remembered on the device as "Gezeichnet 1".
    const [stored] = await storedSignatures(page);
    expect(stored.label).toBe('Gezeichnet 1');
    const drawn = await imageFacts(page, stored.dataUrl);
    expect(await pad.count()).toBe(0);
    // The stroke spans 340 CSS px of a pad drawn at one bitmap pixel per CSS pixel.
    expect(drawn.width).toBeLessThan(area.width);
    expect(drawn.width).toBeGreaterThan(340);
    expect(drawn.corners).toEqual([0, 0, 0, 0]);

    // Half-way down: a sheet taller than the window has the floating controls over its lower part.
    const sheet = (await layer(page, 0).boundingBox())!;
    await page.mouse.click(sheet.x + sheet.width * 0.4, sheet.y + sheet.height * 0.5);
    await page.getByRole('button', { name: 'Übernehmen' }).click();
    const box = await placedBox(page, 0);
    expect(box.x).toBeGreaterThan(0.2);
    expect(box.y).toBeGreaterThan(0.3);

    const { bytes } = await downloadFrom(page, () => page.keyboard.press('Control+s'));
    const images = await pdfimagesList(bytes);
    expect(images.filter((image) => image.page === 1 && image.type === 'image')).toHaveLength(1);
    expect(images.filter((image) => image.page === 2)).toEqual([]);
    const ink = await inkOfPage(bytes, box);
    expect(ink.inside).toBeGreaterThan(100);
    expect(ink.outside).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  test('typed and placed by keyboard alone; kept across a reload; the armed one disarmed by deleting it', async () => {
    const { context, page, errors } = await openAppPage(app, { width: 1400 });
    await openPdf(page, 'Vertrag.pdf');
    await startSigning(page);
    await panel(page).getByRole('tab', { name: 'Tippen' }).click();
    await panel(page).getByLabel('Name eintippen (ideal ohne Maus):').fill('Erika Mustermann');
    await panel(page).getByRole('button', { name: 'Ohne Maus: mittig einfügen' }).focus();
    await page.keyboard.press('Enter');
    await page.getByRole('button', { name: 'Übernehmen' }).focus();
    await page.keyboard.press('Enter');
    const box = await placedBox(page, 0);
    const { bytes } = await downloadFrom(page, () => page.keyboard.press('Control+s'));
    // One picture: the typed name cut to its ink, lower than the 220 px it is drawn on.
    const pictures = (await pdfimagesList(bytes)).filter((image) => image.page === 1 && image.type === 'image');
    expect(pictures).toHaveLength(1);
    expect(pictures[0].height).toBeLessThan(220);
    expect((await inkOfPage(bytes, box)).inside).toBeGreaterThan(100);
    expect((await storedSignatures(page)).map((entry) => entry.label)).toEqual(['Erika Mustermann 1']);

    // Five more from another run: six in all, kept across a reload, newest first.
    await page.evaluate(
      ([key]) => {
        const list = JSON.parse(localStorage.getItem(key)!);
        const png = list[0].dataUrl;
        for (let n = 2; n <= 6; n += 1) list.unshift({ id: `sig-${n}`, label: `Kürzel ${n}`, dataUrl: `${png}#${n}` });
        localStorage.setItem(key, JSON.stringify(list));
      },
      [SAVED_SIGNATURES_KEY],
    );
    await page.reload();
    await openPdf(page, 'Vertrag.pdf');
    await startSigning(page);
    expect(await panel(page).getByText('Gespeicherte Unterschriften (6 / 6)').count()).toBe(1);
    expect(await panel(page).getByRole('button', { name: 'Limit erreicht (6 / 6)' }).isDisabled()).toBe(true);
    // Starting the tool arms the newest; deleting it disarms, so a click on the page places nothing.
    expect(await panel(page).locator('.saved-sig-item.is-selected .saved-sig-name').textContent()).toBe('Kürzel 6');
    await panel(page).getByRole('button', { name: 'Unterschrift „Kürzel 6“ löschen' }).click();
    await expect.poll(() => statusText(page)).toBe('Gespeicherte Unterschrift vom Gerät gelöscht.');
    expect(await panel(page).locator('.armed-hint').count()).toBe(0);
    expect((await storedSignatures(page)).map((entry) => entry.label)).toEqual(['Kürzel 5', 'Kürzel 4', 'Kürzel 3', 'Kürzel 2', 'Erika Mustermann 1']);
    const sheet = (await layer(page, 0).boundingBox())!;
    await page.mouse.click(sheet.x + sheet.width * 0.5, sheet.y + sheet.height * 0.5);
    expect(await page.locator('.draft-frame').count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });
});

describe('signatures from photos', () => {
  /** A JPEG of light, unevenly lit paper with noise and a few dark strokes, made in the page. */
  const photographedSignature = (page: Page) =>
    page.evaluate(() => {
      const canvas = document.createElement('canvas');
      canvas.width = 800;
      canvas.height = 500;
      const context = canvas.getContext('2d')!;
      const paper = context.createImageData(800, 500);
      let seed = 99;
      for (let i = 0; i < 800 * 500; i += 1) {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        const level = 238 - ((i % 800) + Math.floor(i / 800)) * 0.04 + ((seed >> 8) % 11) - 5;
        paper.data.set([level, level - 3, level - 10, 255], i * 4);
      }
      context.putImageData(paper, 0, 0);
      // The strokes on their own layer first, to know where their ink is.
      const strokes = document.createElement('canvas');
      strokes.width = 800;
      strokes.height = 500;
      const pen = strokes.getContext('2d')!;
      pen.strokeStyle = '#2a2840';
      pen.lineWidth = 5;
      pen.lineCap = 'round';
      pen.beginPath();
      pen.moveTo(260, 280);
      pen.bezierCurveTo(300, 180, 360, 340, 400, 240);
      pen.bezierCurveTo(430, 200, 470, 300, 540, 230);
      pen.stroke();
      pen.beginPath();
      pen.moveTo(270, 310);
      pen.lineTo(550, 295);
      pen.stroke();
      context.drawImage(strokes, 0, 0);
      const alpha = pen.getImageData(0, 0, 800, 500).data;
      let [left, top, right, bottom] = [800, 500, -1, -1];
      for (let i = 0; i < 800 * 500; i += 1) {
        if (alpha[i * 4 + 3] < 128) continue;
        const [x, y] = [i % 800, Math.floor(i / 800)];
        [left, top, right, bottom] = [Math.min(left, x), Math.min(top, y), Math.max(right, x), Math.max(bottom, y)];
      }
      return { base64: canvas.toDataURL('image/jpeg', 0.9).split(',')[1], width: right - left + 1, height: bottom - top + 1 };
    });

  async function choosePhoto(page: Page, name: string, mimeType: string, buffer: Buffer) {
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), panel(page).getByRole('button', { name: 'Foto / Scan wählen' }).click()]);
    await chooser.setFiles({ name, mimeType, buffer });
  }

  test('a photographed signature becomes ink on a transparent background, cropped, in the chosen colour; other files are refused', async () => {
    const { context, page, errors } = await openAppPage(app, { width: 1400 });
    await openPdf(page, 'Vertrag.pdf');
    await startSigning(page);
    await panel(page).getByRole('tab', { name: 'Foto' }).click();

    await choosePhoto(page, 'vertrag.pdf', 'application/pdf', Buffer.from('%PDF-1.7'));
    expect(await panel(page).getByRole('alert').textContent()).toBe('Bitte wählen Sie eine Bilddatei (Foto, PNG oder JPG) aus.');

    const photographed = await photographedSignature(page);
    await choosePhoto(page, 'unterschrift.jpg', 'image/jpeg', Buffer.from(photographed.base64, 'base64'));
    const dialog = page.getByRole('dialog', { name: 'Unterschrift automatisch freistellen' });
    await dialog.getByRole('img', { name: 'Freigestellte transparente Unterschrift' }).waitFor();
    expect(await panel(page).getByRole('alert').count()).toBe(0);
    await dialog.getByRole('button', { name: 'Schwarz' }).click();
    await dialog.getByRole('button', { name: 'Transparente Unterschrift verwenden' }).click();
    await expect.poll(() => statusText(page)).toBe('Bereit! Klicken Sie jetzt einfach an die gewünschte Stelle im Vorschaubild.');

    const [stored] = await storedSignatures(page);
    expect(stored.label).toBe('Foto 1');
    const result = await imageFacts(page, stored.dataUrl);
    // The strokes with 10 px of margin on each side, give or take their soft edge.
    expect(Math.abs(result.width - (photographed.width + 20))).toBeLessThanOrEqual(8);
    expect(Math.abs(result.height - (photographed.height + 20))).toBeLessThanOrEqual(8);
    expect(result.corners).toEqual([0, 0, 0, 0]);
    expect(result.opaque).toBeGreaterThan(1000);
    expect(result.colours).toEqual(['19,32,59']);

    // An image with transparency is taken as it is: its strokes keep their own alpha.
    await page.getByRole('button', { name: 'Weitere Unterschrift anlegen' }).click();
    const transparent = await page.evaluate(() => {
      const canvas = document.createElement('canvas');
      canvas.width = 300;
      canvas.height = 120;
      const context = canvas.getContext('2d')!;
      context.fillStyle = 'rgba(10, 10, 10, 0.6)';
      context.fillRect(40, 40, 200, 30);
      return canvas.toDataURL('image/png').split(',')[1];
    });
    await choosePhoto(page, 'scan.png', 'image/png', Buffer.from(transparent, 'base64'));
    await dialog.getByRole('img', { name: 'Freigestellte transparente Unterschrift' }).waitFor();
    await dialog.getByRole('button', { name: 'Transparente Unterschrift verwenden' }).click();
    await expect.poll(async () => (await storedSignatures(page)).length).toBe(2);
    const fromPng = await imageFacts(page, (await storedSignatures(page))[0].dataUrl);
    expect([fromPng.width, fromPng.height, fromPng.opaque]).toEqual([216, 46, 0]);
    expect(errors).toEqual([]);
    await context.close();
  });
});

describe.each(['sonnig', 'schonansicht', 'kontrast'])('accessibility in the theme "%s"', (theme) => {
  test('the panel, the drawing dialog and the photo dialog: no findings, the focus held and returned', async () => {
    const { context, page, errors } = await openAppPage(app, { width: 1400, settings: { themeMode: theme } });
    // One saved signature, armed when the tool starts: the list, its selected entry and the hint.
    await page.evaluate((key) => {
      const canvas = document.createElement('canvas');
      canvas.width = 120;
      canvas.height = 40;
      canvas.getContext('2d')!.fillRect(10, 18, 100, 4);
      localStorage.setItem(key, JSON.stringify([{ id: 'sig-1', label: 'Privat', dataUrl: canvas.toDataURL('image/png') }]));
    }, SAVED_SIGNATURES_KEY);
    await page.reload();
    await openPdf(page, 'Vertrag.pdf');
    await startSigning(page);
    await panel(page).locator('.armed-hint').waitFor();
    const findings: Record<string, Finding[]> = {};
    findings.panel = await scan(page);
    await panel(page).getByRole('button', { name: 'Weitere Unterschrift anlegen' }).click();
    findings.creator = await scan(page);

    const opener = panel(page).getByRole('button', { name: 'Großes Zeichenfeld öffnen' });
    await opener.click();
    const drawDialog = page.getByRole('dialog', { name: 'Unterschrift zeichnen' });
    await drawDialog.waitFor();
    findings.drawing = await scan(page);
    for (let i = 0; i < 8; i += 1) {
      await page.keyboard.press('Tab');
      expect(await drawDialog.evaluate((card) => card.contains(document.activeElement))).toBe(true);
    }
    await page.keyboard.press('Escape');
    await drawDialog.waitFor({ state: 'detached' });
    expect(await opener.evaluate((button) => button === document.activeElement)).toBe(true);

    await panel(page).getByRole('tab', { name: 'Foto' }).click();
    const photo = await page.evaluate(() => {
      const canvas = document.createElement('canvas');
      canvas.width = 400;
      canvas.height = 260;
      const context = canvas.getContext('2d')!;
      context.fillStyle = '#efeae0';
      context.fillRect(0, 0, 400, 260);
      context.fillStyle = '#222233';
      context.fillRect(120, 120, 160, 6);
      return canvas.toDataURL('image/png').split(',')[1];
    });
    const pick = panel(page).getByRole('button', { name: 'Foto / Scan wählen' });
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), pick.click()]);
    await chooser.setFiles({ name: 'foto.png', mimeType: 'image/png', buffer: Buffer.from(photo, 'base64') });
    const photoDialog = page.getByRole('dialog', { name: 'Unterschrift automatisch freistellen' });
    await photoDialog.getByRole('img', { name: 'Freigestellte transparente Unterschrift' }).waitFor();
    findings.photo = await scan(page);
    for (let i = 0; i < 10; i += 1) {
      await page.keyboard.press('Tab');
      expect(await photoDialog.evaluate((card) => card.contains(document.activeElement))).toBe(true);
    }
    await photoDialog.getByRole('button', { name: 'Abbrechen' }).click();
    await photoDialog.waitFor({ state: 'detached' });
    expect(await pick.evaluate((button) => button === document.activeElement)).toBe(true);
    expect(findings).toEqual(noFindingsIn(findings));
    expect(errors).toEqual([]);
    await context.close();
  });
});
