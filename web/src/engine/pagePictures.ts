import { canvasPixelSize, fitCanvasScale } from './canvasLimits';
import { normalizeDegrees } from './geometry';
import type { Page, Source } from './model';
import { assertChangesAllowed } from './failures';
import { drawPagePicture, pageDisplaySize, type PagePicture } from './pageRaster';
import { scansGoElsewhere } from './pictureEncoding';
import { PlainScans } from './scanPictures';
import { Slots } from './slots';

/** A page's picture; one drawn for a single use is the caller's to close once scaled down. */
export type SharedPicture = PagePicture & { once?: true };

interface Entry {
  picture: Promise<PagePicture | null>;
  bytes: number;
  /** The picture once drawn. */
  drawn?: PagePicture;
}

/**
 * Page pictures at one scale, each drawn once and kept for every level and ladder step that
 * scales it down, within a memory budget. A scanned page past the budget is drawn again from
 * its JPEG for each use, to the same pixels, and not kept. Any other page whose picture would
 * not fit a canvas at that scale, or the budget, gets none: its caller draws it at its own
 * scale. The owner releases the pictures when the pages they show change.
 */
export class PagePictures {
  private readonly entries = new Map<string, Entry>();
  private used = 0;
  private released = false;
  private scans = new PlainScans();
  /** Taken while the library draws a page for these pictures' levels, here or by the level itself. */
  readonly libraryDrawing = new Slots(1);

  constructor(
    readonly scale: number,
    private readonly budgetBytes: number,
    private readonly noCanvasMessage: string,
  ) {}

  /** The page's picture, drawn now or earlier; null when the page gets none. */
  async picture(source: Source, page: Page): Promise<SharedPicture | null> {
    if (this.released) return null;
    const key = pictureKey(page);
    const known = this.entries.get(key);
    if (known) return known.picture;

    const size = await pageDisplaySize(source, page.sourcePageIndex, page.rotation);
    if (this.released || this.entries.has(key)) return this.picture(source, page);
    if (fitCanvasScale(size.width, size.height, this.scale) !== this.scale) return null;
    const pixels = canvasPixelSize(size.width, size.height, this.scale);
    const bytes = pixels.width * pixels.height * 4;
    if (this.used + bytes > this.budgetBytes) return this.drawnOnce(source, page);

    const entry: Entry = { bytes, picture: Promise.resolve(null) };
    entry.picture = this.draw(source, page, entry);
    this.entries.set(key, entry);
    this.used += bytes;
    // A failed drawing leaves no entry: the caller's own drawing reports the failure.
    entry.picture.catch(() => this.forget(key, entry));
    return entry.picture;
  }

  private async draw(source: Source, page: Page, entry: Entry): Promise<PagePicture | null> {
    assertChangesAllowed(source);
    // A scanned page is drawn from its JPEG at the picture's size; any other by the library.
    const picture = (await this.scans.picture(source, page.sourcePageIndex, page.rotation, this.scale)) ?? (await this.drawnByLibrary(source, page));
    // Released while drawing: nobody keeps it.
    if (this.released) {
      picture.bitmap.close();
      return null;
    }
    entry.drawn = picture;
    return picture;
  }

  private async drawnOnce(source: Source, page: Page): Promise<SharedPicture | null> {
    assertChangesAllowed(source);
    const picture = await this.scans.picture(source, page.sourcePageIndex, page.rotation, this.scale);
    if (!picture) return null;
    if (this.released) {
      picture.bitmap.close();
      return null;
    }
    return { ...picture, once: true };
  }

  /** One page at a time: a second would hold a second full-size decode in the library's worker and here. */
  private async drawnByLibrary(source: Source, page: Page): Promise<PagePicture> {
    await this.libraryDrawing.take();
    try {
      return await drawPagePicture(source, page.sourcePageIndex, page.rotation, this.scale, this.noCanvasMessage);
    } finally {
      this.libraryDrawing.give();
    }
  }

  /**
   * Pages whose pictures may be asked for at once: two while scans are drawn on the workers (the
   * page's thread then only waits for them), else one.
   */
  pagesAtOnce(): number {
    return scansGoElsewhere() ? 2 : 1;
  }

  private forget(key: string, entry: Entry): void {
    if (this.entries.get(key) !== entry) return;
    this.entries.delete(key);
    this.used -= entry.bytes;
  }

  /**
   * Frees the pictures of every page but the given ones, once no level will scale them down any
   * more; a later request draws its picture again.
   */
  keepOnly(pages: readonly Page[]): void {
    const kept = new Set(pages.map(pictureKey));
    for (const [key, entry] of this.entries) {
      // One still being drawn is someone's; it stays.
      if (kept.has(key) || !entry.drawn) continue;
      entry.drawn.bitmap.close();
      this.forget(key, entry);
    }
    // With the scans' decode buffer: no picture is drawn from a scan any more.
    this.scans = new PlainScans();
  }

  /** Frees every picture; later requests get none. */
  release(): void {
    this.released = true;
    // Pictures still being drawn are closed when they arrive.
    for (const entry of this.entries.values()) entry.drawn?.bitmap.close();
    this.entries.clear();
    this.used = 0;
    this.scans = new PlainScans();
  }
}

/** Pages that look alike share a picture: the same page of the same source, turned the same way. */
function pictureKey(page: Page): string {
  return `${page.sourceId}\u0000${page.sourcePageIndex}\u0000${normalizeDegrees(page.rotation)}`;
}
