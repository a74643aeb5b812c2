import { PDFArray, PDFDict, PDFName, PDFRawStream, PDFStream, type PDFContext, type PDFObject } from '@cantoo/pdf-lib';
import { ContentNotFollowed, RESOURCE_CATEGORIES, noResourceNames, resourceNamesUsed, type ResourceCategory, type ResourceNames } from './contentStream';
import { readStreamData } from './streamFilters';

// Narrows a resource dictionary to what some content really uses. Pages of one file often
// share one dictionary that lists the fonts, pictures, forms, patterns, graphics states and
// marked-content properties of every page; a page copied without the others must take along
// only its own. The content is read as one (a name may end one stream and its operator begin
// the next), and so is everything it paints that has no resources of its own: forms, tiling
// patterns, soft masks and Type 3 glyphs draw from the same dictionary, so their names count.
// Pictures are never read. What has resources of its own is narrowed when it is copied.

/** The most bytes of content read for one page or one item; past it the content is too large to look through. */
export const CONTENT_BYTES_AT_MOST = 64 * 1024 * 1024;

/** The content itself cannot be read: what it names is unknown. */
export class ContentUnreadable extends Error {}
/** The content is larger than `CONTENT_BYTES_AT_MOST`. */
export class ContentTooLarge extends Error {}

/** Colour spaces that content uses without naming them, whenever it paints in a device colour space. */
const IMPLIED_COLOUR_SPACES = ['DefaultGray', 'DefaultRGB', 'DefaultCMYK'];
const PROC_SET = PDFName.of('ProcSet');

const KEY = {
  resources: PDFName.of('Resources'),
  subtype: PDFName.of('Subtype'),
  form: PDFName.of('Form'),
  image: PDFName.of('Image'),
  type3: PDFName.of('Type3'),
  charProcs: PDFName.of('CharProcs'),
  softMask: PDFName.of('SMask'),
  group: PDFName.of('G'),
};

type Reading = ResourceNames | 'unreadable' | 'too-large';

/** An entry of a resource dictionary. */
export interface ResourceEntry {
  category: ResourceCategory;
  name: string;
}

/** Resources narrowed to what some content names, and the entries left out because their content could not be read. */
export interface Narrowed {
  resources: PDFDict;
  unread: readonly ResourceEntry[];
}

/** Streams of an item that paint: those that draw from the enclosing resources, and those with their own. */
interface ItemContent {
  enclosing: PDFRawStream[];
  own: PDFRawStream[];
}

export class ResourcePruner {
  private readonly readings = new Map<PDFRawStream, Reading>();
  private readonly narrowedOwners = new Map<PDFObject, Narrowed>();

  constructor(
    private readonly context: PDFContext,
    private readonly limit = CONTENT_BYTES_AT_MOST,
  ) {}

  /**
   * `resources` narrowed to what `contents`, read as one, and everything it paints name.
   * `pageContent`: the contents are a page's own, which start with no colour space set.
   * Throws `ContentUnreadable` or `ContentTooLarge` when the contents themselves cannot be
   * looked through; an item that cannot is left out, and named in `unread`, or
   * `ContentTooLarge` when too large.
   */
  narrow(resources: PDFDict, contents: readonly PDFRawStream[], pageContent = false): Narrowed {
    const start = this.readTogether(contents, pageContent);
    if (start === 'unreadable') throw new ContentUnreadable();
    if (start === 'too-large') throw new ContentTooLarge();

    const dicts = this.categoryDicts(resources);
    const kept = noResourceNames();
    const leftOut = noResourceNames();
    const unread: ResourceEntry[] = [];
    const pending: Array<[ResourceCategory, string]> = [];
    const note = (names: ResourceNames) => {
      for (const category of RESOURCE_CATEGORIES) for (const name of names[category]) pending.push([category, name]);
    };
    note(start);
    while (pending.length > 0) {
      const [category, name] = pending.pop()!;
      if (kept[category].has(name) || leftOut[category].has(name)) continue;
      const item = dicts.get(category)?.get(PDFName.of(name));
      if (item === undefined) continue;
      const content = this.contentOf(category, item);
      const readings = [...content.enclosing, ...content.own].map((stream) => this.reading(stream));
      if (readings.includes('too-large')) throw new ContentTooLarge();
      if (readings.includes('unreadable')) {
        // What it would take along cannot be told: it stays out of the copy.
        leftOut[category].add(name);
        unread.push({ category, name });
        continue;
      }
      kept[category].add(name);
      for (const stream of content.enclosing) note(this.reading(stream) as ResourceNames);
    }

    const narrowed = PDFDict.withContext(this.context);
    const procedureSets = this.context.lookup(resources.get(PROC_SET));
    // A list of names and nothing else: a reference in it could lead anywhere.
    if (procedureSets instanceof PDFArray) {
      narrowed.set(PROC_SET, this.context.obj(procedureSets.asArray().filter((entry) => entry instanceof PDFName)));
    }
    for (const [category, dict] of dicts) {
      const names = category === 'ColorSpace' ? new Set([...kept[category], ...IMPLIED_COLOUR_SPACES]) : kept[category];
      const entries = new Map([...dict.entries()].filter(([key]) => names.has(key.decodeText())));
      if (entries.size > 0) narrowed.set(PDFName.of(category), PDFDict.fromMapWithContext(entries, this.context));
    }
    return { resources: narrowed, unread };
  }

  /**
   * The resources of a form, tiling pattern, appearance or Type 3 font met while copying,
   * narrowed to its own content; empty when that content cannot be read, and then every entry
   * is unread. Undefined for anything else, and for what has no resources of its own.
   */
  narrowOwn(owner: PDFStream | PDFDict): Narrowed | undefined {
    const known = this.narrowedOwners.get(owner);
    if (known) return known;
    const dict = owner instanceof PDFStream ? owner.dict : owner;
    const resources = this.context.lookup(dict.get(KEY.resources));
    if (!(resources instanceof PDFDict)) return undefined;
    let contents: PDFRawStream[];
    if (owner instanceof PDFStream) {
      if (!(owner instanceof PDFRawStream) || this.isPicture(owner)) return undefined;
      contents = [owner];
    } else if (this.context.lookup(dict.get(KEY.subtype)) === KEY.type3) {
      contents = this.glyphProcedures(dict);
    } else {
      return undefined;
    }
    let narrowed: Narrowed;
    try {
      narrowed = this.narrow(resources, contents);
    } catch (failure) {
      if (!(failure instanceof ContentUnreadable)) throw failure;
      // Drawn without resources: nothing of pages left out can come along.
      narrowed = { resources: PDFDict.withContext(this.context), unread: this.entriesOf(resources) };
    }
    this.narrowedOwners.set(owner, narrowed);
    return narrowed;
  }

  private categoryDicts(resources: PDFDict): Map<ResourceCategory, PDFDict> {
    const dicts = new Map<ResourceCategory, PDFDict>();
    for (const category of RESOURCE_CATEGORIES) {
      const dict = this.context.lookup(resources.get(PDFName.of(category)));
      if (dict instanceof PDFDict) dicts.set(category, dict);
    }
    return dicts;
  }

  private entriesOf(resources: PDFDict): ResourceEntry[] {
    return [...this.categoryDicts(resources)].flatMap(([category, dict]) => dict.keys().map((key) => ({ category, name: key.decodeText() })));
  }

  private isPicture(stream: PDFStream): boolean {
    return this.context.lookup(stream.dict.get(KEY.subtype)) === KEY.image;
  }

  /** The streams of a resource item that paint, split by whose resources they draw from. */
  private contentOf(category: ResourceCategory, item: PDFObject): ItemContent {
    const none: ItemContent = { enclosing: [], own: [] };
    const resolved = this.context.lookup(item);
    const bySource = (streams: PDFRawStream[], owner: PDFDict): ItemContent =>
      this.context.lookup(owner.get(KEY.resources)) instanceof PDFDict ? { enclosing: [], own: streams } : { enclosing: streams, own: [] };
    switch (category) {
      case 'XObject':
        // Only forms paint content; pictures are taken as they are, never read.
        return resolved instanceof PDFRawStream && this.context.lookup(resolved.dict.get(KEY.subtype)) === KEY.form
          ? bySource([resolved], resolved.dict)
          : none;
      case 'Pattern':
        // A tiling pattern is a stream of content; a shading pattern is a dictionary.
        return resolved instanceof PDFRawStream ? bySource([resolved], resolved.dict) : none;
      case 'ExtGState': {
        const mask = resolved instanceof PDFDict ? this.context.lookup(resolved.get(KEY.softMask)) : undefined;
        const group = mask instanceof PDFDict ? this.context.lookup(mask.get(KEY.group)) : undefined;
        return group instanceof PDFRawStream ? bySource([group], group.dict) : none;
      }
      case 'Font':
        return resolved instanceof PDFDict && this.context.lookup(resolved.get(KEY.subtype)) === KEY.type3
          ? bySource(this.glyphProcedures(resolved), resolved)
          : none;
      default:
        return none;
    }
  }

  private glyphProcedures(font: PDFDict): PDFRawStream[] {
    const procedures = this.context.lookup(font.get(KEY.charProcs));
    if (!(procedures instanceof PDFDict)) return [];
    return procedures.values().flatMap((value) => {
      const stream = this.context.lookup(value);
      return stream instanceof PDFRawStream ? [stream] : [];
    });
  }

  /** What one stream names, read once per build. */
  private reading(stream: PDFRawStream): Reading {
    let reading = this.readings.get(stream);
    if (!reading) {
      const data = readStreamData(this.context, stream, this.limit);
      reading = data.ok ? namesRun([data.bytes]) : data.reason;
      this.readings.set(stream, reading);
    }
    return reading;
  }

  /** What several streams name, read as one: a page's content split over several streams. */
  private readTogether(streams: readonly PDFRawStream[], pageContent: boolean): Reading {
    if (streams.length === 1 && !pageContent) return this.reading(streams[0]);
    const parts: Uint8Array[] = [];
    let total = 0;
    for (const stream of streams) {
      const data = readStreamData(this.context, stream, this.limit - total);
      if (!data.ok) return data.reason;
      parts.push(data.bytes);
      total += data.bytes.length;
    }
    return namesRun(parts, pageContent);
  }

}

const isWhiteSpace = (byte: number | undefined) => byte === 0x00 || byte === 0x09 || byte === 0x0a || byte === 0x0c || byte === 0x0d || byte === 0x20;

/**
 * What content in one or more parts names where it runs. The app's renderer joins the parts of a
 * page as they are; other viewers end a word where a part ends. Where that can matter, what
 * either way runs counts. Content that a viewer stops reading part way is unreadable.
 */
function namesRun(parts: readonly Uint8Array[], pageContent = false): Reading {
  try {
    const names = resourceNamesUsed(joined(parts, false), undefined, pageContent);
    const wordsSpan = parts.some((part, index) => index > 0 && !isWhiteSpace(parts[index - 1].at(-1)) && !isWhiteSpace(part[0]));
    return wordsSpan ? resourceNamesUsed(joined(parts, true), names, pageContent) : names;
  } catch (failure) {
    if (failure instanceof ContentNotFollowed) return 'unreadable';
    throw failure;
  }
}

function joined(parts: readonly Uint8Array[], separated: boolean): Uint8Array {
  if (parts.length === 1) return parts[0];
  const bytes = new Uint8Array(parts.reduce((sum, part) => sum + part.length + (separated ? 1 : 0), 0));
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
    if (separated) bytes[at++] = 0x0a;
  }
  return bytes;
}
