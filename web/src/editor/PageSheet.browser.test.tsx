import { cleanup, render } from '@testing-library/react';
import { useLayoutEffect, useState } from 'react';
import { afterEach, beforeEach, expect, test } from 'vitest';
import { pagesHoldingLibraryObjects, picturePagesPdf } from '../../../tests/support/libraryPages';
import { pageList } from '../../../tests/support/testPdfs';
import { openPdfSource, releasePdfDocuments } from '../engine/documents';
import type { Page, Source } from '../engine/model';
import { KEPT_PAGES } from '../engine/pageKeeping';
import { createPictureZones, SHEET_KEEP_MARGIN, SHEET_RENDER_MARGIN, type PictureZones } from '../pageViews/nearView';
import '../styles/index.css';
import { PageSheet } from './PageSheet';
import { createReadingPositionStore } from './readingPosition';
import { createSheetQueue } from './sheetQueue';

const PAGE_COUNT = 14;
const noop = () => undefined;
const overlayEvents = {
  onDraftChange: noop,
  onConfirmDraft: noop,
  onCancelDraft: noop,
  onDeleteDraft: noop,
  onSelectExisting: noop,
  onDrawBoxCreated: noop,
  onPlaceAtPoint: noop,
};
const readingPosition = createReadingPositionStore({ paused: false, ruler: false, rulerFollowsMouse: false, magnifier: false });

/** The document's sheets in a scroller of their own, with the editor's zones and drawing line. */
function Stack({ source, pages }: { source: Source; pages: Page[] }) {
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  const [zones, setZones] = useState<PictureZones | null>(null);
  const [queue] = useState(() => createSheetQueue());
  useLayoutEffect(() => {
    if (!scroller) return undefined;
    const created = createPictureZones(scroller, SHEET_RENDER_MARGIN, SHEET_KEEP_MARGIN);
    setZones(created);
    return () => created.disconnect();
  }, [scroller]);
  return (
    <div ref={setScroller} className="test-scroller" style={{ height: 500, overflowY: 'auto' }}>
      {pages.map((page, index) => (
        <PageSheet
          key={page.uid}
          page={page}
          source={source}
          pageIndex={index}
          totalPages={pages.length}
          targetWidth={300}
          isActive={false}
          activeTool="none"
          draft={null}
          draftIsExisting={false}
          highlightColor="yellow"
          highlightStrength="normal"
          clickToPlaceActive={false}
          overlayEvents={overlayEvents}
          pictureZones={zones}
          drawQueue={queue}
          registerElement={noop}
          onActivatePage={noop}
          showRuler={false}
          readingPosition={readingPosition}
          rulerHeight="normal"
          rulerDimmed={false}
          rulerFollowsMouse={false}
          magnifierTracks={false}
          onRulerMove={noop}
          onMagnifierMove={noop}
          onMagnifierLeave={noop}
        />
      ))}
    </div>
  );
}

let source: Source;
beforeEach(async () => {
  source = await openPdfSource('Bilder.pdf', await picturePagesPdf(PAGE_COUNT));
});
afterEach(() => {
  cleanup();
  releasePdfDocuments();
});

const sheet = (index: number) => document.querySelector<HTMLElement>(`section[data-page-index="${index}"]`)!;
const drawn = (index: number) => sheet(index).querySelector('.sheet-placeholder') === null;
const canvasHasPicture = (index: number) => {
  const canvas = sheet(index).querySelector('canvas')!;
  return canvas.width * canvas.height > 0;
};

test('sheets scrolled far past let go of their pictures and library objects, and a sheet come back is drawn again', async () => {
  render(<Stack source={source} pages={pageList(source, PAGE_COUNT)} />);
  const scroller = document.querySelector<HTMLElement>('.test-scroller')!;
  await expect.poll(() => drawn(0)).toBe(true);
  // Down the document a sheet at a time, each drawn before the next.
  for (let index = 1; index < PAGE_COUNT; index += 1) {
    scroller.scrollTop += sheet(index).getBoundingClientRect().top - scroller.getBoundingClientRect().top;
    await expect.poll(() => drawn(index)).toBe(true);
  }
  await expect.poll(() => drawn(0)).toBe(false);
  const held = await pagesHoldingLibraryObjects(source);
  expect(held.length).toBeLessThanOrEqual(KEPT_PAGES);
  expect(held.every((index) => index >= PAGE_COUNT - 4)).toBe(true);
  const withPicture = Array.from({ length: PAGE_COUNT }, (_, index) => index).filter(canvasHasPicture);
  expect(withPicture.every((index) => index >= PAGE_COUNT - 6)).toBe(true);

  scroller.scrollTop = 0;
  await expect.poll(() => drawn(0)).toBe(true);
  const canvas = sheet(0).querySelector('canvas')!;
  const middle = canvas.getContext('2d')!.getImageData(Math.floor(canvas.width / 2), Math.floor(canvas.height / 2), 1, 1).data;
  expect([...middle].slice(0, 3)).toEqual([200, 0, 40]);
});
