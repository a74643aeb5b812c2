// @vitest-environment jsdom
// Placing, editing and confirming elements in the editor, inside the real application on fake files.
import { StrictMode } from 'react';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest';
import { App } from './App';
import { documentSide } from './documentSide';
import type { Annotation } from '../engine/model';
import type { SavedSignature } from '../preferences/savedSignatures';
import type { Settings } from '../preferences/settings';
import { createTestApp, fakeFile, settle } from '../../../tests/support/appFakes';

// The document screens load with the engine; here they are there before the first test. Importing
// them pays what the other test files pay at their own import, which takes long under load.
beforeAll(() => documentSide.load(), 120_000);

vi.mock('../engine/rendering', () => ({
  isDrawingTooSlow: () => false,
  renderPageToCanvas: vi.fn(async (_source: unknown, _index: number, _rotation: number, width: number) => ({
    width: Math.round(width),
    height: Math.round(width * 1.3),
  })),
  renderTextLayer: vi.fn(async () => undefined),
  getPageText: vi.fn(async () => ''),
  pageAspect: vi.fn(async () => 1.3),
}));

/** Every annotation layer is 600 × 800 px at the window's top-left corner. */
const LAYER = { left: 0, top: 0, width: 600, height: 800 };

beforeEach(() => {
  Element.prototype.setPointerCapture = vi.fn();
  Element.prototype.releasePointerCapture = vi.fn();
  const rect = Element.prototype.getBoundingClientRect;
  vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
    if (this.classList.contains('annotation-layer')) return { ...LAYER, x: 0, y: 0, right: 600, bottom: 800, toJSON: () => ({}) } as DOMRect;
    return rect.call(this);
  });
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const signatures: SavedSignature[] = [{ id: 'sig-1', label: 'Meine', dataUrl: 'data:image/png;base64,U0lH' }];

async function openEditor(options: { settings?: Partial<Settings>; signatures?: SavedSignature[] } = {}) {
  const t = createTestApp(options);
  const view = render(
    <StrictMode>
      <App controller={t.app} />
    </StrictMode>,
  );
  await act(async () => {
    await t.openDocument(fakeFile('Bericht.pdf', 'PDF:3'));
    await settle();
  });
  // The tools column comes once the first page is drawn.
  await screen.findByRole('complementary', { name: 'Werkzeuge' });
  const user = userEvent.setup();
  const status = () => view.container.querySelector('.status-text')?.textContent;
  return { t, view, user, status };
}

const layer = (index: number) => document.querySelector<HTMLElement>(`section[data-page-index="${index}"] .annotation-layer`)!;
const tools = () => screen.getByRole('complementary', { name: 'Werkzeuge' });
const toolButton = (name: string) => within(tools()).getByRole('button', { name });
const frame = () => screen.getByRole('application');
const pointer = (element: Element, type: 'pointerDown' | 'pointerMove' | 'pointerUp', x: number, y: number) =>
  act(() => void fireEvent[type](element, { clientX: x, clientY: y, pointerId: 1, button: 0 }));
const key = (element: Element, name: string, modifiers: { shiftKey?: boolean; ctrlKey?: boolean } = {}) =>
  act(() => void fireEvent.keyDown(element, { key: name, ...modifiers }));

describe('placing by pointer', () => {
  test('a click with "Text einfügen" opens a text field there that takes the keyboard; typing grows it; "Übernehmen" commits', async () => {
    const { t, user, status } = await openEditor();
    await user.click(toolButton('Text einfügen'));
    expect(layer(1).className).toBe('annotation-layer is-click-place');
    expect(document.querySelector('.stage-mode-banner')?.textContent).toBe('Klicken Sie einfach auf die gewünschte Stelle im Blatt, um Text einzutippen');

    await pointer(layer(1), 'pointerDown', 300, 400);
    const field = screen.getByRole('textbox', { name: 'Text direkt auf dem Blatt eingeben' });
    expect(document.activeElement).toBe(field);
    expect(t.state().selectedIndex).toBe(1);
    expect(layer(1).className).toBe('annotation-layer');
    expect(screen.getByRole('button', { name: 'Übernehmen' })).toHaveProperty('disabled', true);

    // The box keeps its 0.28 up to 12 characters and grows from 13 (0.1 + 0.014 × 13 = 0.282).
    await user.type(field, 'Geprüft am M');
    const anchor = document.querySelector<HTMLElement>('.draft-anchor')!;
    expect(parseFloat(anchor.style.width)).toBeCloseTo(28, 10);
    await user.type(field, 'o');
    expect(parseFloat(anchor.style.width)).toBeCloseTo(28.2, 10);
    await user.click(screen.getByRole('button', { name: 'Übernehmen' }));
    const placed = t.state().pages[1].annotations;
    expect(placed).toEqual([expect.objectContaining({ kind: 'text', text: 'Geprüft am Mo', x: 0.48 })]);
    expect(status()).toBe('Text auf Seite 2 übernommen. Erst „Speichern“ oder „Senden“ schreibt fest in die neue PDF.');
    // The tool stays for the next element.
    expect(layer(1).className).toBe('annotation-layer is-click-place');
    const committed = screen.getByRole('button', { name: 'Text „Geprüft am Mo“ auswählen zum Bearbeiten oder Verschieben' });
    expect(committed.title).toBe('Anklicken, um zu bearbeiten, zu verschieben oder zu entfernen');
  });

  test('a highlight drawn by pointer becomes a draft at the drawn box; a box too small makes nothing', async () => {
    const { t, user } = await openEditor({ settings: { defaultHighlightColor: 'sky' } });
    await user.click(toolButton('Markieren'));
    expect(layer(0).className).toBe('annotation-layer is-draw-mode');

    await pointer(layer(0), 'pointerDown', 60, 80);
    await pointer(layer(0), 'pointerMove', 68, 400);
    expect(document.querySelector('.draw-preview.draw-preview-highlight')?.getAttribute('aria-hidden')).toBe('true');
    await pointer(layer(0), 'pointerUp', 68, 400);
    expect(document.querySelector('.draft-anchor')).toBeNull();

    await pointer(layer(0), 'pointerDown', 60, 80);
    await pointer(layer(0), 'pointerMove', 200, 100);
    await pointer(layer(0), 'pointerUp', 360, 120);
    expect(document.querySelector('.draw-preview')).toBeNull();
    expect(document.activeElement).toBe(frame());
    await key(frame(), 'Enter');
    const [placed] = t.state().pages[0].annotations;
    expect(placed).toMatchObject({ id: expect.stringMatching(/^ann-\d+-[0-9a-z]{1,4}$/), kind: 'highlight', color: 'sky', strength: 'normal' });
    expect([placed.x, placed.y, placed.width, placed.height].map((value) => Number(value.toFixed(10)))).toEqual([0.1, 0.1, 0.5, 0.05]);
  });

  test('the frame moves by its drag and resizes by its handle, never past the page', async () => {
    const { user } = await openEditor();
    await user.click(toolButton('Schwärzen'));
    await user.click(within(tools()).getByRole('button', { name: 'Ohne Ziehen: mittig einfügen' }));
    const anchor = document.querySelector<HTMLElement>('.draft-anchor')!;
    expect([anchor.style.left, anchor.style.top, anchor.style.width]).toEqual(['25%', '45%', '48%']);

    await pointer(frame(), 'pointerDown', 300, 380);
    await pointer(frame(), 'pointerMove', 360, 300);
    expect([anchor.style.left, anchor.style.top]).toEqual(['35%', '35%']);
    await pointer(frame(), 'pointerMove', 900, 300);
    expect(anchor.style.left).toBe('52%');
    await pointer(frame(), 'pointerUp', 900, 300);

    const handle = screen.getByRole('button', { name: 'Größe dieses Elements ändern' });
    expect(handle.title).toBe('Ziehen, um Größe zu ändern');
    await pointer(handle, 'pointerDown', 500, 300);
    await pointer(handle, 'pointerMove', 100, 100);
    expect([parseFloat(anchor.style.width), parseFloat(anchor.style.height)]).toEqual([8, expect.closeTo(3.5, 10)]);
    await pointer(handle, 'pointerUp', 100, 100);
    // After the release further moves change nothing.
    await pointer(handle, 'pointerMove', 500, 500);
    expect(anchor.style.width).toBe('8%');
  });

  test('a committed element is selected by a click, edited, and removed with "Entfernen"', async () => {
    const { t, user, status } = await openEditor();
    const redaction: Annotation = { id: 'ann-r', kind: 'redact', x: 0.1, y: 0.1, width: 0.3, height: 0.05 };
    act(() => t.ops.pages.commitAnnotation(2, redaction, false));
    await user.click(screen.getByRole('button', { name: 'Schwärzung auswählen' }));
    expect(t.state().selectedIndex).toBe(2);
    expect(status()).toBe('Element ausgewählt: Verschieben, „Übernehmen“ oder „Entfernen“.');
    expect(screen.queryByRole('button', { name: 'Schwärzung auswählen' })).toBeNull();
    expect(within(tools()).getByRole('button', { name: 'Schwärzen' }).getAttribute('aria-pressed')).toBe('true');
    const remove = screen.getByRole('button', { name: 'Entfernen' });
    expect(remove.title).toBe('Dieses Element entfernen');
    await user.click(remove);
    expect(t.state().pages[2].annotations).toEqual([]);
    expect(status()).toBe('Bearbeitung entfernt.');
  });
});

describe('the keyboard on the frame', () => {
  async function centredRedaction() {
    const opened = await openEditor();
    await opened.user.click(toolButton('Schwärzen'));
    await opened.user.click(within(tools()).getByRole('button', { name: 'Ohne Ziehen: mittig einfügen' }));
    return opened;
  }

  test('arrows move by 0.008, with Shift by 0.03; Enter commits where it stands', async () => {
    const { t } = await centredRedaction();
    expect(document.activeElement).toBe(frame());
    expect(frame().getAttribute('aria-label')).toBe(
      'Beweglicher Rahmen: Mit Maus ziehen oder mit Pfeiltasten verschieben. Eingabetaste übernimmt, Escape bricht ab.',
    );
    await key(frame(), 'ArrowRight');
    await key(frame(), 'ArrowDown', { shiftKey: true });
    await key(frame(), 'Enter');
    const [placed] = t.state().pages[0].annotations;
    expect(placed.x).toBeCloseTo(0.258, 10);
    expect(placed.y).toBeCloseTo(0.48, 10);
  });

  test('Escape cancels; Delete does nothing to a new element', async () => {
    const { t, status } = await centredRedaction();
    await key(frame(), 'Delete');
    expect(frame()).toBeTruthy();
    await key(frame(), 'Escape');
    expect(screen.queryByRole('application')).toBeNull();
    expect(status()).toBe('Platzierung abgebrochen.');
    expect(t.state().pages[0].annotations).toEqual([]);
  });

  test('Delete removes a selected committed element', async () => {
    const { t, user } = await openEditor();
    act(() => t.ops.pages.commitAnnotation(0, { id: 'ann-h', kind: 'highlight', x: 0, y: 0, width: 0.2, height: 0.1, color: 'yellow', strength: 'soft' }, false));
    const committed = screen.getByRole('button', { name: 'Markierung auswählen' });
    committed.focus();
    await user.keyboard('{Enter}');
    expect(document.activeElement).toBe(frame());
    await key(frame(), 'Delete');
    expect(t.state().pages[0].annotations).toEqual([]);
  });

  test('in the text field Enter adds a line, Ctrl+Enter commits and Escape cancels', async () => {
    const { t, user } = await openEditor();
    await user.click(toolButton('Text einfügen'));
    await user.click(within(tools()).getByRole('button', { name: 'Textfeld mittig einfügen' }));
    const field = screen.getByRole<HTMLTextAreaElement>('textbox', { name: 'Text direkt auf dem Blatt eingeben' });
    await user.type(field, 'Zeile 1{Enter}Zeile 2{ArrowLeft}{Delete}');
    expect(field.value).toBe('Zeile 1\nZeile ');
    await key(field, 'Enter', { ctrlKey: true });
    expect(t.state().pages[0].annotations).toEqual([expect.objectContaining({ text: 'Zeile 1\nZeile ' })]);

    await user.click(within(tools()).getByRole('button', { name: 'Textfeld mittig einfügen' }));
    await user.type(screen.getByRole('textbox', { name: 'Text direkt auf dem Blatt eingeben' }), 'Weg{Escape}');
    expect(screen.queryByRole('application')).toBeNull();
    expect(t.state().pages[0].annotations).toHaveLength(1);
  });
});

describe('copy and paste', () => {
  test('Ctrl+C copies the element, Ctrl+V pastes it on the current page at the same place; undo takes the paste back', async () => {
    const { t, user, status } = await openEditor();
    await user.click(toolButton('Schwärzen'));
    await user.click(within(tools()).getByRole('button', { name: 'Ohne Ziehen: mittig einfügen' }));
    await key(window as unknown as Element, 'c', { ctrlKey: true });
    expect(screen.getByRole('region', { name: 'Kopiertes Element zum Einfügen' }).textContent).toContain('Schwärzung');
    act(() => t.ops.pages.selectPage(2));
    const paste = screen.getByRole('button', { name: 'Auf Seite 3 einfügen' });
    expect(paste.title).toBe('Kopiertes Element auf der aktuellen Seite einfügen (Strg+V)');
    await key(window as unknown as Element, 'v', { ctrlKey: true });
    expect(status()).toBe('Kopie an gleicher Stelle auf Seite 3 eingefügt – „Übernehmen“ klicken oder noch leicht verschieben.');
    expect(t.state().pages[0].annotations).toHaveLength(1);
    await key(frame(), 'Enter');
    const [first, copy] = [t.state().pages[0].annotations[0], t.state().pages[2].annotations[0]];
    expect({ ...copy, id: first.id }).toEqual(first);
    expect(copy.id).not.toBe(first.id);

    act(() => t.ops.pages.undo());
    expect(t.state().pages[2].annotations).toEqual([]);
    expect(t.state().pages[0].annotations).toHaveLength(1);
  });

  test('with text selected in a field Ctrl+C and Ctrl+V are left to the browser', async () => {
    const { user } = await openEditor();
    await user.click(toolButton('Text einfügen'));
    await user.click(within(tools()).getByRole('button', { name: 'Textfeld mittig einfügen' }));
    const field = screen.getByRole<HTMLTextAreaElement>('textbox', { name: 'Text direkt auf dem Blatt eingeben' });
    await user.type(field, 'Hallo');
    field.setSelectionRange(0, 5);
    const copy = fireEvent.keyDown(field, { key: 'c', ctrlKey: true });
    expect(copy).toBe(true);
    expect(screen.queryByRole('region', { name: 'Kopiertes Element zum Einfügen' })).toBeNull();
    field.setSelectionRange(5, 5);
    expect(fireEvent.keyDown(field, { key: 'c', ctrlKey: true })).toBe(false);
    expect(screen.getByRole('region', { name: 'Kopiertes Element zum Einfügen' }).textContent).toContain('Text: „Hallo“');
    expect(document.activeElement).not.toBe(field);
    const typeAhead = document.createElement('input');
    document.body.append(typeAhead);
    typeAhead.focus();
    expect(fireEvent.keyDown(typeAhead, { key: 'v', ctrlKey: true })).toBe(true);
    typeAhead.remove();
  });
});

describe('the open element and the page list', () => {
  test('Ctrl+S with a redaction still open writes it: the export asks its redaction question', async () => {
    const { t, user, status } = await openEditor();
    await user.click(toolButton('Schwärzen'));
    await user.click(within(tools()).getByRole('button', { name: 'Ohne Ziehen: mittig einfügen' }));
    await act(async () => {
      fireEvent.keyDown(window, { key: 's', ctrlKey: true });
      await settle();
    });
    expect(screen.queryByRole('application')).toBeNull();
    expect(t.state().pages[0].annotations).toEqual([expect.objectContaining({ kind: 'redact' })]);
    expect(status()).toBe('Das offene Element (Schwärzung auf Seite 1) wurde übernommen.');
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  test('an open element makes closing ask, and confirming it lets the window go', async () => {
    const { t, user } = await openEditor();
    const reported = () => t.reports.at(-1);
    await user.click(toolButton('Schwärzen'));
    expect(reported()).toBe(false);
    await user.click(within(tools()).getByRole('button', { name: 'Ohne Ziehen: mittig einfügen' }));
    expect(reported()).toBe(true);
    await key(frame(), 'Escape');
    expect(reported()).toBe(false);
  });

  test('an element being edited ends when its page is turned, so the old box is never written back', async () => {
    const { t, user } = await openEditor();
    act(() => t.ops.pages.commitAnnotation(1, { id: 'ann-r', kind: 'redact', x: 0.1, y: 0.1, width: 0.6, height: 0.05 }, false));
    await user.click(screen.getByRole('button', { name: 'Schwärzung auswählen' }));
    act(() => t.ops.pages.rotatePage(1));
    expect(screen.queryByRole('application')).toBeNull();
    await act(async () => {
      fireEvent.keyDown(window, { key: 's', ctrlKey: true });
      await settle();
    });
    expect(t.state().pages[1].annotations).toEqual([expect.objectContaining({ x: expect.closeTo(0.85, 10), width: 0.05, height: 0.6 })]);
  });

  test('a signature deleted in the settings is never placed by the next click', async () => {
    const { t, user } = await openEditor({ signatures });
    await user.click(toolButton('Unterschreiben'));
    expect(layer(0).className).toBe('annotation-layer is-click-place');
    act(() => t.ops.signatures.deleteSignature('sig-1'));
    expect(layer(0).className).toBe('annotation-layer');
    await pointer(layer(0), 'pointerDown', 300, 400);
    expect(screen.queryByRole('application')).toBeNull();
  });

  test('a placed text draws in its own font, weight and style over the sheet\'s fixed font', async () => {
    const { t } = await openEditor();
    const placed: Annotation = { id: 'ann-t', kind: 'text', x: 0, y: 0, width: 0.4, height: 0.1, text: 'Kursiv', fontSizePct: 0.023, color: '#b42318', fontFamily: 'serif', bold: true, italic: true };
    act(() => t.ops.pages.commitAnnotation(0, placed, false));
    const content = document.querySelector<HTMLElement>('.ann-text-content')!;
    expect(content.style.fontFamily).toBe('"Tormelbrook Serif", "Tormelbrook Symbole", Georgia, "Times New Roman", serif');
    expect([content.style.fontWeight, content.style.fontStyle, content.style.color]).toEqual(['700', 'italic', 'rgb(180, 35, 24)']);
    // Without a laid-out stage the sheet is 260 px wide and 338 px high, below the 500 px the size starts from.
    expect(content.style.fontSize).toBe('11.5px');
  });
});
