import {
  PDFArray,
  PDFCatalog,
  PDFContext,
  PDFDict,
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
  type PDFObject,
} from '@cantoo/pdf-lib';
import { innerValues } from './innerValues';
import { EngineFailure } from './failures';
import { engineMessages } from './messages';
import type { Source } from './model';
import { pagesAsViewed, type SourcePage } from './pageTree';
import { agreedPages, rendererDocument, type AgreedPages, type RendererDocument } from './readingAgreement';
import { ContentTooLarge, ContentUnreadable, ResourcePruner, type Narrowed, type ResourceEntry } from './resourcePruner';
import { parseSource } from './sourceDocument';
import { pacedSteps, type Steps } from './writerSpeed';

// Copying a page must not take along anything the user left out. A plain deep copy
// follows every reference: a link or an annotation's /P leads to another page, that
// page's /Parent to the whole page tree, a form field's /Parent to widgets on other
// pages, a shared resource dictionary to every font, picture and form of the file, an
// action to another page's annotation or field. Here every reference to a page is
// redirected to that page's copy in the same output, or cut when the page is not part of
// it; references to annotations of pages left out and to form fields are cut; actions
// that only reach such objects go; the entries that only tie a page to the rest of its
// file go; and where the output leaves pages of the file out, every resource dictionary is
// narrowed to what the content that uses it names.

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
  structureDestination: name('SD'),
  names: name('Names'),
  dests: name('Dests'),
  kids: name('Kids'),
  font: name('Font'),
  type: name('Type'),
  page: name('Page'),
  rotate: name('Rotate'),
  mediaBox: name('MediaBox'),
  additionalActions: name('AA'),
  linkAction: name('PA'),
  next: name('Next'),
  target: name('T'),
  fields: name('Fields'),
  acroForm: name('AcroForm'),
  ocProperties: name('OCProperties'),
  ocgs: name('OCGs'),
  defaultConfig: name('D'),
  baseState: name('BaseState'),
  on: name('ON'),
  off: name('OFF'),
  order: name('Order'),
  locked: name('Locked'),
  rbGroups: name('RBGroups'),
};
/** Pages looked at between two chances to pause. */
const PAGES_PER_CHANCE = 256;
const INHERITABLE_ENTRIES = PDFPageLeaf.InheritableEntries.map(name);
/** The resource groups the writer adds to when it draws on a page. */
const DRAWING_RESOURCES = [KEY.font, KEY.xObject, name('ExtGState')];
const PAGE_ONLY_ENTRIES = ['B', 'AA', 'PieceInfo', 'Metadata', 'Thumb', 'DPart'].map(name);
const ANNOTATION_BACK_REFERENCES = ['P', 'Parent', 'IRT', 'Popup', 'DPart'].map(name);
const FORM_ACTIONS = ['ResetForm', 'SubmitForm'].map(name);
/**
 * Actions whose whole payload stays inside a copy. Every other kind (media, 3D views, layer
 * states, scripts, other files, threads, document parts) carries what it plays or names along,
 * whether or not its target is copied, and goes.
 */
const ACTIONS_KEPT = ['URI', 'Named', 'GoTo', 'Hide', ...FORM_ACTIONS.map((type) => type.decodeText())].map(name);

/** The value, or the object it refers to, when that is of the given type. */
function resolveAs<T>(context: PDFContext, value: PDFObject | undefined, type: Function & { prototype: T }): T | undefined {
  const resolved = value === undefined ? undefined : context.lookup(value);
  return resolved instanceof type ? (resolved as T) : undefined;
}

/** Where the pages of one source land in the output being built. */
export type PageTargets = ReadonlyMap<number, PDFRef>;

/** A page's copy, and the resources it lacks because their content could not be read. */
export interface CopiedPage {
  leaf: PDFPageLeaf;
  unread: ResourceEntry[];
}

/**
 * The optional-content groups (layers) of one source that its copies carry, as the output's
 * references, with what the source's default configuration says of them.
 */
export interface CarriedLayers {
  groups: PDFRef[];
  hidden: Set<PDFRef>;
  order?: PDFObject[];
  locked: PDFRef[];
  radioButtons: PDFRef[][];
}

/** The page is not in the source as the writer reads it. */
export class PageNotFound extends Error {}

/**
 * The page's content cannot be read, so what it takes from resources it shares with pages
 * left out of the output is unknown: it must not be copied as it is.
 */
export class PageContentUnreadable extends Error {}

/** The writer cannot read the page as the renderer shows it: it must not be copied as it reads it. */
export class PageReadOtherwise extends PageContentUnreadable {}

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
  private readonly pages: Array<SourcePage | undefined>;
  /** Objects that have their reference in the output but not yet their copy. */
  private readonly uncopied: Array<[PDFRef, PDFObject]> = [];
  /** Set when the output leaves pages of this source out: resources are then narrowed. */
  private pruner?: ResourcePruner;
  /** Annotations of pages left out, and form fields: no copy refers to them. */
  private readonly foreign = new Set<PDFRef>();
  /** Copies of forms, patterns, appearances and Type 3 fonts that lack resources they could not read. */
  private readonly unreadByCopy = new Map<PDFObject, readonly ResourceEntry[]>();
  private readonly targetRefs: ReadonlySet<PDFRef>;
  /** Copied pages that the writer reads otherwise than the renderer shows them. */
  private readonly readOtherwise: ReadonlySet<number>;

  private constructor(
    private readonly sourceName: string,
    private readonly context: PDFContext,
    { pages, disagreeing }: AgreedPages,
    private readonly dest: PDFContext,
    private readonly targets: PageTargets,
  ) {
    this.pages = pages;
    this.readOtherwise = disagreeing;
    this.targetRefs = new Set(targets.values());
  }

  /**
   * What the copies need to know of the pages copied and those left out, a few pages at a time.
   * `wantedPages`: the pages of this source that the output holds as copies; every other page is
   * left out (or only its picture is kept), and nothing of it may travel along.
   */
  private *prepare(wantedPages: ReadonlySet<number>): Steps<this> {
    // A page read otherwise than the renderer shows it goes out as a picture: nothing of it is copied.
    const copiedPages = new Set([...wantedPages].filter((index) => !this.readOtherwise.has(index)));
    const leftOut: number[] = [];
    for (const [index, page] of this.pages.entries()) {
      if (index % PAGES_PER_CHANCE === 0) yield;
      if (page?.ref && !this.pageIndexByRef.has(page.ref)) this.pageIndexByRef.set(page.ref, index);
      if (!copiedPages.has(index)) leftOut.push(index);
    }
    if (leftOut.length > 0) this.pruner = new ResourcePruner(this.context);
    yield* this.findForeignObjects(leftOut, copiedPages);
    return this;
  }

  /** `renderer`: the renderer's document of the source, let go of here once the pages are checked. */
  static async load(
    source: Source,
    dest: PDFContext,
    targets: PageTargets,
    copiedPages: ReadonlySet<number>,
    renderer: RendererDocument = rendererDocument(source, copiedPages),
  ): Promise<SourceCopier> {
    try {
      const context = await parseSource(source);
      const agreed = await agreedPages(renderer, context, await pagesAsViewed(context), copiedPages);
      return await pacedSteps(new SourceCopier(source.name, context, agreed, dest, targets).prepare(copiedPages));
    } finally {
      renderer.done();
    }
  }

  /** A copy of page `pageIndex` for the output, with only what belongs to it. */
  copyPage(pageIndex: number): CopiedPage {
    if (this.readOtherwise.has(pageIndex)) throw new PageReadOtherwise(`page ${pageIndex + 1}`);
    const original = this.pages[pageIndex]?.node;
    if (!original) throw new PageNotFound(`page ${pageIndex + 1} of ${this.pages.length}`);
    const page = original.clone();
    for (const key of INHERITABLE_ENTRIES) {
      const inherited = inheritedEntry(this.context, original, key);
      if (!page.get(key) && inherited) page.set(key, inherited);
    }
    page.delete(KEY.parent);
    for (const key of PAGE_ONLY_ENTRIES) page.delete(key);
    this.keepDrawable(page);

    const annotations = this.annotationsToKeep(page);
    if (annotations.length > 0) page.set(KEY.annots, this.context.obj(annotations));
    else page.delete(KEY.annots);

    const resources = this.dictAt(page, KEY.resources);
    const narrowed = resources && this.pruner ? this.narrowed(resources, page, pageIndex) : undefined;
    if (narrowed) page.set(KEY.resources, narrowed.resources);
    const copy = this.copyDirect(page) as PDFDict;
    this.copyUncopied();
    const leaf = PDFPageLeaf.fromMapWithContext(new Map(copy.entries()), this.dest);
    leaf.set(KEY.type, KEY.page);
    return { leaf, unread: [...(narrowed?.unread ?? []), ...this.unreadReachedFrom(copy)] };
  }

  /**
   * What the copies reachable from a page's copy lack; shared ones count for every page that
   * paints them. Nothing is walked while nothing was left out.
   */
  private unreadReachedFrom(pageCopy: PDFDict): ResourceEntry[] {
    if (this.unreadByCopy.size === 0) return [];
    const unread: ResourceEntry[] = [];
    walkObjects(
      this.dest,
      [pageCopy],
      (value) => unread.push(...(this.unreadByCopy.get(value) ?? [])),
      // Other pages of the output are not part of this one.
      (ref) => !this.targetRefs.has(ref),
    );
    return unread;
  }

  /**
   * The layers of this source that the copies made so far use (in content, forms or
   * annotations), with their default states, order, locks and radio-button groups; nothing of
   * the others, not even their names. Undefined when the copies use none.
   */
  carriedLayers(): CarriedLayers | undefined {
    const catalog = resolveAs(this.context, this.context.trailerInfo.Root, PDFDict);
    const properties = catalog && this.dictAt(catalog, KEY.ocProperties);
    const listed = resolveAs(this.context, properties?.get(KEY.ocgs), PDFArray)?.asArray() ?? [];
    const carried = new Map<PDFRef, PDFRef>();
    for (const group of listed) {
      const copy = group instanceof PDFRef ? this.copies.get(group) : undefined;
      if (copy && !carried.has(group as PDFRef)) carried.set(group as PDFRef, copy);
    }
    if (carried.size === 0) return undefined;
    const config = this.dictAt(properties!, KEY.defaultConfig);
    const refsIn = (key: PDFName, within: PDFDict | undefined = config) =>
      (resolveAs(this.context, within?.get(key), PDFArray)?.asArray() ?? []).flatMap((entry) => {
        const copy = entry instanceof PDFRef ? carried.get(entry) : undefined;
        return copy ? [copy] : [];
      });
    // As viewers read it: the base state, then the groups turned on, then those turned off.
    const hidden = new Set(this.context.lookup(config?.get(KEY.baseState)) === KEY.off ? carried.values() : []);
    for (const group of refsIn(KEY.on)) hidden.delete(group);
    for (const group of refsIn(KEY.off)) hidden.add(group);
    const radioButtons = (resolveAs(this.context, config?.get(KEY.rbGroups), PDFArray)?.asArray() ?? []).flatMap((entry) => {
      const set = resolveAs(this.context, entry, PDFArray);
      const kept = set ? set.asArray().flatMap((group) => (group instanceof PDFRef && carried.has(group) ? [carried.get(group)!] : [])) : [];
      return kept.length > 0 ? [kept] : [];
    });
    const order = config?.has(KEY.order) ? this.narrowedOrder(config.get(KEY.order)!, carried, 0) : undefined;
    return { groups: [...carried.values()], hidden, order: order ?? (config?.has(KEY.order) ? [] : undefined), locked: refsIn(KEY.locked), radioButtons };
  }

  /**
   * The layer panel's order with only the carried groups; a list whose groups all went goes
   * with its label. Undefined when nothing of it stays.
   */
  private narrowedOrder(value: PDFObject, carried: ReadonlyMap<PDFRef, PDFRef>, depth: number): PDFObject[] | undefined {
    const list = resolveAs(this.context, value, PDFArray);
    if (!list || depth > 32) return undefined;
    const kept: PDFObject[] = [];
    let groups = 0;
    for (const [index, entry] of list.asArray().entries()) {
      const resolved = this.context.lookup(entry);
      if (entry instanceof PDFRef && carried.has(entry)) {
        kept.push(carried.get(entry)!);
        groups += 1;
      } else if (resolved instanceof PDFArray) {
        const nested = this.narrowedOrder(resolved, carried, depth + 1);
        if (nested) {
          kept.push(this.dest.obj(nested));
          groups += 1;
        }
      } else if (index === 0 && (resolved instanceof PDFString || resolved instanceof PDFHexString)) {
        // The label of a nested list: it stays while a group of the list stays.
        kept.push(resolved.clone());
      }
    }
    return groups > 0 ? kept : undefined;
  }

  /**
   * Drops what the writer could not draw on: resources that are no dictionary, content
   * that is no stream, a rotation that is no number, a box that is no box. A viewer
   * ignores these too.
   */
  private keepDrawable(page: PDFDict): void {
    const context = this.context;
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
    const annots = resolveAs(this.context, page.get(KEY.annots), PDFArray);
    if (!annots) return [];
    const kept: PDFObject[] = [];
    for (let index = 0; index < annots.size(); index += 1) {
      const entry = annots.get(index);
      const annotation = resolveAs(this.context, entry, PDFDict);
      if (!annotation || (entry instanceof PDFRef && this.foreign.has(entry))) continue;
      for (const key of ANNOTATION_BACK_REFERENCES) annotation.delete(key);
      const isLink = annotation.get(KEY.subtype) === name('Link');
      if (!this.keepOnlyWhatIsInBuild(annotation) && isLink) continue;
      kept.push(entry);
    }
    return kept;
  }

  /**
   * Points the annotation's destination at a page of this build, resolving named
   * destinations (the output has no name tree), and keeps only the actions that stay
   * within the build; false when its destination or its action went.
   */
  private keepOnlyWhatIsInBuild(annotation: PDFDict): boolean {
    if (annotation.has(KEY.dest)) {
      const target = this.explicitDestination(annotation.get(KEY.dest));
      if (target && this.isInBuild(target)) {
        annotation.set(KEY.dest, target);
        return true;
      }
      annotation.delete(KEY.dest);
      return false;
    }
    let whole = true;
    for (const key of [KEY.action, KEY.linkAction]) {
      const actions = annotation.get(key);
      if (actions === undefined) continue;
      const kept = this.actionsInBuild(actions);
      if (kept !== actions) whole = false;
      if (kept) annotation.set(key, kept);
      else annotation.delete(key);
    }
    const events = resolveAs(this.context, annotation.get(KEY.additionalActions), PDFDict);
    if (events) {
      const kept = PDFDict.withContext(this.context);
      for (const [event, actions] of events.entries()) {
        const stays = this.actionsInBuild(actions);
        if (stays) kept.set(event, stays);
      }
      if (kept.keys().length > 0) annotation.set(KEY.additionalActions, kept);
      else annotation.delete(KEY.additionalActions);
    }
    return whole || annotation.has(KEY.action);
  }

  /**
   * An action with its chain of next actions as it may stay in the copy: the value itself
   * when every action stays unchanged, else the remaining actions in the order they run;
   * undefined when none remains. The chain is walked without recursion: it can be long.
   */
  private actionsInBuild(value: PDFObject): PDFObject | undefined {
    const order: PDFDict[] = [];
    const seen = new Set<PDFDict>();
    const pending: PDFObject[] = [value];
    while (pending.length > 0) {
      const entry = this.context.lookup(pending.pop());
      if (entry instanceof PDFArray) {
        for (let index = entry.size() - 1; index >= 0; index -= 1) pending.push(entry.get(index));
      } else if (entry instanceof PDFDict && !seen.has(entry)) {
        seen.add(entry);
        order.push(entry);
        const next = entry.get(KEY.next);
        if (next !== undefined) pending.push(next);
      }
    }
    const kept = order.map((action) => this.actionInBuild(action));
    if (kept.every((action, index) => action === order[index])) return value;
    const remaining = kept.filter((action): action is PDFDict => action !== undefined).map((action) => {
      const alone = action.clone();
      alone.delete(KEY.next);
      return alone;
    });
    if (remaining.length === 0) return undefined;
    const [first, ...rest] = remaining;
    if (rest.length > 0) first.set(KEY.next, this.context.obj(rest));
    return first;
  }

  /** The action as it may stay, a changed copy of it, or undefined when it reaches only what the copy lacks. */
  private actionInBuild(action: PDFDict): PDFDict | undefined {
    const type = this.context.lookup(action.get(KEY.actionType));
    if (!ACTIONS_KEPT.includes(type as PDFName)) return undefined;
    if (type === name('GoTo')) {
      const target = this.explicitDestination(action.get(KEY.destination));
      if (!target || !this.isInBuild(target)) return undefined;
      // A structure destination leads through its element's parents to the whole structure tree.
      if (action.get(KEY.destination) === target && !action.has(KEY.structureDestination)) return action;
      const copy = action.clone();
      copy.set(KEY.destination, target);
      copy.delete(KEY.structureDestination);
      return copy;
    }
    // Annotations to hide, fields to reset or submit: only those in the copy may stay.
    const key = type === name('Hide') ? KEY.target : FORM_ACTIONS.includes(type as PDFName) ? KEY.fields : undefined;
    if (!key || !action.has(key)) return action;
    const listed = this.context.lookup(action.get(key));
    const entries = listed instanceof PDFArray ? listed.asArray() : [action.get(key)!];
    // A name is a form field's; the copy has no form fields.
    const staying = entries.filter((entry) => entry instanceof PDFRef && !this.foreign.has(entry) && this.context.lookup(entry) instanceof PDFDict);
    if (staying.length === entries.length) return action;
    if (staying.length === 0) return undefined;
    const copy = action.clone();
    copy.set(key, listed instanceof PDFArray ? this.context.obj(staying) : staying[0]);
    return copy;
  }

  private isInBuild(destination: PDFArray): boolean {
    const page = destination.get(0);
    if (!(page instanceof PDFRef)) return false;
    const index = this.pageIndexByRef.get(page);
    return index !== undefined && this.targets.has(index);
  }

  private explicitDestination(value: PDFObject | undefined, depth = 0): PDFArray | undefined {
    const context = this.context;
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
    const context = this.context;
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

  /**
   * The page's resources narrowed to what its content names; a page whose content cannot be
   * read must not be copied, one too large to look through is refused.
   */
  private narrowed(resources: PDFDict, page: PDFDict, pageIndex: number): Narrowed {
    const contents = this.context.lookup(page.get(KEY.contents));
    const entries = contents instanceof PDFArray ? contents.asArray() : contents ? [contents] : [];
    const streams = entries.map((entry) => this.context.lookup(entry));
    try {
      if (!streams.every((stream): stream is PDFRawStream => stream instanceof PDFRawStream)) throw new ContentUnreadable();
      return this.pruner!.narrow(resources, streams, true);
    } catch (failure) {
      if (failure instanceof ContentUnreadable) throw new PageContentUnreadable(`page ${pageIndex + 1}`);
      if (failure instanceof ContentTooLarge) throw new EngineFailure(engineMessages.pageContentTooLarge(this.sourceName, pageIndex + 1));
      throw failure;
    }
  }

  /**
   * Annotations of the pages left out, and every node of the form-field tree that is not
   * itself an annotation of a copied page: the output has no form, and a field reaches its
   * widgets on every page.
   */
  private *findForeignObjects(leftOut: readonly number[], copiedPages: ReadonlySet<number>): Steps<void> {
    const annotationsOf = (index: number) => resolveAs(this.context, this.pages[index]?.node.get(KEY.annots), PDFArray)?.asArray() ?? [];
    const copiedAnnotations = new Set<PDFObject>();
    for (const [count, index] of [...copiedPages].entries()) {
      if (count % PAGES_PER_CHANCE === 0) yield;
      for (const entry of annotationsOf(index)) copiedAnnotations.add(entry);
    }
    const foreign = this.foreign;
    for (const [count, index] of leftOut.entries()) {
      if (count % PAGES_PER_CHANCE === 0) yield;
      for (const entry of annotationsOf(index)) if (entry instanceof PDFRef && !copiedAnnotations.has(entry)) foreign.add(entry);
    }
    const catalog = resolveAs(this.context, this.context.trailerInfo.Root, PDFDict);
    const form = catalog && this.dictAt(catalog, KEY.acroForm);
    const pending = [...(resolveAs(this.context, form?.get(KEY.fields), PDFArray)?.asArray() ?? [])];
    while (pending.length > 0) {
      const entry = pending.pop()!;
      if (!(entry instanceof PDFRef) || foreign.has(entry) || copiedAnnotations.has(entry)) continue;
      const field = resolveAs(this.context, entry, PDFDict);
      if (!field) continue;
      foreign.add(entry);
      pending.push(...(resolveAs(this.context, field.get(KEY.kids), PDFArray)?.asArray() ?? []));
    }
  }

  private dictAt(dict: PDFDict, key: PDFName): PDFDict | undefined {
    return resolveAs(this.context, dict.get(key), PDFDict);
  }

  private copyValue(value: PDFObject): PDFObject {
    if (!(value instanceof PDFRef)) return this.copyDirect(value);
    const known = this.copies.get(value);
    if (known) return known;
    const resolved = this.context.lookup(value);
    const pageIndex = this.pageIndexByRef.get(value);
    if (pageIndex !== undefined || resolved instanceof PDFPageLeaf) {
      return (pageIndex !== undefined && this.targets.get(pageIndex)) || PDFNull;
    }
    if (resolved === undefined || resolved instanceof PDFPageTree || resolved instanceof PDFCatalog || this.foreign.has(value)) return PDFNull;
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
      const resources = this.narrowedOwn(value, copy);
      for (const [key, entry] of value.entries()) {
        copy.set(key, this.copyValue(key === KEY.resources && resources ? resources : entry));
      }
      return copy;
    }
    if (value instanceof PDFArray) {
      const copy = value.clone(this.dest);
      for (let index = 0; index < value.size(); index += 1) copy.set(index, this.copyValue(value.get(index)));
      return copy;
    }
    if (value instanceof PDFStream) {
      // A raw stream's bytes are shared rather than copied: neither document changes them, and
      // the writer copies them once, into the file.
      const copy = value instanceof PDFRawStream ? PDFRawStream.of(PDFDict.withContext(this.dest), value.contents) : value.clone(this.dest);
      // A form, pattern or appearance takes along only what its own content names.
      const resources = this.narrowedOwn(value, copy);
      for (const [key, entry] of value.dict.entries()) {
        copy.dict.set(key, this.copyValue(key === KEY.resources && resources ? resources : entry));
      }
      return copy;
    }
    return value.clone(this.dest);
  }

  /** The owner's own resources narrowed, noting on its copy what it lacks. */
  private narrowedOwn(owner: PDFDict | PDFStream, copy: PDFObject): PDFDict | undefined {
    const narrowed = this.pruner?.narrowOwn(owner);
    if (narrowed?.unread.length) this.unreadByCopy.set(copy, narrowed.unread);
    return narrowed?.resources;
  }
}

/**
 * The output's optional-content configuration: every layer that its copies use, each shown or
 * hidden by default as in its source, in its source's order, locked where its source locks it.
 * Without it every layer would show, also what the sources hide.
 */
export function carryLayers(catalog: PDFDict, context: PDFContext, copiers: Iterable<SourceCopier>): void {
  const carried = [...copiers].flatMap((copier) => copier.carriedLayers() ?? []);
  if (carried.length === 0) return;
  const groups = carried.flatMap((layers) => layers.groups);
  const hidden = carried.flatMap((layers) => layers.groups.filter((group) => layers.hidden.has(group)));
  const config: Record<string, PDFObject[] | PDFName> = {
    BaseState: KEY.on,
    ON: groups.filter((group) => !hidden.includes(group)),
    OFF: hidden,
  };
  if (carried.some((layers) => layers.order)) config.Order = carried.flatMap((layers) => layers.order ?? layers.groups);
  const locked = carried.flatMap((layers) => layers.locked);
  if (locked.length > 0) config.Locked = locked;
  const radioButtons = carried.flatMap((layers) => layers.radioButtons.map((set) => context.obj(set)));
  if (radioButtons.length > 0) config.RBGroups = radioButtons;
  catalog.set(KEY.ocProperties, context.obj({ OCGs: groups, D: config }));
}

function bytesKey(text: PDFString | PDFHexString): string {
  return String.fromCharCode(...text.asBytes());
}

/**
 * Walks every object reachable from `roots` through values and references, following each
 * reference once and only where `follow` allows; `visit` sees every object met. Gives the
 * references followed.
 */
function walkObjects(
  context: PDFContext,
  roots: readonly PDFObject[],
  visit?: (value: PDFObject) => void,
  follow?: (ref: PDFRef) => boolean,
): Set<PDFRef> {
  const followed = new Set<PDFRef>();
  const pending = [...roots];
  while (pending.length > 0) {
    const value = pending.pop()!;
    visit?.(value);
    if (value instanceof PDFRef) {
      if (followed.has(value) || (follow && !follow(value))) continue;
      followed.add(value);
      const resolved = context.lookup(value);
      if (resolved) pending.push(resolved);
    } else {
      pending.push(...innerValues(value));
    }
  }
  return followed;
}

/** Deletes every object that nothing reachable from the trailer refers to. */
export function removeUnreachableObjects(context: PDFContext): void {
  const roots = Object.values(context.trailerInfo).filter((value): value is PDFObject => Boolean(value));
  const reachable = walkObjects(context, roots);
  for (const [ref] of context.enumerateIndirectObjects()) {
    if (!reachable.has(ref)) context.delete(ref);
  }
}
