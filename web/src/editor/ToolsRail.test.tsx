// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, test, vi, type Mock } from 'vitest';
import type { Annotation } from '../engine/model';
import { SOFT_HYPHEN } from '../shared/Breakable';
import type { AnnotationOperations } from './draftEffects';
import { clipboardPreviewText, pointSizeLabel, steppedTextSize, todayText } from './toolPresets';
import { ToolsRail, type ToolsRailProps, type ToolsRailValues } from './ToolsRail';

afterEach(cleanup);

const base: ToolsRailValues = {
  isMobileOpen: false,
  activeTool: 'none',
  draft: null,
  copiedAnnotation: null,
  currentPageNumber: 1,
  pageAnnotationCount: 0,
  textInput: '',
  textSizePct: 0.023,
  textColor: '#13203b',
  textFontFamily: 'sans',
  textBold: false,
  textItalic: false,
  sigMode: 'draw',
  sigPenColor: '#13203b',
  sigRememberLocal: true,
  armedSigUrl: null,
  savedSignatures: [],
  highlightColor: 'yellow',
  highlightStrength: 'normal',
  readingRulerEnabled: false,
  magnifierEnabled: false,
  readingAidsPaused: false,
};

type Spies = { [Name in keyof AnnotationOperations]: Mock } & { onCloseMobile: Mock };

function renderRail(values: Partial<ToolsRailValues> = {}) {
  const spies = new Proxy({} as Record<string, Mock>, {
    get: (cache, name: string) => (cache[name] ??= vi.fn()),
  }) as unknown as Spies;
  const props = { ...base, ...values } as ToolsRailValues;
  const handlers = Object.fromEntries(
    ['onCloseMobile', 'onSelectTool', 'onTextInputChange', 'onTextSizeChange', 'onTextColorChange', 'onTextFontFamilyChange', 'onTextBoldChange', 'onTextItalicChange', 'onQuickInsertText', 'onPlaceTextCenter', 'onSigModeChange', 'onSigPenColorChange', 'onSigRememberChange', 'onArmSignature', 'onPlaceSignatureCenter', 'onDeleteSavedSignature', 'onHighlightColorChange', 'onHighlightStrengthChange', 'onPlaceBoxCenter', 'onNudgeDraft', 'onScaleDraft', 'onCopyDraft', 'onPasteCopied', 'onClearCopied', 'onToggleReadingRuler', 'onToggleMagnifier'].map((name) => [name, spies[name as keyof Spies]]),
  );
  const view = render(<ToolsRail {...props} {...(handlers as unknown as Omit<ToolsRailProps, keyof ToolsRailValues>)} />);
  return { spies, view, rerender: (more: Partial<ToolsRailValues>) => view.rerender(<ToolsRail {...props} {...more} {...(handlers as unknown as Omit<ToolsRailProps, keyof ToolsRailValues>)} />) };
}

const rail = () => screen.getByRole('complementary', { name: 'Werkzeuge' });
const sections = () =>
  Array.from(rail().querySelectorAll('.tool-panel, .clipboard-card, .page-edits-note, .mobile-apply-btn, .reading-aids-box')).map(
    (element) => element.getAttribute('aria-label') ?? element.className,
  );

const text: Annotation = { id: 't', kind: 'text', x: 0, y: 0, width: 0.3, height: 0.1, text: 'Hallo', fontSizePct: 0.023, color: '#13203b' };
const redaction: Annotation = { id: 'r', kind: 'redact', x: 0, y: 0, width: 0.3, height: 0.1 };

describe('which sections show', () => {
  test.each([
    ['no tool', {}, ['Lesehilfen schnell umschalten']],
    ['the text tool', { activeTool: 'text' }, ['Text einfügen', 'btn btn-primary btn-full mobile-apply-btn', 'Lesehilfen schnell umschalten']],
    ['a text draft', { activeTool: 'text', draft: text }, ['Text einfügen', 'Position fein ausrichten', 'Lesehilfen schnell umschalten']],
    ['the signature tool', { activeTool: 'signature' }, ['Unterschreiben', 'btn btn-primary btn-full mobile-apply-btn', 'Lesehilfen schnell umschalten']],
    ['the highlight tool', { activeTool: 'highlight' }, ['Markieren einstellen', 'btn btn-primary btn-full mobile-apply-btn', 'Lesehilfen schnell umschalten']],
    ['a highlight draft', { activeTool: 'highlight', draft: { ...redaction, kind: 'highlight', color: 'yellow', strength: 'normal' } }, ['Position fein ausrichten', 'Lesehilfen schnell umschalten']],
    ['the redaction tool with edits on the page', { activeTool: 'redact', pageAnnotationCount: 2 }, ['Sicher schwärzen', 'page-edits-note', 'btn btn-primary btn-full mobile-apply-btn', 'Lesehilfen schnell umschalten']],
    ['a copied element and a draft', { activeTool: 'redact', draft: redaction, copiedAnnotation: redaction, pageAnnotationCount: 2 }, ['Position fein ausrichten', 'Kopiertes Element zum Einfügen', 'Lesehilfen schnell umschalten']],
  ] as const)('%s', (_name, values, expected) => {
    renderRail(values as Partial<ToolsRailValues>);
    expect(sections()).toEqual(expected);
  });

  test('the type-ahead field shows only without a draft', () => {
    const { rerender } = renderRail({ activeTool: 'text', textInput: 'vorab' });
    expect(screen.getByLabelText<HTMLTextAreaElement>('Oder hier vortippen (ohne Maus):').value).toBe('vorab');
    rerender({ activeTool: 'text', draft: text });
    expect(screen.queryByLabelText('Oder hier vortippen (ohne Maus):')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Textfeld mittig einfügen' })).toBeNull();
  });
});

describe('tool buttons', () => {
  test('four labelled buttons, the active one pressed; pressing calls the tool', () => {
    const { spies } = renderRail({ activeTool: 'highlight' });
    const buttons = within(rail().querySelector('.tools-stack')!).getAllByRole('button');
    expect(buttons.map((button) => [button.textContent!.replaceAll(SOFT_HYPHEN, ''), button.getAttribute('aria-pressed'), button.className])).toEqual([
      ['Text einfügen', 'false', 'tool-btn tool-btn-coral'],
      ['Unterschreiben', 'false', 'tool-btn tool-btn-sun'],
      ['Markieren', 'true', 'tool-btn tool-btn-mint is-active'],
      ['Schwärzen', 'false', 'tool-btn tool-btn-sky'],
    ]);
    fireEvent.click(buttons[2]);
    fireEvent.click(buttons[3]);
    expect(spies.onSelectTool.mock.calls).toEqual([['highlight'], ['redact']]);
    expect(rail().querySelectorAll('svg:not([aria-hidden="true"])')).toHaveLength(0);
  });

  test.each([
    ['Text einfügen schließen', 'text'],
    ['Markieren schließen', 'highlight'],
    ['Schwärzen schließen', 'redact'],
    ['Unterschreiben schließen', 'signature'],
  ] as const)('"%s" ends the tool', (name, activeTool) => {
    const { spies } = renderRail({ activeTool });
    fireEvent.click(screen.getByRole('button', { name }));
    expect(spies.onSelectTool.mock.calls).toEqual([['none']]);
  });
});

describe('the text panel', () => {
  test.each([
    [0.024, 'Normal'],
    [0.025, null],
    [0.017, 'Klein'],
  ])('a size of %s marks %s', (textSizePct, marked) => {
    renderRail({ activeTool: 'text', textSizePct });
    const active = rail().querySelectorAll('.panel-subrow .segmented-group .segmented-btn.is-active');
    const sizes = Array.from(active).map((button) => button.textContent).filter((label) => ['Klein', 'Normal', 'Groß'].includes(label!));
    expect(sizes).toEqual(marked ? [marked] : []);
  });

  test('the fine stepper shows points on A4 and stops at 9 pt and 51 pt', () => {
    const { spies, rerender } = renderRail({ activeTool: 'text', textSizePct: 0.013 });
    const stepper = screen.getByRole('group', { name: 'Schriftgröße fein anpassen' });
    expect(stepper.textContent).toBe('11 pt');
    fireEvent.click(within(stepper).getByRole('button', { name: 'Schrift kleiner' }));
    expect(spies.onTextSizeChange.mock.calls).toEqual([[0.011]]);
    rerender({ activeTool: 'text', textSizePct: 0.011 });
    expect(within(stepper).getByRole<HTMLButtonElement>('button', { name: 'Schrift kleiner' }).disabled).toBe(true);
    rerender({ activeTool: 'text', textSizePct: 0.059 });
    fireEvent.click(within(stepper).getByRole('button', { name: 'Schrift größer' }));
    expect(spies.onTextSizeChange.mock.calls[1]).toEqual([0.06]);
    rerender({ activeTool: 'text', textSizePct: 0.06 });
    expect(within(stepper).getByRole<HTMLButtonElement>('button', { name: 'Schrift größer' }).disabled).toBe(true);
    expect(stepper.textContent).toBe('51 pt');
  });

  test('fonts show in their own face and the pressed ones follow the values', () => {
    const { spies } = renderRail({ activeTool: 'text', textFontFamily: 'serif', textBold: true, textColor: '#b42318' });
    const fonts = screen.getByRole('group', { name: 'Schriftart wählen' });
    expect(within(fonts).getAllByRole('button').map((button) => [button.textContent, button.title, button.getAttribute('aria-pressed'), button.style.fontFamily])).toEqual([
      ['Modern', 'Modern / Serifenlos (Helvetica)', 'false', '"Tormelbrook Sans", "Tormelbrook Symbole", "Segoe UI", Arial, sans-serif'],
      ['Klassisch', 'Klassisch / Briefschrift (Times)', 'true', '"Tormelbrook Serif", "Tormelbrook Symbole", Georgia, "Times New Roman", serif'],
      ['Schreibm.', 'Schreibmaschine (Courier)', 'false', '"Tormelbrook Mono", "Tormelbrook Symbole", Consolas, "Courier New", monospace'],
    ]);
    const style = screen.getByRole('group', { name: 'Schriftstil wählen' });
    fireEvent.click(within(style).getByRole('button', { name: 'Fett' }));
    fireEvent.click(within(style).getByRole('button', { name: 'Kursiv' }));
    expect([spies.onTextBoldChange.mock.calls, spies.onTextItalicChange.mock.calls]).toEqual([[[false]], [[true]]]);
    expect(screen.getByRole('button', { name: 'Rot' }).className).toBe('color-dot is-active');
    fireEvent.click(screen.getByRole('button', { name: 'Blau' }));
    expect(spies.onTextColorChange.mock.calls).toEqual([['#1e4a8c']]);
  });

  test('the chips insert today, a tick and a cross', () => {
    vi.useFakeTimers({ now: new Date(2025, 2, 5, 9, 30) });
    const { spies } = renderRail({ activeTool: 'text' });
    const chips = screen.getByRole('group', { name: 'Schnell einfügen' });
    for (const button of within(chips).getAllByRole('button')) fireEvent.click(button);
    expect(spies.onQuickInsertText.mock.calls).toEqual([['05.03.2025'], ['✓'], ['✕']]);
    vi.useRealTimers();
  });
});

describe('fine-tuning, the clipboard and the page note', () => {
  test('the nudge pad moves by 0.02, the scale buttons by 0.88 and 1.14', () => {
    const { spies } = renderRail({ activeTool: 'redact', draft: redaction });
    for (const name of ['Nach oben schieben', 'Nach links schieben', 'Nach rechts schieben', 'Nach unten schieben']) {
      fireEvent.click(screen.getByRole('button', { name }));
    }
    fireEvent.click(screen.getByRole('button', { name: 'Kleiner' }));
    fireEvent.click(screen.getByRole('button', { name: 'Größer' }));
    fireEvent.click(screen.getByRole('button', { name: 'Element kopieren (Strg+C)' }));
    expect(spies.onNudgeDraft.mock.calls).toEqual([[0, -0.02], [-0.02, 0], [0.02, 0], [0, 0.02]]);
    expect(spies.onScaleDraft.mock.calls).toEqual([[0.88], [1.14]]);
    expect(spies.onCopyDraft).toHaveBeenCalledTimes(1);
  });

  test('the paste button names the current page as it changes', () => {
    const { spies, rerender } = renderRail({ copiedAnnotation: redaction, currentPageNumber: 2 });
    fireEvent.click(screen.getByRole('button', { name: 'Auf Seite 2 einfügen' }));
    rerender({ copiedAnnotation: redaction, currentPageNumber: 7 });
    expect(screen.getByRole('button', { name: 'Auf Seite 7 einfügen' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Zwischenablage leeren' }));
    expect([spies.onPasteCopied.mock.calls.length, spies.onClearCopied.mock.calls.length]).toEqual([1, 1]);
    expect(rail().querySelector('.clipboard-card-hint')?.textContent).toBe('Auch per Strg+V – auf anderen Seiten an exakt gleicher Stelle.');
  });

  test('a copied signature shows as a picture', () => {
    renderRail({ copiedAnnotation: { id: 's', kind: 'signature', x: 0, y: 0, width: 0.3, height: 0.1, dataUrl: 'data:image/png;base64,U0lH' } });
    expect(screen.getByRole('img', { name: 'Kopierte Unterschrift' }).getAttribute('src')).toBe('data:image/png;base64,U0lH');
  });

  test.each([
    [1, '1 Bearbeitung'],
    [3, '3 Bearbeitungen'],
  ])('the page note counts %i edit(s) on the current page', (count, counted) => {
    renderRail({ pageAnnotationCount: count });
    expect(rail().querySelector('.page-edits-note')?.textContent).toBe(
      `${counted} auf dieser Seite. Zum Verschieben oder Kopieren einfach direkt auf der Seite anklicken.`,
    );
  });
});

describe('reading-aid switches', () => {
  test.each([
    ['both off, a tool active: no badge', { readingAidsPaused: true }, false],
    ['the ruler on, nothing active: no badge', { readingRulerEnabled: true }, false],
    ['the magnifier on, a tool active: "pausiert"', { magnifierEnabled: true, readingAidsPaused: true }, true],
  ])('%s', (_name, values, badge) => {
    renderRail(values);
    expect(screen.queryByText('pausiert') !== null).toBe(badge);
  });

  test('each switch shows its state and calls its toggle', () => {
    const { spies } = renderRail({ readingRulerEnabled: true });
    const box = screen.getByRole('region', { name: 'Lesehilfen schnell umschalten' });
    const [ruler, magnifier] = within(box).getAllByRole('button');
    expect([ruler.textContent, ruler.getAttribute('aria-pressed'), ruler.className]).toEqual(['LeselinealAn', 'true', 'reading-aid-toggle is-active']);
    expect([magnifier.textContent, magnifier.getAttribute('aria-pressed')]).toEqual(['Lese-LupeAus', 'false']);
    fireEvent.click(ruler);
    fireEvent.click(magnifier);
    expect([spies.onToggleReadingRuler.mock.calls.length, spies.onToggleMagnifier.mock.calls.length]).toEqual([1, 1]);
  });
});

describe('preset rules', () => {
  test.each([
    [0.017, '14 pt'],
    [0.023, '19 pt'],
    [0.032, '27 pt'],
    [0.011, '9 pt'],
    [0.06, '51 pt'],
  ])('%s shows as %s', (size, label) => {
    expect(pointSizeLabel(size)).toBe(label);
  });

  test('the stepper rounds before bounding', () => {
    expect([steppedTextSize(0.013, -1), steppedTextSize(0.012, -1), steppedTextSize(0.059, 1), steppedTextSize(0.023, 1)]).toEqual([0.011, 0.011, 0.06, 0.025]);
  });

  test('today as two-digit day and month', () => {
    expect(todayText(new Date(2025, 11, 24))).toBe('24.12.2025');
  });

  test.each([
    ['a'.repeat(40), `Text: „${'a'.repeat(35)}…“`],
    ['b'.repeat(36), `Text: „${'b'.repeat(36)}“`],
    ['  zwei\nZeilen  ', 'Text: „zwei Zeilen“'],
    ['   ', 'Text: „Leer“'],
  ])('the clipboard names text %j as %s', (content, expected) => {
    expect(clipboardPreviewText({ kind: 'text', text: content })).toBe(expected);
  });

  test('and the other kinds by their word', () => {
    expect([clipboardPreviewText({ kind: 'highlight' }), clipboardPreviewText({ kind: 'redact' })]).toEqual(['Markierung', 'Schwärzung']);
  });
});
