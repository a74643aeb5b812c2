// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { operationSpies } from '../../../../tests/support/operationSpies';
import { pageOf, sourceMap, sourceOf } from '../../../../tests/support/testPdfs';
import type { CompressionOptions, CompressionResult } from '../../engine/compression';
import { preserveTextLabel, type CompressionLevelId } from '../../engine/compressionLevels';
import { EngineFailure } from '../../engine/failures';
import { NOTHING_TO_REPORT, type Page } from '../../engine/model';
import { CompressScreen, type CompressScreenProps } from './CompressScreen';

// The engine draws with a canvas that jsdom lacks; here each level finishes when the test says so.
vi.mock('../../engine/compression', () => ({ compressForLevel: vi.fn(), compressionPictures: () => ({ release: () => undefined, keepOnly: () => undefined }) }));
const { compressForLevel } = await import('../../engine/compression');
// The pages' text: whether the file has any to keep searchable.
vi.mock('../../engine/rendering', () => ({ getPageText: vi.fn() }));
const { getPageText } = await import('../../engine/rendering');

interface Call {
  level: CompressionLevelId;
  options: CompressionOptions;
  resolve: (result: CompressionResult) => void;
  reject: (error: unknown) => void;
}
let calls: Call[] = [];

beforeEach(() => {
  calls = [];
  vi.mocked(getPageText).mockReset().mockResolvedValue('Rechnung Nr. 7');
  vi.mocked(compressForLevel).mockImplementation(
    (_pages, _sources, level, options = {}) => new Promise((resolve, reject) => calls.push({ level, options, resolve, reject })),
  );
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const KB = 1024;
const source = sourceOf(new Uint8Array(100 * KB), 3, 'Scan.pdf', 'scan');
const pages = [0, 1, 2].map((index) => pageOf(source, index));

function result(byteLength: number, extra: Partial<CompressionResult> = {}): CompressionResult {
  return {
    bytes: new Uint8Array(byteLength),
    report: NOTHING_TO_REPORT,
    byteLength,
    previewDataUrl: 'data:image/jpeg;base64,AAAA',
    textPreserved: false,
    usedLabel: 'Gute Qualität',
    missedTarget: false,
    savesNothing: false,
    ...extra,
  };
}

function renderScreen(overrides: Partial<CompressScreenProps> = {}) {
  const { operations, calls: operationCalls } = operationSpies();
  const props: CompressScreenProps = { pages, sources: sourceMap(source), busy: false, defaultStripMetadata: false, operations, ...overrides };
  const view = render(<CompressScreen {...props} />);
  return { props, operations, operationCalls, ...view };
}

/** Finishes the level being computed now, past the pause before the next one. */
/** Ends the level being computed; no test ends all four, so the screen then asks for the next one. */
async function finish(value: CompressionResult | Error) {
  const before = calls.length;
  const call = calls[before - 1];
  await act(async () => {
    if (value instanceof Error) call.reject(value);
    else call.resolve(value);
  });
  // After its short pause between levels, which a loaded machine can stretch past any fixed wait.
  await waitFor(() => expect(calls.length).toBeGreaterThan(before));
}

const card = (title: string) => screen.getByRole('radio', { name: new RegExp(title) });
const chip = (title: string) => card(title).querySelector('.goal-size-chip')!;
const newSize = () => screen.getByText('Neue Kopie').nextElementSibling!.textContent;
const saveButton = () => screen.getByRole('button', { name: 'Verkleinerte Kopie speichern' }) as HTMLButtonElement;
const shareButton = () => screen.getByRole('button', { name: 'Direkt weitersenden' }) as HTMLButtonElement;

describe('the compression screen while it computes', () => {
  test('shows the four levels in order, the selected one first computed, and nothing to save yet', () => {
    renderScreen();
    const main = screen.getByRole('main', { name: 'PDF verkleinern' });
    expect(within(main).getByText('PDF verkleinern (3 Seiten)').className).toBe('compress-heading-pill');
    expect(screen.getByRole('heading', { level: 1, name: 'Wie klein soll die PDF werden?' })).toBeTruthy();
    const group = screen.getByRole('radiogroup', { name: 'Verkleinerungsstufe wählen' });
    const cards = within(group).getAllByRole('radio');
    expect(cards.map((button) => button.textContent)).toEqual([
      '1Leicht kleiner…Größe wird berechnetDruck & Archiv · Text bleibt kopierbar',
      '2Mittel kleiner…Größe wird berechnetAlltag · Scans & Rechnungen',
      '3Stark kleiner…Größe wird berechnetE-Mail & WhatsApp · unter 5 MB',
      '4Maximal klein…Größe wird berechnetÄmter & Portale · unter 2 MB',
    ]);
    expect(cards.map((button) => button.getAttribute('aria-checked'))).toEqual(['false', 'false', 'true', 'false']);
    expect(cards[2].classList).toContain('is-active');
    expect(cards[0].querySelector('.goal-step-num')!.getAttribute('aria-hidden')).toBe('true');
    expect(calls.map((call) => call.level)).toEqual(['under-5mb']);

    expect(screen.getByRole('button', { name: 'Abbrechen' })).toBeTruthy();
    expect(screen.getByText('Original').nextElementSibling!.textContent).toBe('100 KB');
    expect(newSize()).toBe('Rechnet …');
    expect(screen.getByText('Berechne neue Größe und Vorschau …').className).toBe('compress-working');
    expect(saveButton().disabled).toBe(true);
    expect(shareButton().disabled).toBe(true);
    expect(screen.queryByRole('status')).toBeNull();
  });

  test('one page is "Seite"; the metadata box starts from the setting', () => {
    renderScreen({ pages: [pages[0]], defaultStripMetadata: true });
    expect(screen.getByText('PDF verkleinern (1 Seite)')).toBeTruthy();
    expect((screen.getByRole('checkbox', { name: /Versteckte Datei-Infos \(Metadaten\) entfernen/ }) as HTMLInputElement).checked).toBe(true);
    expect(calls[0].options.stripMetadata).toBe(true);
  });

  test('progress of the selected level shows in the preview area', () => {
    renderScreen();
    act(() => calls[0].options.onProgress!(2, 3, 'Prüfe Stufe „Gute Qualität“ (1/4) …'));
    expect(screen.getByText('Prüfe Stufe „Gute Qualität“ (1/4) … (2/3)')).toBeTruthy();
  });
});

describe('results', () => {
  test('fill the cards; the selected one shows size, saving, preview, and can be saved or sent', async () => {
    const { operations } = renderScreen();
    const stark = result(25 * KB);
    await finish(stark);
    expect(operations.status.showStatus.mock.calls).toEqual([['Vorschau fertig (Gute Qualität): neue Größe 25,0 KB.']]);
    expect(chip('Stark kleiner').textContent).toBe('25,0 KB');
    expect(chip('Stark kleiner').getAttribute('title')).toBe('Berechnete neue Dateigröße');
    expect(chip('Stark kleiner').className).toBe('goal-size-chip');
    expect(newSize()).toBe('25,0 KB');
    const verdict = screen.getByRole('status');
    expect(verdict.className).toBe('compress-verdict is-good');
    expect(verdict.textContent).toBe('75 % kleiner (Gute Qualität) – Hinweis: Seiten werden als Bilder gespeichert (Textsuche entfällt in dieser Kopie).');
    expect(verdict.querySelector('strong')!.textContent).toBe('75 % kleiner');
    const preview = screen.getByRole('img', { name: 'Vorschau der ersten Seite nach dem Verkleinern' });
    expect(preview.getAttribute('src')).toBe(stark.previewDataUrl);
    expect(screen.getByText('Vorschau Seite 1 – prüfen Sie kurz die Lesbarkeit')).toBeTruthy();

    fireEvent.click(saveButton());
    fireEvent.click(shareButton());
    expect(operations.exports.saveCompressed.mock.calls).toEqual([[stark, pages]]);
    expect(operations.exports.shareCompressed.mock.calls).toEqual([[stark, pages]]);
  });

  test('the text-keeping level says the text stays searchable; choosing a computed level switches at once', async () => {
    const { operations } = renderScreen();
    await finish(result(40 * KB));
    // Computed last otherwise: chosen without a result, it comes first.
    fireEvent.click(card('Leicht kleiner'));
    await finish(result(90 * KB, { textPreserved: true, usedLabel: preserveTextLabel }));
    fireEvent.click(card('Stark kleiner'));
    expect(operations.status.showStatus).toHaveBeenLastCalledWith('Vorschau gewechselt (Gute Qualität): neue Größe 40,0 KB.');
    fireEvent.click(card('Leicht kleiner'));
    expect(card('Leicht kleiner').getAttribute('aria-checked')).toBe('true');
    expect(screen.getByRole('status').textContent).toBe('10 % kleiner (Text erhalten, schonend) – Text bleibt durchsuchbar.');
    expect(operations.status.showStatus).toHaveBeenLastCalledWith('Vorschau gewechselt (Text erhalten, schonend): neue Größe 90,0 KB.');
    // The level "good" goes on computing undisturbed.
    expect(calls.map((call) => call.level)).toEqual(['under-5mb', 'good', 'preserve-text', 'good']);
    expect(calls[3].options.signal!.aborted).toBe(false);
  });

  test.each([
    ['as large as the files', 100 * KB],
    ['less than half a percent smaller ("0 % kleiner")', 100 * KB - 300],
  ])('a result %s saves nothing: it warns in sun yellow, says so on its card and is not offered for saving', async (_, size) => {
    renderScreen();
    await finish(result(size));
    expect(chip('Stark kleiner').className).toBe('goal-size-chip is-warn');
    expect(card('Stark kleiner').querySelector('.goal-size')!.textContent).toContain('Spart keinen Platz');
    expect(screen.getByText('Neue Kopie').parentElement!.className).toBe('size-box size-box-new is-warn');
    const verdict = screen.getByRole('status');
    expect(verdict.className).toBe('compress-verdict is-warn');
    expect(verdict.textContent).toBe(
      'Ihre Datei ist bereits sehr kompakt – diese Stufe spart keinen Platz. Probieren Sie „1. Leicht kleiner“ oder nutzen Sie einfach Ihre Originaldatei.',
    );
    expect([saveButton().disabled, shareButton().disabled]).toEqual([true, true]);
  });

  test('a level found unable to save before its copy was made says so in place of a size, and offers nothing', async () => {
    renderScreen();
    await finish(result(0, { bytes: new Uint8Array(), savesNothing: true }));
    expect(chip('Stark kleiner').className).toBe('goal-size-chip is-warn');
    expect(chip('Stark kleiner').textContent).toBe('Spart keinen Platz');
    expect(newSize()).toBe('Spart keinen Platz');
    expect(screen.getByRole('status').textContent).toMatch(/^Ihre Datei ist bereits sehr kompakt – diese Stufe spart keinen Platz/);
    expect([saveButton().disabled, shareButton().disabled]).toEqual([true, true]);
  });

  test('where no level makes the file smaller, the screen says so plainly', async () => {
    renderScreen();
    for (const size of [150 * KB, 120 * KB, 110 * KB]) await finish(result(size));
    await act(async () => calls.at(-1)!.resolve(result(101 * KB, { textPreserved: true, usedLabel: preserveTextLabel })));
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe('Ihre Datei ist bereits sehr kompakt – keine Stufe macht sie kleiner. Nutzen Sie einfach Ihre Originaldatei.'));
    expect(card('Stark kleiner').getAttribute('aria-checked')).toBe('true');
    expect(saveButton().disabled).toBe(true);
  });

  test('a first selection that saves nothing gives way to the strongest level that does', async () => {
    const { operations } = renderScreen();
    for (const size of [150 * KB, 80 * KB, 60 * KB]) await finish(result(size, { usedLabel: 'Kompakt' }));
    expect(card('Maximal klein').getAttribute('aria-checked')).toBe('true');
    expect(screen.getByRole('status').textContent).toMatch(/^40 % kleiner \(Kompakt\)/);
    expect(operations.status.showStatus).toHaveBeenLastCalledWith('Vorschau gewechselt (Kompakt): neue Größe 60,0 KB.');
    expect(saveButton().disabled).toBe(false);
  });

  test('the gentlest level saving nothing points to the stronger ones', async () => {
    renderScreen();
    await finish(result(40 * KB));
    // Computed last otherwise: chosen without a result, it comes first.
    fireEvent.click(card('Leicht kleiner'));
    await finish(result(100 * KB, { textPreserved: true, usedLabel: preserveTextLabel }));
    expect(screen.getByRole('status').textContent).toBe(
      'Ihre Datei ist bereits sehr kompakt – diese Stufe spart keinen Platz. Probieren Sie eine stärkere Stufe oder nutzen Sie einfach Ihre Originaldatei.',
    );
    expect(saveButton().disabled).toBe(true);
  });

  test('a scan without text is not told its text stays searchable', async () => {
    vi.mocked(getPageText).mockResolvedValue('');
    renderScreen();
    await finish(result(40 * KB));
    // Computed last otherwise: chosen without a result, it comes first.
    fireEvent.click(card('Leicht kleiner'));
    await finish(result(90 * KB, { textPreserved: true, usedLabel: preserveTextLabel }));
    expect(screen.getByRole('status').textContent).toBe('10 % kleiner (Text erhalten, schonend).');
    expect(vi.mocked(getPageText).mock.calls.map(([, index]) => index)).toEqual([0, 1, 2]);
  });

  test('a level whose smallest step missed its target says so beside its size, and stays usable', async () => {
    renderScreen();
    await finish(result(80 * KB, { usedLabel: 'Extra klein', missedTarget: true }));
    expect(card('Stark kleiner').querySelector('.goal-size')!.textContent).toBe('80,0 KBZiel unter 5 MB nicht erreicht');
    expect(screen.getByRole('status').textContent).toContain('(Extra klein)');
    expect(saveButton().disabled).toBe(false);
  });

  test('a result without a preview keeps size, verdict and buttons', async () => {
    renderScreen();
    await finish(result(30 * KB, { previewDataUrl: '' }));
    expect(screen.getByText('Keine Vorschau verfügbar.')).toBeTruthy();
    expect(screen.queryByRole('img')).toBeNull();
    expect(screen.getByRole('status')).toBeTruthy();
    expect(saveButton().disabled).toBe(false);
  });

  test('while the application is busy save and send wait', async () => {
    const { props, rerender } = renderScreen();
    await finish(result(30 * KB));
    rerender(<CompressScreen {...props} busy />);
    expect(saveButton().disabled).toBe(true);
    expect(shareButton().disabled).toBe(true);
    // The metadata box stays usable.
    expect((screen.getByRole('checkbox') as HTMLInputElement).disabled).toBe(false);
  });
});

describe('failures, cancelling and starting over', () => {
  test('a failure of the selected level shows its message and leaves nothing to save', async () => {
    renderScreen();
    await finish(new EngineFailure('Zeichenfläche zum Verkleinern ist nicht verfügbar.'));
    const alert = screen.getByRole('alert');
    expect(alert.className).toBe('compress-verdict is-warn');
    expect(alert.textContent).toBe('Zeichenfläche zum Verkleinern ist nicht verfügbar.');
    expect(newSize()).toBe('–');
    expect(screen.getByText('Keine Vorschau verfügbar.')).toBeTruthy();
    expect(screen.queryByRole('status')).toBeNull();
    expect(saveButton().disabled).toBe(true);
    expect(chip('Stark kleiner').textContent).toBe('…Größe wird berechnet');
  });

  test('"Abbrechen" stops, marks the levels without result with a dash, and choosing one resumes', async () => {
    const { operations } = renderScreen();
    await finish(result(20 * KB));
    fireEvent.click(screen.getByRole('button', { name: 'Abbrechen' }));
    expect(calls[1].options.signal!.aborted).toBe(true);
    expect(screen.queryByRole('button', { name: 'Abbrechen' })).toBeNull();
    expect(operations.status.showStatus).toHaveBeenLastCalledWith('Berechnung abgebrochen.');
    expect(chip('Leicht kleiner').textContent).toBe('–Größe wird berechnet');
    expect(chip('Stark kleiner').textContent).toBe('20,0 KB');
    fireEvent.click(card('Maximal klein'));
    expect(calls.at(-1)!.level).toBe('under-2mb');
    expect(chip('Leicht kleiner').textContent).toBe('…Größe wird berechnet');
    expect(screen.getByRole('button', { name: 'Abbrechen' })).toBeTruthy();
  });

  test('unticking the metadata box clears every size and starts over with the selected level', async () => {
    renderScreen({ defaultStripMetadata: true });
    await finish(result(20 * KB));
    await finish(result(60 * KB));
    fireEvent.click(screen.getByRole('checkbox'));
    for (const title of ['Leicht kleiner', 'Mittel kleiner', 'Stark kleiner', 'Maximal klein']) {
      expect(chip(title).textContent).toBe('…Größe wird berechnet');
    }
    expect(calls.at(-1)).toMatchObject({ level: 'under-5mb', options: { stripMetadata: false } });
  });

  test('a changed page list starts over; leaving the screen stops the work', async () => {
    const { props, rerender, unmount, operations } = renderScreen();
    await finish(result(20 * KB));
    const turned: Page[] = [{ ...pages[0], rotation: 90 }, ...pages.slice(1)];
    rerender(<CompressScreen {...props} pages={turned} />);
    expect(chip('Stark kleiner').textContent).toBe('…Größe wird berechnet');
    expect(calls.at(-1)!.level).toBe('under-5mb');
    fireEvent.click(screen.getByRole('button', { name: 'Zurück zum Bearbeiten' }));
    expect(operations.views.backToEditor).toHaveBeenCalledTimes(1);
    const running = calls.at(-1)!;
    unmount();
    expect(running.options.signal!.aborted).toBe(true);
  });
});
