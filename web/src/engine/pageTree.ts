import { PDFArray, PDFDict, PDFName, PDFNumber, PDFRef, type PDFContext, type PDFObject } from '@cantoo/pdf-lib';
import { pacedSteps, type Steps } from './writerSpeed';

// The writer must find the very page the viewer shows under each number, also in page trees
// that are broken: nodes that do not say what they are, counts that are wrong, kids that
// are no list, a tree that lists itself. So the viewer's own rules are followed here: with
// a usable count at the root, each page is looked up by counting down the tree, skipping
// whole branches by their counts; when that fails for the last page, the tree is walked
// from the start and the walk ends at the first broken branch. No step recurses, and every
// walk pauses for the page now and then: a tree can hold a hundred thousand pages.

/** Nodes of a walk between two chances to pause. */
const NODES_PER_CHANCE = 256;

const KEY = {
  pages: PDFName.of('Pages'),
  kids: PDFName.of('Kids'),
  count: PDFName.of('Count'),
  type: PDFName.of('Type'),
  page: PDFName.of('Page'),
};

/** A page of the source: its dictionary and, unless it was written inline, its reference. */
export interface SourcePage {
  node: PDFDict;
  ref?: PDFRef;
}

class BrokenTree extends Error {}

function isPage(context: PDFContext, node: PDFDict): boolean {
  return context.lookup(node.get(KEY.type)) === KEY.page || !node.has(KEY.kids);
}

function countOf(context: PDFContext, node: PDFDict): number | undefined {
  const count = context.lookup(node.get(KEY.count));
  return count instanceof PDFNumber && Number.isInteger(count.asNumber()) && count.asNumber() >= 0 ? count.asNumber() : undefined;
}

/** Page `index`, counted down the tree and skipping branches by their counts; throws on a broken branch. */
function* pageByCounting(context: PDFContext, root: PDFDict, rootRef: PDFObject | undefined, index: number): Steps<SourcePage> {
  const pending: PDFObject[] = [root];
  const visited = new Set<PDFRef>(rootRef instanceof PDFRef ? [rootRef] : []);
  let current = 0;
  for (let step = 1; pending.length > 0; step += 1) {
    if (step % NODES_PER_CHANCE === 0) yield;
    const entry = pending.pop()!;
    if (entry instanceof PDFRef) {
      if (visited.has(entry)) throw new BrokenTree('the tree lists itself');
      visited.add(entry);
      const node = context.lookup(entry);
      if (!(node instanceof PDFDict)) throw new BrokenTree('a kid is no dictionary');
      if (isPage(context, node)) {
        if (current === index) return { node, ref: entry };
        current += 1;
        continue;
      }
      pending.push(node);
      continue;
    }
    if (!(entry instanceof PDFDict)) throw new BrokenTree('a kid is no dictionary');
    const count = countOf(context, entry);
    if (count !== undefined && current + count <= index) {
      current += count;
      continue;
    }
    const kids = context.lookup(entry.get(KEY.kids));
    if (!(kids instanceof PDFArray)) {
      if (!isPage(context, entry)) throw new BrokenTree('kids are no list');
      if (current === index) return { node: entry };
      current += 1;
      continue;
    }
    for (let kid = kids.size() - 1; kid >= 0; kid -= 1) pending.push(kids.get(kid));
  }
  throw new BrokenTree('no such page');
}

/** Every page in order, from the start of the tree up to its first broken branch. */
function* pagesUntilBroken(context: PDFContext, root: PDFDict, rootRef: PDFObject | undefined): Steps<SourcePage[]> {
  const pages: SourcePage[] = [];
  const visited = new Set<PDFRef>(rootRef instanceof PDFRef ? [rootRef] : []);
  const branches = [{ node: root, next: 0 }];
  for (let step = 1; branches.length > 0; step += 1) {
    if (step % NODES_PER_CHANCE === 0) yield;
    const branch = branches[branches.length - 1];
    const kids = context.lookup(branch.node.get(KEY.kids));
    if (!(kids instanceof PDFArray)) break;
    if (branch.next >= kids.size()) {
      branches.pop();
      continue;
    }
    const entry = kids.get(branch.next);
    branch.next += 1;
    if (entry instanceof PDFRef) {
      if (visited.has(entry)) break;
      visited.add(entry);
    }
    const node = context.lookup(entry);
    if (!(node instanceof PDFDict)) break;
    if (isPage(context, node)) pages.push({ node, ref: entry instanceof PDFRef ? entry : undefined });
    else branches.push({ node, next: 0 });
  }
  return pages;
}

/** The pages of a document, indexed as the viewer numbers them; a page it cannot show is missing. */
export function pagesAsViewed(context: PDFContext): Promise<Array<SourcePage | undefined>> {
  return pacedSteps(pagesOf(context));
}

function* pagesOf(context: PDFContext): Steps<Array<SourcePage | undefined>> {
  const catalog = context.lookup(context.trailerInfo.Root);
  const rootEntry = catalog instanceof PDFDict ? catalog.get(KEY.pages) : undefined;
  const root = context.lookup(rootEntry);
  if (!(root instanceof PDFDict)) return [];

  const count = countOf(context, root);
  if (count !== undefined && count <= 1) {
    return count === 0 ? [] : [yield* attempt(pageByCounting(context, root, rootEntry, 0))];
  }
  const walked = yield* pagesUntilBroken(context, root, rootEntry);
  if (count === undefined) return walked;
  // A sound tree gives the same pages both ways; counting each page down the tree is for broken ones.
  if (walked.length === count && (yield* branchCountsHold(context, root, rootEntry))) return walked;
  if ((yield* attempt(pageByCounting(context, root, rootEntry, count - 1))) === undefined) return walked;
  const pages: Array<SourcePage | undefined> = [];
  for (let index = 0; index < count; index += 1) {
    pages.push(yield* attempt(pageByCounting(context, root, rootEntry, index)));
    yield;
  }
  return pages;
}

function* attempt(find: Steps<SourcePage>): Steps<SourcePage | undefined> {
  try {
    return yield* find;
  } catch (error) {
    if (error instanceof BrokenTree) return undefined;
    throw error;
  }
}

/** True when every branch's count, where it has one, is the number of pages below it. */
function* branchCountsHold(context: PDFContext, root: PDFDict, rootRef: PDFObject | undefined): Steps<boolean> {
  // Post-order without recursion: a branch's pages are known once all its kids are done.
  const visited = new Set<PDFRef>(rootRef instanceof PDFRef ? [rootRef] : []);
  const stack = [{ node: root, next: 0, pages: 0 }];
  for (let step = 1; stack.length > 0; step += 1) {
    if (step % NODES_PER_CHANCE === 0) yield;
    const branch = stack[stack.length - 1];
    const kids = context.lookup(branch.node.get(KEY.kids));
    if (!(kids instanceof PDFArray)) return false;
    if (branch.next >= kids.size()) {
      stack.pop();
      const count = countOf(context, branch.node);
      if (count !== undefined && count !== branch.pages) return false;
      if (stack.length > 0) stack[stack.length - 1].pages += branch.pages;
      continue;
    }
    const entry = kids.get(branch.next);
    branch.next += 1;
    if (entry instanceof PDFRef) {
      if (visited.has(entry)) return false;
      visited.add(entry);
    }
    const node = context.lookup(entry);
    if (!(node instanceof PDFDict)) return false;
    if (isPage(context, node)) branch.pages += 1;
    else stack.push({ node, next: 0, pages: 0 });
  }
  return true;
}

