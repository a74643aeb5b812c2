import {
  PDFArray,
  PDFCatalog,
  PDFContext,
  PDFDict,
  PDFDocument,
  PDFHexString,
  PDFName,
  PDFNull,
  PDFNumber,
  PDFPageLeaf,
  PDFPageTree,
  PDFRawStream,
  PDFRef,
  PDFStream,
  PDFString,
  ParseSpeeds,
  decodePDFRawStream,
  type PDFObject,
} from '@cantoo/pdf-lib';
import { xObjectNamesPainted } from './contentStream';
import type { Source } from './model';
import { pagesAsViewed, type SourcePage } from './pageTree';

// Copying a page must not take along anything the user left out. A plain deep copy
// follows every reference: a link or an annotation's /P leads to another page, that
// page's /Parent to the whole page tree, a form field's /Parent to widgets on other
// pages, a shared resource dictionary to every image of the file. Here every reference
// to a page is redirected to that page's copy in the same output, or cut when the page
// is not part of it, and the entries that only tie a page to the rest of its file go.

const name = (text: string) => PDFName.of(text);
const KEY = {
  annots: name('Annots'),
  contents: name('Contents'),
  resources: name('Resources'),
  xObject: name('XObject'),
  subtype: name('Subtype'),
  parent: name('Parent'),
  dest: name('Dest'),
  action: name('A'),
  actionType: name('S'),
  destination: name('D'),
  names: name('Names'),
  dests: name('Dests'),
  kids: name('Kids'),
  font: name('Font'),
  pattern: name('Pattern'),
  type: name('Type'),
  page: name('Page'),
  rotate: name('Rotate'),
  mediaBox: name('MediaBox'),
};
const INHERITABLE_ENTRIES = PDFPageLeaf.InheritableEntries.map(name);
/** The resource groups the writer adds to when it draws on a page. */
const DRAWING_RESOURCES = [KEY.font, KEY.xObject, name('ExtGState')];
const PAGE_ONLY_ENTRIES = ['B', 'AA', 'PieceInfo', 'Metadata', 'Thumb'].map(name);
const ANNOTATION_BACK_REFERENCES = ['P', 'Parent', 'IRT', 'Popup'].map(name);

/** The value, or the object it refers to, when that is of the given type. */
function resolveAs<T>(context: PDFContext, value: PDFObject | undefined, type: Function & { prototype: T }): T | undefined {
  const resolved = value === undefined ? undefined : context.lookup(value);
  return resolved instanceof type ? (resolved as T) : undefined;
}

/** Where the pages of one source land in the output being built. */
export type PageTargets = ReadonlyMap<number, PDFRef>;

/** The page is not in the source as the writer reads it. */
export class PageNotFound extends Error {}

/** An entry of the page or of the nearest node above it that has one; a loop of parents ends the search. */
function inheritedEntry(context: PDFContext, page: PDFDict, key: PDFName): PDFObject | undefined {
  const visited = new Set<PDFDict>();
  for (let node: PDFDict | undefined = page; node && !visited.has(node); node = resolveAs(context, node.get(KEY.parent), PDFDict)) {
    visited.add(node);
    const value = node.get(key);
    if (value !== undefined) return value;
  }
  return undefined;
}

/** One source's document as parsed for one build; shared objects are copied once. */
export class SourceCopier {
  private readonly copies = new Map<PDFRef, PDFRef>();
  private readonly pageIndexByRef = new Map<PDFRef, number>();
  private readonly prunedForms = new Map<PDFStream, PDFDict>();
  private readonly pages: Array<SourcePage | undefined>;
  /** Objects that have their reference in the output but not yet their copy. */
  private readonly uncopied: Array<[PDFRef, PDFObject]> = [];

  private constructor(
    private readonly source: PDFDocument,
    private readonly dest: PDFContext,
    private readonly targets: PageTargets,
  ) {
    this.pages = pagesAsViewed(source.context);
    this.pages.forEach((page, index) => {
      if (page?.ref && !this.pageIndexByRef.has(page.ref)) this.pageIndexByRef.set(page.ref, index);
    });
  }

  static async load(source: Source, dest: PDFContext, targets: PageTargets): Promise<SourceCopier> {
    const document = await PDFDocument.load(source.bytes, {
      updateMetadata: false,
      parseSpeed: ParseSpeeds.Fast,
      // A file that opened without a password is decrypted with the empty one. Where the
      // renderer found no usable encryption, a stale or broken /Encrypt entry says nothing.
      ...(source.encryption ? { password: '' } : { ignoreEncryption: true }),
    });
    return new SourceCopier(document, dest, targets);
  }

  /** A copy of page `pageIndex` for the output, with only what belongs to it. */
  copyPage(pageIndex: number): PDFPageLeaf {
    const original = this.pages[pageIndex]?.node;
    if (!original) throw new PageNotFound(`page ${pageIndex + 1} of ${this.pages.length}`);
    const page = original.clone();
    for (const key of INHERITABLE_ENTRIES) {
      const inherited = inheritedEntry(this.source.context, original, key);
      if (!page.get(key) && inherited) page.set(key, inherited);
    }
    page.delete(KEY.parent);
    for (const key of PAGE_ONLY_ENTRIES) page.delete(key);
    this.keepDrawable(page);

    const annotations = this.annotationsToKeep(page);
    if (annotations.length > 0) page.set(KEY.annots, this.source.context.obj(annotations));
    else page.delete(KEY.annots);

    const resources = this.dictAt(page, KEY.resources);
    if (resources) page.set(KEY.resources, this.pruneXObjects(resources, this.contentStreamsOf(page)));
    const copy = this.copyDirect(page) as PDFDict;
    this.copyUncopied();
    const leaf = PDFPageLeaf.fromMapWithContext(new Map(copy.entries()), this.dest);
    leaf.set(KEY.type, KEY.page);
    return leaf;
  }

  /**
   * Drops what the writer could not draw on: resources that are no dictionary, content
   * that is no stream, a rotation that is no number, a box that is no box. A viewer
   * ignores these too.
   */
  private keepDrawable(page: PDFDict): void {
    const context = this.source.context;
    if (page.has(KEY.resources) && !this.dictAt(page, KEY.resources)) page.delete(KEY.resources);
    const resources = this.dictAt(page, KEY.resources);
    const unusable = DRAWING_RESOURCES.filter((key) => resources?.has(key) && !this.dictAt(resources, key));
    if (resources && unusable.length > 0) {
      const narrowed = resources.clone();
      for (const key of unusable) narrowed.delete(key);
      page.set(KEY.resources, narrowed);
    }
    const contents = context.lookup(page.get(KEY.contents));
    if (contents instanceof PDFArray) {
      const streams = contents.asArray().filter((entry) => context.lookup(entry) instanceof PDFStream);
      page.set(KEY.contents, context.obj(streams));
    } else if (!(contents instanceof PDFStream)) {
      page.delete(KEY.contents);
    }
    if (page.has(KEY.rotate) && !(context.lookup(page.get(KEY.rotate)) instanceof PDFNumber)) page.delete(KEY.rotate);
    // Without a usable box a viewer shows a letter page; the copy says so.
    const box = resolveAs(context, page.get(KEY.mediaBox), PDFArray);
    if (box?.size() !== 4 || !box.asArray().every((value) => context.lookup(value) instanceof PDFNumber)) {
      page.set(KEY.mediaBox, context.obj([0, 0, 612, 792]));
    }
  }

  private annotationsToKeep(page: PDFDict): PDFObject[] {
    const annots = resolveAs(this.source.context, page.get(KEY.annots), PDFArray);
    if (!annots) return [];
    const kept: PDFObject[] = [];
    for (let index = 0; index < annots.size(); index += 1) {
      const entry = annots.get(index);
      const annotation = resolveAs(this.source.context, entry, PDFDict);
      if (!annotation) continue;
      for (const key of ANNOTATION_BACK_REFERENCES) annotation.delete(key);
      const isLink = annotation.get(KEY.subtype) === name('Link');
      if (!this.keepOnlyDestinationsInBuild(annotation) && isLink) continue;
      kept.push(entry);
    }
    return kept;
  }

  /**
   * Points the annotation's destination at a page of this build, resolving named
   * destinations (the output has no name tree); false when it pointed elsewhere.
   */
  private keepOnlyDestinationsInBuild(annotation: PDFDict): boolean {
    const context = this.source.context;
    if (annotation.has(KEY.dest)) {
      const target = this.explicitDestination(annotation.get(KEY.dest));
      if (target && this.isInBuild(target)) {
        annotation.set(KEY.dest, target);
        return true;
      }
      annotation.delete(KEY.dest);
      return false;
    }
    const action = resolveAs(context, annotation.get(KEY.action), PDFDict);
    if (!action || action.get(KEY.actionType) !== name('GoTo')) return true;
    const target = this.explicitDestination(action.get(KEY.destination));
    if (target && this.isInBuild(target)) {
      const copy = action.clone();
      copy.set(KEY.destination, target);
      annotation.set(KEY.action, copy);
      return true;
    }
    annotation.delete(KEY.action);
    return false;
  }

  private isInBuild(destination: PDFArray): boolean {
    const page = destination.get(0);
    if (!(page instanceof PDFRef)) return false;
    const index = this.pageIndexByRef.get(page);
    return index !== undefined && this.targets.has(index);
  }

  private explicitDestination(value: PDFObject | undefined, depth = 0): PDFArray | undefined {
    const context = this.source.context;
    const resolved = value === undefined ? undefined : context.lookup(value);
    if (depth > 8 || resolved === undefined) return undefined;
    if (resolved instanceof PDFArray) return resolved;
    if (resolved instanceof PDFDict) return this.explicitDestination(resolved.get(KEY.destination), depth + 1);
    const catalog = resolveAs(context, context.trailerInfo.Root, PDFDict);
    if (!catalog) return undefined;
    if (resolved instanceof PDFName) {
      const dests = this.dictAt(catalog, KEY.dests);
      return this.explicitDestination(dests?.get(resolved), depth + 1);
    }
    if (resolved instanceof PDFString || resolved instanceof PDFHexString) {
      const names = this.dictAt(catalog, KEY.names);
      const tree = names && this.dictAt(names, KEY.dests);
      const key = bytesKey(resolved);
      return tree ? this.explicitDestination(this.findInNameTree(tree, key), depth + 1) : undefined;
    }
    return undefined;
  }

  private findInNameTree(root: PDFDict, key: string): PDFObject | undefined {
    const context = this.source.context;
    const pending = [root];
    const seen = new Set<PDFDict>();
    while (pending.length > 0) {
      const node = pending.pop()!;
      if (seen.has(node)) continue;
      seen.add(node);
      const names = resolveAs(context, node.get(KEY.names), PDFArray);
      for (let index = 0; names && index + 1 < names.size(); index += 2) {
        const entry = context.lookup(names.get(index));
        if ((entry instanceof PDFString || entry instanceof PDFHexString) && bytesKey(entry) === key) {
          return names.get(index + 1);
        }
      }
      const kids = resolveAs(context, node.get(KEY.kids), PDFArray);
      for (let index = (kids?.size() ?? 0) - 1; index >= 0; index -= 1) {
        const kid = resolveAs(context, kids!.get(index), PDFDict);
        if (kid) pending.push(kid);
      }
    }
    return undefined;
  }

  private contentStreamsOf(page: PDFDict): PDFObject[] {
    const contents = page.get(KEY.contents);
    const resolved = contents && this.source.context.lookup(contents);
    if (resolved instanceof PDFArray) return resolved.asArray();
    return resolved ? [resolved] : [];
  }

  /**
   * The resources with only the XObjects that the content paints, or the resources
   * unchanged when that cannot be told for certain.
   */
  private pruneXObjects(resources: PDFDict, contents: PDFObject[]): PDFDict {
    const context = this.source.context;
    const xObjects = this.dictAt(resources, KEY.xObject);
    if (!xObjects || xObjects.keys().length === 0 || this.mayPaintUnseenXObjects(resources)) return resources;
    const used = new Set<string>();
    const pending = [...contents];
    const seen = new Set<PDFObject>();
    while (pending.length > 0) {
      const stream = context.lookup(pending.pop());
      if (!(stream instanceof PDFRawStream) || seen.has(stream)) continue;
      seen.add(stream);
      const painted = decodedContent(stream);
      if (!painted) return resources;
      for (const paintedName of xObjectNamesPainted(painted)) {
        if (used.has(paintedName)) continue;
        used.add(paintedName);
        // A form without resources of its own draws from these.
        const form = context.lookup(xObjects.get(name(paintedName)));
        if (form instanceof PDFRawStream && !form.dict.has(KEY.resources)) pending.push(form);
      }
    }
    const kept = new Map<PDFName, PDFObject>();
    for (const [key, value] of xObjects.entries()) {
      if (used.has(key.decodeText())) kept.set(key, value);
    }
    if (kept.size === xObjects.entries().length) return resources;
    const pruned = resources.clone();
    pruned.set(KEY.xObject, PDFDict.fromMapWithContext(kept, context));
    return pruned;
  }

  /** Type 3 glyphs and tiling patterns without resources of their own draw from these too. */
  private mayPaintUnseenXObjects(resources: PDFDict): boolean {
    const context = this.source.context;
    const fonts = this.dictAt(resources, KEY.font);
    for (const [, font] of fonts?.entries() ?? []) {
      const dict = resolveAs(context, font, PDFDict);
      if (dict?.get(KEY.subtype) === name('Type3') && !dict.has(KEY.resources)) return true;
    }
    const patterns = this.dictAt(resources, KEY.pattern);
    for (const [, pattern] of patterns?.entries() ?? []) {
      const resolved = context.lookup(pattern);
      if (resolved instanceof PDFStream && !resolved.dict.has(KEY.resources)) return true;
    }
    return false;
  }

  private dictAt(dict: PDFDict, key: PDFName): PDFDict | undefined {
    return resolveAs(this.source.context, dict.get(key), PDFDict);
  }

  private copyValue(value: PDFObject): PDFObject {
    if (!(value instanceof PDFRef)) return this.copyDirect(value);
    const known = this.copies.get(value);
    if (known) return known;
    const resolved = this.source.context.lookup(value);
    const pageIndex = this.pageIndexByRef.get(value);
    if (pageIndex !== undefined || resolved instanceof PDFPageLeaf) {
      return (pageIndex !== undefined && this.targets.get(pageIndex)) || PDFNull;
    }
    if (resolved === undefined || resolved instanceof PDFPageTree || resolved instanceof PDFCatalog) return PDFNull;
    const ref = this.dest.nextRef();
    this.copies.set(value, ref);
    // Copied later, from a list: a long chain of references must not deepen the stack.
    this.uncopied.push([ref, resolved]);
    return ref;
  }

  private copyUncopied(): void {
    for (let next = this.uncopied.pop(); next; next = this.uncopied.pop()) {
      const [ref, object] = next;
      this.dest.assign(ref, this.copyDirect(object));
    }
  }

  private copyDirect(value: PDFObject): PDFObject {
    if (value instanceof PDFDict) {
      const copy = value.clone(this.dest);
      for (const [key, entry] of value.entries()) copy.set(key, this.copyValue(entry));
      return copy;
    }
    if (value instanceof PDFArray) {
      const copy = value.clone(this.dest);
      for (let index = 0; index < value.size(); index += 1) copy.set(index, this.copyValue(value.get(index)));
      return copy;
    }
    if (value instanceof PDFStream) {
      const copy = value.clone(this.dest);
      const resources = this.resourcesOfForm(value);
      for (const [key, entry] of value.dict.entries()) {
        copy.dict.set(key, this.copyValue(key === KEY.resources && resources ? resources : entry));
      }
      return copy;
    }
    return value.clone(this.dest);
  }

  /** A form XObject's resources narrowed to what its own content paints. */
  private resourcesOfForm(stream: PDFStream): PDFDict | undefined {
    if (stream.dict.get(KEY.subtype) !== name('Form')) return undefined;
    const cached = this.prunedForms.get(stream);
    if (cached) return cached;
    const resources = this.dictAt(stream.dict, KEY.resources);
    if (!resources) return undefined;
    const pruned = this.pruneXObjects(resources, [stream]);
    this.prunedForms.set(stream, pruned);
    return pruned;
  }
}

function bytesKey(text: PDFString | PDFHexString): string {
  return String.fromCharCode(...text.asBytes());
}

function decodedContent(stream: PDFRawStream): Uint8Array | null {
  try {
    return decodePDFRawStream(stream).decode();
  } catch {
    return null;
  }
}

/** Deletes every object that nothing reachable from the trailer refers to. */
export function removeUnreachableObjects(context: PDFContext): void {
  const reachable = new Set<PDFRef>();
  const pending: PDFObject[] = Object.values(context.trailerInfo).filter((value): value is PDFObject => Boolean(value));
  while (pending.length > 0) {
    const value = pending.pop()!;
    if (value instanceof PDFRef) {
      if (reachable.has(value)) continue;
      reachable.add(value);
      const resolved = context.lookup(value);
      if (resolved) pending.push(resolved);
    } else if (value instanceof PDFDict) {
      pending.push(...value.values());
    } else if (value instanceof PDFArray) {
      pending.push(...value.asArray());
    } else if (value instanceof PDFStream) {
      pending.push(...value.dict.values());
    }
  }
  for (const [ref] of context.enumerateIndirectObjects()) {
    if (!reachable.has(ref)) context.delete(ref);
  }
}
