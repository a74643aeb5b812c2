import { BaseSequencer } from 'vitest/node';

/** One test file of a project, as vitest hands it to a sequencer. */
type TestFile = Parameters<BaseSequencer['sort']>[0][number];

/**
 * End-to-end files that take longest, the longest first. Without results of an earlier run (a
 * clean clone, as in CI) vitest starts the largest files first, and a short file of long tests
 * (the flings through hundreds of pages) then started last and ran minutes after all others.
 */
export const SLOW_E2E_FILES = ['editor', 'annotations', 'saved-as-shown', 'compress', 'long-scroll'];

const slowRank = (file: TestFile) => {
  const rank = SLOW_E2E_FILES.findIndex((name) => file.moduleId.endsWith(`/${name}.e2e.test.ts`));
  return rank < 0 ? SLOW_E2E_FILES.length : rank;
};

/** Vitest's own order (projects apart, failed and then longer files first), with the slow files moved to the front of their project. */
export class SlowFilesFirst extends BaseSequencer {
  override async sort(files: TestFile[]): Promise<TestFile[]> {
    const sorted = await super.sort(files);
    const projectOrder = new Map<string, number>();
    for (const file of sorted) if (!projectOrder.has(file.project.name)) projectOrder.set(file.project.name, projectOrder.size);
    // Array sorting is stable: the other files keep vitest's order.
    return sorted.sort((a, b) => projectOrder.get(a.project.name)! - projectOrder.get(b.project.name)! || slowRank(a) - slowRank(b));
  }
}
