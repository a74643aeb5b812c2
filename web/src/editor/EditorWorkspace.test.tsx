// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { operationSpies } from '../../../tests/support/operationSpies';
import { pageList } from '../../../tests/support/testPdfs';
import type { Page, Source } from '../engine/model';
import { PageThumbnail } from '../pageViews/PageThumbnail';
import { CALM_AFTER_MS } from '../pageViews/scrollCalm';
import { DEFAULT_SETTINGS, type Settings } from '../preferences/settings';
import { SOFT_HYPHEN } from '../shared/Breakable';
import { drawPageEarly } from '../engine/earlyDrawing';
import { EditorWorkspace, type EditorWorkspaceProps } from './EditorWorkspace';

const rendering = vi.hoisted(() => ({
  failing: new Set<number>(),
  /** Pages whose drawings run out of time, so many times more. */
  slow: new Map<number, number>(),
  renderPageToCanvas: vi.fn(),
  renderTextLayer: vi.fn(),
  getPageText: vi.fn(),
  /** Resolves every page's shape (1.3, as the fake drawings) until a test holds it. */
  pageAspect: vi.fn(),
}));

vi.mock('../engine/rendering', () => ({
  isDrawingTooSlow: (error: unknown) => error instanceof Error && error.message === 'zu langsam',
  renderPageToCanvas: rendering.renderPageToCanvas,
  renderTextLayer: rendering.renderTextLayer,
  getPageText: rendering.getPageText,
  pageAspect: rendering.pageAspect,
}));

/** What the fake observers share: the elements they watch. */
class FakeObserver {
  readonly targets = new Set<Element>();
  observe(target: Element) {
    this.targets.add(target);
  }
  unobserve(target: Element) {
    this.targets.delete(target);
  }
  disconnect() {
    this.targets.clear();
  }
}

/** A fake intersection observer whose reports the tests send. */
class FakeIntersectionObserver extends FakeObserver {
  static all: FakeIntersectionObserver[] = [];
  readonly root: Element | null;
  readonly rootMargin: string;
  constructor(
    private readonly callback: IntersectionObserverCallback,
    options: IntersectionObserverInit = {},
  ) {
    super();
    this.root = (options.root as Element | null) ?? null;
    this.rootMargin = options.rootMargin ?? '0px';
    FakeIntersectionObserver.all.push(this);
  }
  report(target: Element, isIntersecting: boolean) {
    if (!this.targets.has(target)) return;
    act(() => this.callback([{ target, isIntersecting } as IntersectionObserverEntry], this as unknown as IntersectionObserver));
  }
}

/** A fake resize observer: `reportAll` tells every observer the sizes its elements have now. */
class FakeResizeObserver extends FakeObserver {
  static all: FakeResizeObserver[] = [];
  constructor(private readonly callback: ResizeObserverCallback) {
    super();
    FakeResizeObserver.all.push(this);
  }
  static reportAll() {
    for (const observer of [...FakeResizeObserver.all]) {
      const entries = [...observer.targets].map((target) => ({ target }) as ResizeObserverEntry);
      if (entries.length > 0) act(() => observer.callback(entries, observer as unknown as ResizeObserver));
    }
  }
}

/** Reports one element entering or leaving every zone with the given margin. */
function reportZone(margin: string, target: Element, isIntersecting: boolean) {
  for (const observer of FakeIntersectionObserver.all) {
    if (observer.rootMargin === margin) observer.report(target, isIntersecting);
  }
}

const source: Source = { id: 'src-1', name: 'Vertrag.pdf', bytes: new Uint8Array(), pageCount: 8 };
const makePages = (count: number): Page[] => pageList(source, count);

function renderWorkspace(changes: Partial<EditorWorkspaceProps> = {}) {
  const { operations, calls } = operationSpies();
  const props: EditorWorkspaceProps = {
    pages: makePages(3),
    sources: new Map([[source.id, source]]),
    selectedIndex: 0,
    scrollRequestToken: 0,
    settings: DEFAULT_SETTINGS,
    savedSignatures: [],
    busy: false,
    operations,
    ...changes,
  };
  const view = render(<EditorWorkspace {...props} />);
  return {
    operations,
    calls,
    rerender: (more: Partial<EditorWorkspaceProps>) => view.rerender(<EditorWorkspace {...props} {...more} />),
  };
}

/** The calls the user's acts made; lending the open draft to the exports on mount is wiring. */
const userActs = (calls: string[]) => calls.filter((name) => name !== 'pages.holdOpenDraft');

/** Widths at which the page sheets (not the thumbnails) were drawn, by page index. */
function sheetRenders(): Array<[number, number]> {
  return rendering.renderPageToCanvas.mock.calls
    .filter((call) => !call[5]?.isThumbnail)
    .map((call) => [call[1] as number, call[3] as number]);
}

const sheet = (index: number) => document.querySelector<HTMLElement>(`section[data-page-index="${index}"]`)!;
const scroller = () => document.querySelector<HTMLElement>('.document-scroll')!;
const button = (name: string | RegExp) => screen.getByRole('button', { name });
const zoomSelect = () => screen.getByRole<HTMLSelectElement>('combobox', { name: 'Dokumentgröße wählen' });
/**
 * Lets the sheets take their turns at drawing, a frame apart, on the tests' clock, and then what
 * follows the first page (the other sheets, the thumbnails, the tools) come: each in an act of
 * its own, so that the updates of one are rendered before the next.
 */
const settle = async () => {
  await act(() => vi.advanceTimersByTimeAsync(100));
  await act(() => vi.advanceTimersByTimeAsync(100));
};
/** The user, whose pauses between acts pass on the tests' clock. */
const setupUser = () => userEvent.setup({ advanceTimers: (ms) => vi.advanceTimersByTime(ms) });

let stageClientWidth = 1000;

beforeEach(() => {
  // Frames, timers and the clock are the tests' own: a test waits for nothing but its promises.
  vi.useFakeTimers({ now: 50_000 });
  // After each user act the testing library waits a zero timeout, and moves only jest's clock on.
  vi.stubGlobal('jest', { advanceTimersByTime: (ms: number) => vi.advanceTimersByTime(ms) });
  FakeIntersectionObserver.all = [];
  rendering.failing.clear();
  rendering.slow.clear();
  rendering.renderPageToCanvas.mockReset().mockImplementation(
    async (_source: Source, pageIndex: number, _rotation: number, width: number, canvas: HTMLCanvasElement) => {
      if (rendering.failing.has(pageIndex)) throw new Error('kaputt');
      const slow = rendering.slow.get(pageIndex) ?? 0;
      if (slow > 0) {
        rendering.slow.set(pageIndex, slow - 1);
        throw new Error('zu langsam');
      }
      canvas.width = width;
      canvas.height = Math.round(width * 1.3);
      return { width: Math.round(width), height: Math.round(width * 1.3) };
    },
  );
  rendering.renderTextLayer.mockReset().mockResolvedValue(undefined);
  rendering.pageAspect.mockReset().mockResolvedValue(1.3);
  Object.defineProperty(HTMLElement.prototype, 'clientWidth', {
    configurable: true,
    get() {
      return this instanceof HTMLElement && this.classList.contains('document-stage') ? stageClientWidth : 0;
    },
  });
  HTMLElement.prototype.scrollTo = vi.fn() as unknown as HTMLElement['scrollTo'];
  stageClientWidth = 1000;
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('the pages rail', () => {
  test('shows the count, a labelled thumbnail per page and the buttons for the current page', async () => {
    renderWorkspace({ pages: makePages(3).map((page, index) => (index === 1 ? { ...page, rotation: 90 } : page)), selectedIndex: 1 });
    await settle();
    const rail = screen.getByRole('complementary', { name: 'Seitenübersicht' });
    expect(rail.querySelector('.rail-count')!.textContent).toBe('2 / 3');
    expect(rail.querySelector('[aria-live="polite"]')!.textContent).toBe('2 / 3');
    const list = within(rail).getByRole('list', { name: 'Seiten im Dokument' });
    expect(within(list).getAllByRole('button').map((item) => item.getAttribute('aria-label'))).toEqual([
      'Seite 1 (Seite 1 aus Vertrag.pdf). Zum Verschieben ziehen oder Hoch/Runter nutzen.',
      'Seite 2 (Seite 2 aus Vertrag.pdf), um 90 Grad gedreht. Zum Verschieben ziehen oder Hoch/Runter nutzen.',
      'Seite 3 (Seite 3 aus Vertrag.pdf). Zum Verschieben ziehen oder Hoch/Runter nutzen.',
    ]);
    expect(within(list).getAllByRole('button').map((item) => item.getAttribute('aria-current'))).toEqual([null, 'page', null]);
    const controls = within(rail).getByRole('group', { name: 'Aktuelle Seite bearbeiten' });
    expect(within(controls).getAllByRole('button').map((item) => [item.textContent, item.title, (item as HTMLButtonElement).disabled])).toEqual([
      ['Hoch', 'Seite eins nach oben schieben', false],
      ['Runter', 'Seite eins nach unten schieben', false],
      ['Drehen', 'Seite um 90 Grad nach rechts drehen', false],
      ['Löschen', 'Diese Seite entfernen', false],
      ['PDF hinzufügen', '', false],
    ]);
    expect(rail.querySelectorAll('svg:not([aria-hidden="true"])')).toHaveLength(0);
  });

  test.each([
    ['the only page', 1, 0, false, ['Hoch', 'Runter', 'Löschen']],
    ['the first page', 3, 0, false, ['Hoch']],
    ['the last page', 3, 2, false, ['Runter']],
    ['while busy', 3, 1, true, ['Alle Seiten / Aufteilen', 'Hoch', 'Runter', 'Drehen', 'Löschen', 'PDF hinzufügen', 'Speichern', 'Senden']],
  ])('disabled for %s', async (_, count, selectedIndex, busy, disabled) => {
    renderWorkspace({ pages: makePages(count), selectedIndex, busy });
    await settle();
    // "Kleiner" is disabled by the zoom ("fit") alone, so it is left out here.
    const names = screen
      .getAllByRole('button')
      .filter((item) => (item as HTMLButtonElement).disabled && item.textContent !== 'Kleiner')
      .map((item) => item.textContent!.replaceAll(SOFT_HYPHEN, ''));
    expect(names).toEqual(disabled);
    if (count === 1) expect(button('Löschen').title).toBe('Die letzte verbleibende Seite kann nicht entfernt werden');
    // The zoom controls stay usable while busy.
    expect(zoomSelect().disabled).toBe(false);
  });

  test('the page buttons work from the keyboard as the alternative to dragging', async () => {
    const user = setupUser();
    const { operations } = renderWorkspace({ selectedIndex: 1 });
    await settle();
    button('Hoch').focus();
    await user.keyboard('{Enter}');
    button('Runter').focus();
    await user.keyboard(' ');
    await user.click(button('Drehen'));
    await user.click(button('Löschen'));
    await user.click(button('PDF hinzufügen'));
    await user.click(button('Alle Seiten / Aufteilen'));
    // The buttons act on the current page, the second one.
    expect(operations.pages.reorderPage.mock.calls).toEqual([
      [1, 0],
      [1, 2],
    ]);
    expect(operations.pages.rotatePage.mock.calls).toEqual([[1]]);
    expect(operations.pages.removePage.mock.calls).toEqual([[1]]);
    expect(operations.files.appendPdfs).toHaveBeenCalledTimes(1);
    expect(operations.views.openOrganizer.mock.calls).toEqual([['organize']]);
  });

  test('choosing a thumbnail makes its page current with a scroll and closes the pages sheet', async () => {
    const user = setupUser();
    const { operations } = renderWorkspace();
    await settle();
    await user.click(button(/^Seiten \(1\/3\)/));
    expect(document.querySelector('.rail-pages')!.classList.contains('is-mobile-open')).toBe(true);
    await user.click(button(/^Seite 3 \(/));
    expect(operations.pages.selectPage).toHaveBeenCalledWith(2, true);
    expect(document.querySelector('.rail-pages')!.classList.contains('is-mobile-open')).toBe(false);
  });
});

describe('dragging thumbnails', () => {
  const wrap = (index: number) => screen.getAllByRole('listitem')[index].querySelector('.thumb-wrap')!;
  const transfer = (types: string[]) => ({ types, setData: vi.fn(), effectAllowed: '', dropEffect: '' });

  test('a drop moves the dragged page to the target and the bar marks the target meanwhile', async () => {
    const { operations } = renderWorkspace();
    await settle();
    const dataTransfer = transfer(['text/plain']);
    fireEvent.dragStart(wrap(1), { dataTransfer });
    expect(dataTransfer.setData).toHaveBeenCalledWith('text/plain', '1');
    expect(dataTransfer.effectAllowed).toBe('move');
    expect(fireEvent.dragOver(wrap(1), { dataTransfer })).toBe(false);
    // Over itself the dragged thumbnail shows no bar.
    expect(document.querySelectorAll('.is-drop-target')).toHaveLength(0);
    fireEvent.dragOver(wrap(0), { dataTransfer });
    expect(dataTransfer.dropEffect).toBe('move');
    expect(wrap(0).classList.contains('is-drop-target')).toBe(true);
    const bubbled = vi.fn();
    document.body.addEventListener('drop', bubbled);
    fireEvent.drop(wrap(0), { dataTransfer });
    document.body.removeEventListener('drop', bubbled);
    expect(operations.pages.reorderPage).toHaveBeenCalledWith(1, 0);
    expect(bubbled).not.toHaveBeenCalled();
    expect(document.querySelectorAll('.is-drop-target')).toHaveLength(0);
  });

  test.each([
    ['a drop on the dragged thumbnail itself', () => fireEvent.dragStart(wrap(2), { dataTransfer: transfer(['text/plain']) }), 2],
    ['a text dropped without a drag from the rail', () => undefined, 0],
  ])('%s changes nothing', async (_, start, target) => {
    const { operations } = renderWorkspace();
    await settle();
    start();
    fireEvent.drop(wrap(target), { dataTransfer: transfer(['text/plain']) });
    expect(operations.pages.reorderPage).not.toHaveBeenCalled();
  });

  test('files from outside pass through to the application', async () => {
    const { operations } = renderWorkspace();
    await settle();
    fireEvent.dragStart(wrap(1), { dataTransfer: transfer(['text/plain']) });
    const files = transfer(['Files']);
    expect(fireEvent.dragOver(wrap(0), { dataTransfer: files })).toBe(true);
    const bubbled = vi.fn();
    document.body.addEventListener('drop', bubbled);
    expect(fireEvent.drop(wrap(0), { dataTransfer: files })).toBe(true);
    document.body.removeEventListener('drop', bubbled);
    expect(bubbled).toHaveBeenCalledTimes(1);
    expect(operations.pages.reorderPage).not.toHaveBeenCalled();
  });

  test('a drag that ends without a drop clears the marker', async () => {
    renderWorkspace();
    await settle();
    fireEvent.dragStart(wrap(2), { dataTransfer: transfer(['text/plain']) });
    fireEvent.dragOver(wrap(0), { dataTransfer: transfer(['text/plain']) });
    fireEvent.dragOver(document.querySelector('.rail-title')!, { dataTransfer: transfer(['text/plain']) });
    // The marker stays on the last thumbnail passed over until the drag ends.
    expect(wrap(0).classList.contains('is-drop-target')).toBe(true);
    fireEvent.dragEnd(wrap(2), { dataTransfer: transfer(['text/plain']) });
    expect(document.querySelectorAll('.is-drop-target')).toHaveLength(0);
  });
});

describe('a thumbnail outside the rail', () => {
  test('that is not draggable promises no dragging and handles no drag', () => {
    const onDropOnPage = vi.fn();
    const page = makePages(1)[0];
    render(
      <PageThumbnail page={page} source={source} displayNumber={4} selected={false} index={3} width={154} draggable={false} onSelect={vi.fn()} onDropOnPage={onDropOnPage} />,
    );
    const item = button('Seite 4 (Seite 1 aus Vertrag.pdf).');
    expect(item.closest('.thumb-wrap')!.getAttribute('draggable')).toBe('false');
    expect(item.querySelector('.thumb-grip')).toBeNull();
    fireEvent.drop(item.closest('.thumb-wrap')!, { dataTransfer: { types: ['text/plain'] } });
    expect(onDropOnPage).not.toHaveBeenCalled();
  });

  test('takes the page’s shape before its picture: the drawing waits for the size, and the box keeps it', async () => {
    const page = makePages(1)[0];
    let giveShape = (_aspect: number) => {};
    rendering.pageAspect.mockReturnValue(new Promise<number>((resolve) => (giveShape = resolve)));
    render(<PageThumbnail page={page} source={source} displayNumber={1} selected={false} index={0} width={120} onSelect={vi.fn()} />);
    const canvas = document.querySelector<HTMLCanvasElement>('.thumb-canvas')!;
    // Before its size is read, a page is taken for A4.
    expect([canvas.style.width, canvas.style.height]).toEqual(['120px', '170px']);
    await settle();
    expect(rendering.renderPageToCanvas).not.toHaveBeenCalled();
    // A landscape page.
    await act(async () => giveShape(0.7));
    expect([canvas.style.width, canvas.style.height]).toEqual(['120px', '84px']);
    await settle();
    expect(rendering.renderPageToCanvas).toHaveBeenCalledTimes(1);
    expect(canvas.classList.contains('is-ready')).toBe(true);
    expect([canvas.style.width, canvas.style.height]).toEqual(['120px', '84px']);
  });

  test('of a page just turned takes the turned shape at once, not after its size is read again', async () => {
    const page = makePages(1)[0];
    rendering.pageAspect.mockResolvedValueOnce(0.7);
    const view = render(<PageThumbnail page={page} source={source} displayNumber={1} selected={false} index={0} width={120} onSelect={vi.fn()} />);
    await settle();
    const canvas = document.querySelector<HTMLCanvasElement>('.thumb-canvas')!;
    expect(canvas.style.height).toBe('84px');
    // The list below must not move a moment after the turn, under a click aimed at it.
    let giveShape = (_aspect: number) => {};
    rendering.pageAspect.mockReturnValueOnce(new Promise<number>((resolve) => (giveShape = resolve)));
    view.rerender(<PageThumbnail page={{ ...page, rotation: 90 }} source={source} displayNumber={1} selected={false} index={0} width={120} onSelect={vi.fn()} />);
    expect(canvas.style.height).toBe('171px');
    await act(async () => giveShape(1 / 0.7));
    expect(canvas.style.height).toBe('171px');
    view.rerender(<PageThumbnail page={{ ...page, rotation: 180 }} source={source} displayNumber={1} selected={false} index={0} width={120} onSelect={vi.fn()} />);
    expect(canvas.style.height).toBe('84px');
  });

  test('whose size cannot be read is drawn all the same', async () => {
    rendering.pageAspect.mockRejectedValue(new Error('kaputt'));
    render(<PageThumbnail page={makePages(1)[0]} source={source} displayNumber={1} selected={false} index={0} onSelect={vi.fn()} />);
    await settle();
    expect(rendering.renderPageToCanvas).toHaveBeenCalledTimes(1);
    expect(document.querySelector('.thumb-canvas')!.classList.contains('is-ready')).toBe(true);
  });

  test('can name its own way of moving pages', () => {
    const page = makePages(1)[0];
    render(<PageThumbnail page={page} source={source} displayNumber={1} selected={false} index={0} moveHint="Zum Verschieben ziehen." onSelect={vi.fn()} />);
    expect(button('Seite 1 (Seite 1 aus Vertrag.pdf). Zum Verschieben ziehen.')).toBeTruthy();
  });
});

describe('zoom', () => {
  test('the pill steps through the list and the sheets are drawn at the new width', async () => {
    const user = setupUser();
    renderWorkspace();
    await settle();
    expect(zoomSelect().value).toBe('fit');
    expect(Array.from(zoomSelect().options).map((option) => [option.value, option.text])).toEqual([
      ['fit', 'Passend'],
      ['0.75', '75 %'],
      ['1', '100 %'],
      ['1.25', '125 %'],
      ['1.5', '150 %'],
      ['2', '200 %'],
      ['2.5', '250 %'],
      ['3', '300 %'],
    ]);
    const smaller = button('Kleiner: Dokument verkleinern (Strg + Minus)');
    const bigger = button('Größer: Dokument vergrößern (Strg + Plus)');
    expect([smaller.title, bigger.title]).toEqual(['Dokument verkleinern (Strg + -)', 'Dokument vergrößern (Strg + +)']);
    // The stage is 1000 px wide: "fit" draws at 740, so a step up goes to 125 % (775) and a step down to 100 % (620).
    expect(sheetRenders()).toEqual([
      [0, 740],
      [1, 740],
      [2, 740],
    ]);
    await user.click(bigger);
    expect(zoomSelect().value).toBe('1.25');
    await settle();
    expect(sheetRenders().slice(3)).toEqual([
      [0, 775],
      [1, 775],
      [2, 775],
    ]);
    await user.selectOptions(zoomSelect(), 'fit');
    await user.click(smaller);
    expect(zoomSelect().value).toBe('1');
    await user.click(smaller);
    expect(zoomSelect().value).toBe('0.75');
    // Below 75 % lies "fit" only where it is narrower; here it is wider.
    expect(smaller).toHaveProperty('disabled', true);
    await user.selectOptions(zoomSelect(), '3');
    expect(bigger).toHaveProperty('disabled', true);
    await user.click(smaller);
    expect(zoomSelect().value).toBe('2.5');
  });

  test('on a phone-wide stage the fitted page is narrower than 75 %: "Kleiner" rests at "fit" and leads back to it', async () => {
    const user = setupUser();
    stageClientWidth = 390;
    renderWorkspace();
    await settle();
    const smaller = button('Kleiner: Dokument verkleinern (Strg + Minus)');
    expect(smaller).toHaveProperty('disabled', true);
    await user.click(button('Größer: Dokument vergrößern (Strg + Plus)'));
    expect(zoomSelect().value).toBe('0.75');
    await user.click(smaller);
    expect(zoomSelect().value).toBe('fit');
    expect(sheetRenders().map(([, width]) => width)).toContain(342);
  });

  test('Ctrl with +, =, - and 0 zooms and keeps the browser from zooming; Meta alone does not', async () => {
    renderWorkspace();
    await settle();
    const press = (key: string, init: KeyboardEventInit = { ctrlKey: true }) => fireEvent.keyDown(window, { key, ...init });
    const steps: Array<[string, KeyboardEventInit | undefined, boolean, string]> = [
      ['+', undefined, false, '1.25'],
      ['=', undefined, false, '1.5'],
      ['+', { metaKey: true }, true, '1.5'],
      ['+', {}, true, '1.5'],
      ['-', undefined, false, '1.25'],
      ['0', undefined, false, 'fit'],
      ['-', undefined, false, '1'],
      ['0', undefined, false, 'fit'],
      ['=', undefined, false, '1.25'],
    ];
    for (const [key, init, defaultKept, zoom] of steps) {
      expect(press(key, init)).toBe(defaultKept);
      expect(zoomSelect().value).toBe(zoom);
    }
  });

  test('Ctrl+wheel steps at most once per 160 ms and never zooms the browser page', async () => {
    vi.useFakeTimers({ now: 100_000 });
    renderWorkspace();
    await settle();
    const wheel = (deltaY: number, ctrlKey = true) => {
      const event = new WheelEvent('wheel', { deltaY, ctrlKey, bubbles: true, cancelable: true });
      act(() => void scroller().dispatchEvent(event));
      return event.defaultPrevented;
    };
    expect(wheel(-100)).toBe(true);
    expect(zoomSelect().value).toBe('1.25');
    for (let burst = 0; burst < 5; burst += 1) {
      act(() => vi.advanceTimersByTime(30));
      expect(wheel(-100)).toBe(true);
    }
    expect(zoomSelect().value).toBe('1.25');
    act(() => vi.advanceTimersByTime(10));
    wheel(-100);
    expect(zoomSelect().value).toBe('1.5');
    act(() => vi.advanceTimersByTime(160));
    wheel(100);
    expect(zoomSelect().value).toBe('1.25');
    // Without Ctrl the wheel scrolls as usual.
    act(() => vi.advanceTimersByTime(500));
    expect(wheel(100, false)).toBe(false);
    expect(zoomSelect().value).toBe('1.25');
  });

  test('a changed default zoom in the settings applies at once; zooming in the editor leaves the settings alone', async () => {
    const user = setupUser();
    const { calls, rerender } = renderWorkspace();
    await settle();
    await user.click(button('Größer: Dokument vergrößern (Strg + Plus)'));
    rerender({ settings: { ...DEFAULT_SETTINGS, themeMode: 'kontrast' } });
    expect(zoomSelect().value).toBe('1.25');
    rerender({ settings: { ...DEFAULT_SETTINGS, defaultZoom: 2 } });
    expect(zoomSelect().value).toBe('2');
    expect(userActs(calls)).toEqual([]);
  });

  test('the fitted width follows the stage and focus reading widens it', async () => {
    const user = setupUser();
    stageClientWidth = 2000;
    renderWorkspace({ pages: makePages(1) });
    await settle();
    await user.click(button(/Groß lesen/));
    await settle();
    expect(sheetRenders()).toEqual([
      [0, 740],
      [0, 1120],
    ]);
    // The steps start from the wider fit: up to 200 % (1240), down to 150 % (930).
    await user.click(button('Größer: Dokument vergrößern (Strg + Plus)'));
    expect(zoomSelect().value).toBe('2');
    await user.selectOptions(zoomSelect(), 'fit');
    await user.click(button('Kleiner: Dokument verkleinern (Strg + Minus)'));
    expect(zoomSelect().value).toBe('1.5');
  });
});

describe('scroll requests and the current page', () => {
  /** The box of each placed sheet's section, as laid out by `placeSheets`. */
  let sheetBoxes: ((section: HTMLElement) => DOMRect) | null = null;
  const boxOf = Element.prototype.getBoundingClientRect;
  beforeEach(() => {
    FakeResizeObserver.all = [];
    vi.stubGlobal('ResizeObserver', FakeResizeObserver);
    sheetBoxes = null;
    Element.prototype.getBoundingClientRect = function (this: Element) {
      return sheetBoxes && this instanceof HTMLElement && this.matches('section[data-page-index]') ? sheetBoxes(this) : boxOf.call(this);
    };
  });
  afterEach(() => {
    Element.prototype.getBoundingClientRect = boxOf;
  });

  /**
   * Lays the sheets out `height` px apart in an 800 px scroller, as the browser would, and lets
   * the workspace measure them: the current page follows from the heights it measured.
   */
  async function placeSheets(count: number, height = 1000, selectPage?: { mockClear(): void }) {
    Object.defineProperty(scroller(), 'clientHeight', { configurable: true, value: 800 });
    Object.defineProperty(scroller(), 'scrollHeight', { configurable: true, value: count * height });
    scroller().getBoundingClientRect = () => ({ top: 0, bottom: 800, height: 800, left: 0, right: 1000, width: 1000, x: 0, y: 0, toJSON: () => ({}) });
    // Sheets of `height` px with no gap between them, from the moment they are placed.
    sheetBoxes = (section) => {
      const top = Number(section.dataset.pageIndex) * height - scroller().scrollTop;
      return { top, bottom: top + height, height: height - 28, left: 0, right: 740, width: 740, x: 0, y: top, toJSON: () => ({}) };
    };
    // The browser's first layout: the stage is measured, its first sheet drawn, the others placed after it.
    FakeResizeObserver.reportAll();
    await settle();
    for (let round = 0; round < 3; round += 1) FakeResizeObserver.reportAll();
    // Laid out at the top, the first page is the one at the probe; a test that starts elsewhere
    // begins after that.
    selectPage?.mockClear();
  }
  /** The scroll requests served on the document's scroller (the rail's list scrolls on its own). */
  const stageScrolls = () => {
    const spy = vi.mocked(HTMLElement.prototype.scrollTo);
    return spy.mock.calls.filter((_, index) => spy.mock.contexts[index] === scroller());
  };
  /**
   * The user's scrolling, a second after the last, and the calm after it: a jump of a quarter view
   * or more counts as flying past, and the current page follows once a frame has passed without one.
   */
  const scrollTo = (top: number) => {
    act(() => vi.advanceTimersByTime(1000));
    scroller().scrollTop = top;
    fireEvent.scroll(scroller());
    act(() => vi.advanceTimersByTime(CALM_AFTER_MS + 50));
  };

  test('scrolling makes the page at the probe line current, without a scroll request', async () => {
    const { operations } = renderWorkspace({ pages: makePages(4) });
    await settle();
    await placeSheets(4);
    // Probe at 240 px: page 1's middle (500) is nearest until page 2's middle comes closer.
    scrollTo(100);
    expect(operations.pages.selectPage).not.toHaveBeenCalled();
    scrollTo(1100);
    expect(operations.pages.selectPage).toHaveBeenLastCalledWith(1, false);
    scrollTo(2500);
    expect(operations.pages.selectPage).toHaveBeenLastCalledWith(2, false);
  });

  test('while the view flies past, the count follows every page; a screen reader hears it once, where the view comes to rest', async () => {
    const { operations, rerender } = renderWorkspace({ pages: makePages(4) });
    await settle();
    await placeSheets(4);
    scrollTo(0);
    const rail = screen.getByRole('complementary', { name: 'Seitenübersicht' });
    const shown = rail.querySelector('.rail-count')!;
    const spoken = rail.querySelector('[aria-live="polite"]')!;
    const announcements: string[] = [];
    new MutationObserver(() => announcements.push(spoken.textContent!)).observe(spoken, { subtree: true, childList: true, characterData: true });
    // The app makes each page it is told of current at once.
    operations.pages.selectPage.mockImplementation((index: number) => rerender({ selectedIndex: index }));
    for (const [top, page] of [
      [1000, 2],
      [2000, 3],
    ]) {
      act(() => vi.advanceTimersByTime(16));
      scroller().scrollTop = top;
      fireEvent.scroll(scroller());
      await act(async () => undefined);
      expect(shown.textContent).toBe(`${page} / 4`);
      expect(spoken.textContent).toBe('1 / 4');
    }
    // Back a page, then the calm.
    act(() => vi.advanceTimersByTime(16));
    scroller().scrollTop = 1000;
    fireEvent.scroll(scroller());
    await act(async () => vi.advanceTimersByTimeAsync(200));
    expect(operations.pages.selectPage.mock.calls).toEqual([[1, false], [2, false], [1, false]]);
    expect(shown.textContent).toBe('2 / 4');
    expect(announcements).toEqual(['2 / 4']);
    expect(shown.getAttribute('aria-hidden')).toBe('true');
  });

  test('with a single page scrolling never changes the current page', async () => {
    const { operations } = renderWorkspace({ pages: makePages(1) });
    await settle();
    await placeSheets(1);
    scrollTo(5000);
    expect(operations.pages.selectPage).not.toHaveBeenCalled();
  });

  test('each new token scrolls the current page to the top once; scrolling leaves that page current until the user scrolls himself', async () => {
    const { operations, rerender } = renderWorkspace({ pages: makePages(4), selectedIndex: 2 });
    await settle();
    await placeSheets(4, 1000, operations.pages.selectPage);
    expect(stageScrolls()).toEqual([]);
    rerender({ selectedIndex: 2, scrollRequestToken: 7 });
    // The sheet keeps 16 px of scroll margin above it in the real stylesheet; jsdom has none.
    expect(stageScrolls()).toEqual([[{ top: 2000, behavior: 'smooth' }]]);
    rerender({ selectedIndex: 2, scrollRequestToken: 7, pages: [...makePages(4)] });
    expect(stageScrolls()).toHaveLength(1);
    // A slow smooth scroll passes other pages and may take seconds.
    scrollTo(100);
    act(() => vi.advanceTimersByTime(10_000));
    scrollTo(1100);
    expect(operations.pages.selectPage).not.toHaveBeenCalled();
    scrollTo(2000);
    // Arrived, and then moved by pages settling: still the requested page, until the user scrolls.
    scrollTo(1100);
    expect(operations.pages.selectPage).not.toHaveBeenCalled();
    fireEvent.wheel(scroller(), { deltaY: -100 });
    scrollTo(100);
    expect(operations.pages.selectPage).toHaveBeenCalledWith(0, false);
  });

  test('an editor opened at a page with a scroll request (coming back from the organizer) scrolls there and keeps that page current', async () => {
    vi.useFakeTimers({ now: 50_000 });
    const { operations } = renderWorkspace({ pages: makePages(4), selectedIndex: 2, scrollRequestToken: 3 });
    await settle();
    await placeSheets(4);
    expect(stageScrolls()).toEqual([[{ top: 2000, behavior: 'smooth' }]]);
    expect(operations.pages.selectPage).not.toHaveBeenCalled();
  });

  test('a requested page near the end stays current where the scroller stops short of it', async () => {
    const { operations, rerender } = renderWorkspace({ pages: makePages(4), selectedIndex: 2 });
    await settle();
    await placeSheets(4, 1000, operations.pages.selectPage);
    // 4000 px of pages in an 800 px scroller: it stops at 3200, where page 4's middle is nearer the probe.
    rerender({ selectedIndex: 2, scrollRequestToken: 1 });
    scrollTo(3000);
    act(() => vi.advanceTimersByTime(1000));
    scrollTo(3200);
    expect(operations.pages.selectPage).not.toHaveBeenCalled();
  });

  test.each([
    ['a turn of the wheel', () => fireEvent.wheel(scroller(), { deltaY: 100 })],
    ['a touch', () => fireEvent.touchStart(scroller())],
    ['a key', () => fireEvent.keyDown(scroller(), { key: 'PageDown' })],
  ])('%s ends the wait for a requested scroll', async (_, interrupt) => {
    const { operations, rerender } = renderWorkspace({ pages: makePages(4), selectedIndex: 2 });
    await settle();
    await placeSheets(4, 1000, operations.pages.selectPage);
    rerender({ selectedIndex: 2, scrollRequestToken: 1 });
    scrollTo(1100);
    expect(operations.pages.selectPage).not.toHaveBeenCalled();
    interrupt();
    scrollTo(1100);
    expect(operations.pages.selectPage).toHaveBeenLastCalledWith(1, false);
  });

  test('keys that do not scroll leave the wait alone: a modifier, a shortcut, a key an element inside took', async () => {
    const { operations, rerender } = renderWorkspace({ pages: makePages(4), selectedIndex: 2 });
    await settle();
    await placeSheets(4, 1000, operations.pages.selectPage);
    rerender({ selectedIndex: 2, scrollRequestToken: 1 });
    // The keyboard may sit on an element inside the pages (a frame being placed) while the scroll runs.
    const inside = sheet(1);
    fireEvent.keyDown(inside, { key: 'Control', ctrlKey: true });
    fireEvent.keyDown(inside, { key: 'PageDown', ctrlKey: true });
    inside.addEventListener('keydown', (event) => event.preventDefault(), { once: true });
    fireEvent.keyDown(inside, { key: 'ArrowDown' });
    scrollTo(1100);
    expect(operations.pages.selectPage).not.toHaveBeenCalled();
  });

  test.each([
    ['the setting', { ...DEFAULT_SETTINGS, reducedMotion: true }, false],
    ['the system preference', DEFAULT_SETTINGS, true],
  ])('reduced motion from %s makes scroll requests jump', async (_, settings: Settings, systemPrefers) => {
    vi.stubGlobal('matchMedia', (query: string) => ({ matches: systemPrefers && query === '(prefers-reduced-motion: reduce)' }));
    const { rerender } = renderWorkspace({ pages: makePages(4), settings });
    await settle();
    await placeSheets(4);
    rerender({ selectedIndex: 3, scrollRequestToken: 1 });
    expect(stageScrolls().at(-1)).toEqual([{ top: 3000, behavior: 'instant' }]);
  });
});

describe('opening a document', () => {
  /** What follows the first page: the tools column and the thumbnails. */
  const rest = () => ({
    tools: screen.queryByRole('complementary', { name: 'Werkzeuge' }) !== null,
    thumbnails: document.querySelectorAll('.thumbs-list li[data-thumb-index]').length,
  });

  test('the rest of the editor waits for the first page however long it draws, and comes once it shows', async () => {
    let finish!: () => void;
    rendering.renderPageToCanvas.mockImplementationOnce(
      async (_source: Source, _index: number, _rotation: number, width: number, canvas: HTMLCanvasElement) => {
        await new Promise<void>((resolve) => {
          finish = resolve;
        });
        canvas.width = width;
        return { width, height: Math.round(width * 1.3) };
      },
    );
    renderWorkspace({ pages: makePages(3) });
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(rest()).toEqual({ tools: false, thumbnails: 0 });
    finish();
    await settle();
    expect(sheet(0).querySelector('.sheet-placeholder')).toBeNull();
    expect(rest()).toEqual({ tools: true, thumbnails: 3 });
  });

  test.each([
    ['fails', () => rendering.failing.add(0), true],
    ['runs out of time', () => rendering.slow.set(0, 1), false],
  ])('a first page whose drawing %s does not hold up the rest', async (_case, arrange, broken) => {
    arrange();
    // One page: no other sheet's drawing brings the rest instead.
    renderWorkspace({ pages: makePages(1) });
    await settle();
    expect(within(sheet(0)).queryByRole('alert') !== null).toBe(broken);
    expect(rest()).toEqual({ tools: true, thumbnails: 1 });
  });
});

describe('a first page drawn before the editor is built', () => {
  /** The sheet drawings asked for page 1: the canvas each drew into and whether it was called off. */
  const firstPageDrawings = () =>
    rendering.renderPageToCanvas.mock.calls
      .filter((call) => call[1] === 0 && !call[5]?.isThumbnail)
      .map((call) => ({ width: call[3] as number, canvas: call[4] as HTMLCanvasElement, cancelled: Boolean(call[5]?.signal?.aborted) }));
  const sheetCanvas = () => sheet(0).querySelector<HTMLCanvasElement>('canvas.document-canvas')!;
  /** Page 1's early drawing at 740 px, still running when the editor is built; the answer ends it. */
  const sheetBuiltWhileEarlyDrawingRuns = async () => {
    let finish!: () => void;
    rendering.renderPageToCanvas.mockImplementationOnce(async (...args: unknown[]) => {
      (args[4] as HTMLCanvasElement).width = 740;
      await new Promise<void>((resolve) => (finish = resolve));
      return { width: 740, height: 962 };
    });
    void drawPageEarly(source, 0, 0, 740);
    renderWorkspace({ pages: makePages(3) });
    await settle();
    return finish;
  };

  test('is taken over by the sheet of the same page and width: drawn once, and its own canvas is the one shown', async () => {
    await drawPageEarly(source, 0, 0, 740);
    renderWorkspace({ pages: makePages(3) });
    await settle();
    const [early, ...others] = firstPageDrawings();
    expect(others).toEqual([]);
    expect(early).toMatchObject({ width: 740, cancelled: false });
    expect(sheet(0).querySelectorAll('canvas').length).toBe(1);
    expect(sheetCanvas()).toBe(early.canvas);
    expect(within(sheet(0)).getByRole('img').getAttribute('aria-label')).toBe('Vorschau von Seite 1 (Vertrag.pdf)');
    expect(sheetCanvas().width).toBe(740);
    expect(sheet(0).querySelector('.sheet-placeholder')).toBeNull();
    // The rest of the editor follows the first page, as after a drawing of its own.
    expect(screen.queryByRole('complementary', { name: 'Werkzeuge' })).not.toBeNull();
  });

  test('still drawing when its sheet is built: its placeholder goes in the task in which the drawing ends', async () => {
    const finish = await sheetBuiltWhileEarlyDrawingRuns();
    expect(sheet(0).querySelector('.sheet-placeholder')).not.toBeNull();
    // React's own scheduling, as in the browser, where the library ends a drawing in an animation
    // frame: an update left to a later task would show the finished page under its placeholder.
    const scope = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
    const actEnvironment = scope.IS_REACT_ACT_ENVIRONMENT;
    scope.IS_REACT_ACT_ENVIRONMENT = false;
    try {
      finish();
      for (let turn = 0; turn < 20; turn += 1) await Promise.resolve();
      expect(sheet(0).querySelector('.sheet-placeholder')).toBeNull();
    } finally {
      scope.IS_REACT_ACT_ENVIRONMENT = actEnvironment;
    }
    await settle();
  });

  test('still drawing when its sheet is built: shown at once; another width cancels it and is drawn in the same canvas', async () => {
    const user = setupUser();
    const finish = await sheetBuiltWhileEarlyDrawingRuns();
    const [early] = firstPageDrawings();
    expect(sheetCanvas()).toBe(early.canvas);
    expect(sheet(0).querySelector('.sheet-placeholder')).not.toBeNull();
    await user.click(button('Größer: Dokument vergrößern (Strg + Plus)'));
    await settle();
    finish();
    await settle();
    expect(firstPageDrawings()).toEqual([
      { width: 740, canvas: early.canvas, cancelled: true },
      { width: 775, canvas: early.canvas, cancelled: false },
    ]);
    expect(sheetCanvas()).toBe(early.canvas);
    expect(sheetCanvas().width).toBe(775);
    expect(sheet(0).querySelector('.sheet-placeholder')).toBeNull();
  });

  test.each([
    ['another width', () => drawPageEarly(source, 0, 0, 700)],
    ['another rotation', () => drawPageEarly(source, 0, 90, 740)],
    ['another page', () => drawPageEarly(source, 1, 0, 740)],
    ['another file', () => drawPageEarly({ ...source, id: 'src-2' }, 0, 0, 740)],
  ])('of %s is cancelled and released, and the sheet draws its own', async (_case, drawEarly) => {
    let finish!: () => void;
    rendering.renderPageToCanvas.mockImplementationOnce(async (...args: unknown[]) => {
      (args[4] as HTMLCanvasElement).width = 700;
      await new Promise<void>((resolve) => (finish = resolve));
      return { width: 700, height: 910 };
    });
    void drawEarly();
    const early = rendering.renderPageToCanvas.mock.calls[0];
    renderWorkspace({ pages: makePages(3) });
    await settle();
    expect(early[5].signal.aborted).toBe(true);
    expect((early[4] as HTMLCanvasElement).width).toBe(0);
    finish();
    await settle();
    const own = firstPageDrawings().filter((drawing) => drawing.canvas === sheetCanvas());
    expect(own).toEqual([{ width: 740, canvas: sheetCanvas(), cancelled: false }]);
    expect(sheetCanvas()).not.toBe(early[4]);
    expect(sheet(0).querySelector('.sheet-placeholder')).toBeNull();
  });

  test('is cancelled and released when the editor closes before its sheet takes it', async () => {
    rendering.renderPageToCanvas.mockImplementationOnce(() => new Promise(() => undefined));
    void drawPageEarly(source, 0, 0, 740);
    const early = rendering.renderPageToCanvas.mock.calls[0];
    // The stage not measured yet: no sheet is placed.
    vi.stubGlobal('ResizeObserver', FakeResizeObserver);
    renderWorkspace({ pages: makePages(3) });
    expect(early[5].signal.aborted).toBe(false);
    cleanup();
    expect(early[5].signal.aborted).toBe(true);
    expect((early[4] as HTMLCanvasElement).width).toBe(0);
  });
});

describe('page sheets', () => {
  test('carry their caption, label and canvas name, and the current one is marked', async () => {
    renderWorkspace({ pages: makePages(2), selectedIndex: 1 });
    await settle();
    expect(screen.getByRole('main', { name: 'Dokumentvorschau' })).toBeTruthy();
    const second = screen.getByRole('region', { name: 'Seite 2 von 2' });
    expect(second.className).toBe('page-sheet-block is-active');
    expect(second.querySelector('.page-sheet-pill.is-active')!.textContent).toBe('Seite 2 von 2');
    expect(second.querySelector('.page-sheet-source')!.textContent).toBe('Vertrag.pdf');
    expect(within(second).getByRole('img').getAttribute('aria-label')).toBe('Vorschau von Seite 2 (Vertrag.pdf)');
  });

  test('keep their canvas, and its name, with the page when pages move', async () => {
    const pages = makePages(2);
    const { rerender } = renderWorkspace({ pages });
    await settle();
    const canvases = [0, 1].map((index) => within(sheet(index)).getByRole('img'));
    rerender({ pages: [pages[1], pages[0]] });
    await settle();
    expect([0, 1].map((index) => within(sheet(index)).getByRole('img'))).toEqual([canvases[1], canvases[0]]);
    expect(canvases.map((canvas) => canvas.getAttribute('aria-label'))).toEqual([
      'Vorschau von Seite 2 (Vertrag.pdf)',
      'Vorschau von Seite 1 (Vertrag.pdf)',
    ]);
  });

  test('a pointer press on another page makes it current without a scroll request', async () => {
    const { operations } = renderWorkspace({ pages: makePages(2) });
    await settle();
    fireEvent.pointerDown(sheet(0));
    expect(operations.pages.selectPage).not.toHaveBeenCalled();
    fireEvent.pointerDown(sheet(1));
    expect(operations.pages.selectPage).toHaveBeenCalledWith(1, false);
  });

  test('only the first three and the current page are drawn at once; the others when they come near', async () => {
    vi.stubGlobal('IntersectionObserver', FakeIntersectionObserver);
    const { rerender } = renderWorkspace({ pages: makePages(8) });
    await settle();
    expect(sheetRenders().map(([index]) => index)).toEqual([0, 1, 2]);
    expect(sheet(5).querySelector('.sheet-placeholder')!.textContent).toBe('Seite 6 wird geladen …');
    // The zones watch the scroller, not the viewport, with the margins of 420 px and twice its height.
    const sheetZones = FakeIntersectionObserver.all.filter((observer) => observer.root === scroller());
    expect(sheetZones.map((observer) => observer.rootMargin)).toEqual(['420px 0px', '200% 0px']);
    reportZone('420px 0px', sheet(5), true);
    await settle();
    expect(sheetRenders().map(([index]) => index)).toEqual([0, 1, 2, 5]);
    expect(sheet(5).querySelector('.sheet-placeholder')).toBeNull();
    rerender({ selectedIndex: 7 });
    await settle();
    expect(sheetRenders().map(([index]) => index)).toEqual([0, 1, 2, 5, 7]);
  });

  test('a page far from the view gives its picture up and is drawn again when it comes back', async () => {
    vi.stubGlobal('IntersectionObserver', FakeIntersectionObserver);
    renderWorkspace({ pages: makePages(4) });
    await settle();
    // On a busy machine the first three pages may still be drawing: their text layers come before counting anew.
    await vi.waitFor(() => expect(rendering.renderTextLayer.mock.calls.map((call) => call[1])).toEqual([0, 1, 2]));
    const canvas = sheet(1).querySelector('canvas')!;
    expect(canvas.width).toBe(740);
    rendering.renderTextLayer.mockClear();
    // A first page beyond the keep margin at the start keeps the picture it was drawn with at once.
    reportZone('200% 0px', sheet(1), false);
    await settle();
    expect(canvas.width).toBe(740);
    reportZone('200% 0px', sheet(1), true);
    reportZone('200% 0px', sheet(1), false);
    await settle();
    expect([canvas.width, canvas.height]).toEqual([0, 0]);
    expect(sheet(1).querySelector('.sheet-placeholder')).not.toBeNull();
    // The sheet keeps its drawn height so that the pages below do not move.
    expect(sheet(1).querySelector<HTMLElement>('.document-sheet')!.style.minHeight).toBe('962px');
    reportZone('420px 0px', sheet(1), true);
    await settle();
    expect(canvas.width).toBe(740);
    expect(sheetRenders().map(([index]) => index)).toEqual([0, 1, 2, 1]);
    expect(rendering.renderTextLayer.mock.calls.map((call) => call[1])).toEqual([1]);
    // The current page is never given up.
    reportZone('200% 0px', sheet(0), true);
    reportZone('200% 0px', sheet(0), false);
    await settle();
    expect(sheet(0).querySelector('canvas')!.width).toBe(740);
  });

  test('a page that cannot be drawn shows the alert for good; a page without its source keeps its placeholder', async () => {
    const user = setupUser();
    rendering.failing.add(1);
    const pages = makePages(3);
    renderWorkspace({ pages: [pages[0], pages[1], { ...pages[2], sourceId: 'gone' }] });
    await settle();
    expect(within(sheet(1)).getByRole('alert').textContent).toBe('Diese Seite konnte leider nicht als Vorschau gezeichnet werden.');
    expect(sheet(1).querySelector('.page-sheet-meta')).not.toBeNull();
    expect(sheet(2).querySelector('.sheet-placeholder')!.textContent).toBe('Seite 3 wird geladen …');
    expect(sheetRenders().map(([index]) => index)).toEqual([0, 1]);
    await user.click(button('Größer: Dokument vergrößern (Strg + Plus)'));
    await settle();
    expect(sheetRenders().map(([index]) => index)).toEqual([0, 1, 0]);
    // The thumbnail of the failing page shows its number instead.
    expect(button(/^Seite 2 \(/).querySelector('.thumb-fallback')!.textContent).toBe('Seite 2');
  });

  test('a drawing that only ran out of time keeps the placeholder and is drawn again at the next width', async () => {
    const user = setupUser();
    rendering.slow.set(1, 1);
    renderWorkspace({ pages: makePages(3) });
    await settle();
    expect(within(sheet(1)).queryByRole('alert')).toBeNull();
    expect(sheet(1).querySelector('.sheet-placeholder')!.textContent).toBe('Seite 2 wird geladen …');
    expect(button(/^Seite 2 \(/).querySelector('.thumb-fallback')).toBeNull();
    await user.click(button('Größer: Dokument vergrößern (Strg + Plus)'));
    await settle();
    expect(sheet(1).querySelector('.sheet-placeholder')).toBeNull();
    expect(sheetRenders().filter(([index]) => index === 1)).toHaveLength(2);
  });

  test('the text layer is selectable without a tool; a redacted page has none', async () => {
    const pages = makePages(2);
    const redacted = { ...pages[1], annotations: [{ id: 'ann-1', kind: 'redact' as const, x: 0.1, y: 0.1, width: 0.2, height: 0.1 }] };
    renderWorkspace({ pages: [pages[0], redacted] });
    await settle();
    const layers = document.querySelectorAll('.pdf-text-layer');
    expect([layers[0].className, layers[0].getAttribute('aria-hidden')]).toEqual(['pdf-text-layer textLayer is-selectable', null]);
    expect([layers[1].className, layers[1].getAttribute('aria-hidden')]).toEqual(['pdf-text-layer textLayer', 'true']);
    expect(rendering.renderTextLayer.mock.calls.map((call) => [call[1], call[3], call[4]])).toEqual([[0, 740, layers[0]]]);
  });

  test('leaving the editor aborts every drawing still under way', async () => {
    rendering.renderPageToCanvas.mockImplementation(() => new Promise(() => undefined));
    renderWorkspace();
    await settle();
    const signals = rendering.renderPageToCanvas.mock.calls.map((call) => call[5].signal as AbortSignal);
    expect(signals.length).toBeGreaterThan(0);
    expect(signals.some((signal) => signal.aborted)).toBe(false);
    cleanup();
    expect(signals.every((signal) => signal.aborted)).toBe(true);
  });
});

describe('focus reading and the phone dock', () => {
  test('focus reading hides the rails, narrates both ways and ends with Escape, saying so', async () => {
    const user = setupUser();
    const { operations } = renderWorkspace();
    await settle();
    const toggle = button(/Groß lesen/);
    expect([toggle.getAttribute('aria-pressed'), toggle.title]).toEqual(['false', 'Seitenleisten ausblenden und Dokument besonders groß lesen']);
    await user.click(toggle);
    expect(document.querySelector('.editor-layout')!.className).toBe('editor-layout is-focus-read');
    expect(operations.status.showStatus).toHaveBeenLastCalledWith('Groß-Lesen aktiv: Seitenleisten ausgeblendet. Tipp: Strg + Mausrad zoomt bis 300 %.');
    expect([toggle.textContent, toggle.getAttribute('aria-pressed'), toggle.title]).toEqual([
      'Leisten zeigen',
      'true',
      'Seitenleisten links und rechts wieder einblenden (Esc)',
    ]);
    await user.click(toggle);
    expect(operations.status.showStatus).toHaveBeenLastCalledWith('Seitenleisten wieder eingeblendet.');
    await user.click(toggle);
    await user.keyboard('{Escape}');
    expect(document.querySelector('.editor-layout')!.className).toBe('editor-layout');
    expect(operations.status.showStatus).toHaveBeenCalledTimes(4);
    expect(operations.status.showStatus).toHaveBeenLastCalledWith('Seitenleisten wieder eingeblendet.');
    // Escape outside focus reading says nothing.
    await user.keyboard('{Escape}');
    expect(operations.status.showStatus).toHaveBeenCalledTimes(4);
  });

  test('the reading aids\u2019 pills change the settings as they are when pressed, not as they were when the editor opened', async () => {
    const user = setupUser();
    const opened: Settings = { ...DEFAULT_SETTINGS, readingRuler: true, magnifierEnabled: true, magnifierZoom: 1.5 };
    const { operations, rerender } = renderWorkspace({ settings: opened });
    await settle();
    await user.click(button('1,5×'));
    expect(operations.settings.changeSettings).toHaveBeenLastCalledWith({ ...opened, magnifierZoom: 2 });
    // Meanwhile changed in the settings dialog too.
    const now: Settings = { ...opened, magnifierZoom: 2, readingRulerHeight: 'tall' };
    rerender({ settings: now });
    await user.click(button('2×'));
    expect(operations.settings.changeSettings).toHaveBeenLastCalledWith({ ...now, magnifierZoom: 1.5 });
    await user.click(button('Leselineal ausschalten'));
    expect(operations.settings.changeSettings).toHaveBeenLastCalledWith({ ...now, readingRuler: false });
    await user.click(button('Lese-Lupe ausschalten'));
    expect(operations.settings.changeSettings).toHaveBeenLastCalledWith({ ...now, magnifierEnabled: false });
  });

  test('the status follows every switch of a reading aid, whichever control made it', async () => {
    const user = setupUser();
    const opened: Settings = { ...DEFAULT_SETTINGS, readingRuler: false, magnifierEnabled: true };
    const { operations, rerender } = renderWorkspace({ settings: opened });
    await settle();
    const said = () => vi.mocked(operations.status.showStatus).mock.calls.map(([text]) => text);
    expect(said()).toEqual([]);
    // The pill's ×, as the application then hands the changed settings back.
    await user.click(button('Lese-Lupe ausschalten'));
    rerender({ settings: vi.mocked(operations.settings.changeSettings).mock.lastCall![0] });
    expect(said()).toEqual(['Lese-Lupe ausgeschaltet.']);
    // The tools rail's switch.
    await user.click(screen.getByRole('button', { name: /^Leselineal/ }));
    rerender({ settings: vi.mocked(operations.settings.changeSettings).mock.lastCall![0] });
    expect(said()).toEqual(['Lese-Lupe ausgeschaltet.', 'Leselineal eingeschaltet.']);
    // The settings dialog, which the editor only hears of as new settings.
    rerender({ settings: { ...opened, readingRuler: false, magnifierEnabled: true } });
    expect(said()).toEqual([
      'Lese-Lupe ausgeschaltet.',
      'Leselineal eingeschaltet.',
      'Leselineal ausgeschaltet.',
      'Lese-Lupe eingeschaltet – fahren Sie mit der Maus über die Seite.',
    ]);
  });

  test('the dock opens and closes the sheets, and saves and sends with the sheets closed', async () => {
    const user = setupUser();
    const { calls } = renderWorkspace({ selectedIndex: 1 });
    await settle();
    const dock = screen.getByRole('navigation', { name: 'Schnellzugriff' });
    const [pages, tools, save, share] = within(dock).getAllByRole('button');
    expect([pages, tools, save, share].map((item) => item.textContent!.replaceAll(SOFT_HYPHEN, ''))).toEqual(['Seiten (2/3)', 'Werkzeuge', 'Speichern', 'Senden']);
    const pagesRail = document.querySelector('.rail-pages')!;
    const toolsRail = document.querySelector('.rail-tools')!;
    const openSheets = () => [pagesRail.classList.contains('is-mobile-open'), toolsRail.classList.contains('is-mobile-open')];

    await user.click(pages);
    expect([openSheets(), pages.getAttribute('aria-expanded'), pages.className]).toEqual([[true, false], 'true', 'dock-btn is-active']);
    await user.click(tools);
    expect(openSheets()).toEqual([false, true]);
    expect(tools.className).toBe('dock-btn is-active');
    await user.click(document.querySelector('.mobile-sheet-backdrop')!);
    expect(openSheets()).toEqual([false, false]);
    expect(document.querySelector('.mobile-sheet-backdrop')).toBeNull();

    await user.click(pages);
    await user.click(button('Seiten schließen'));
    expect(openSheets()).toEqual([false, false]);
    await user.click(tools);
    await user.click(button('Werkzeuge schließen'));
    expect(openSheets()).toEqual([false, false]);

    await user.click(pages);
    await user.click(save);
    expect(openSheets()).toEqual([false, false]);
    await user.click(tools);
    await user.click(share);
    expect(openSheets()).toEqual([false, false]);
    expect(userActs(calls)).toEqual(['exports.saveCopy', 'exports.shareCopy']);
  });
});
