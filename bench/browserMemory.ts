import { once } from 'node:events';
import { Worker } from 'node:worker_threads';
import { chromiumPids, processesMemory, type TreeMemory } from './processMemory.mjs';

/** The memory of this run's Chromium now. */
export const chromiumMemory = (): TreeMemory => processesMemory(chromiumPids());

/**
 * Samples Chromium's memory every tenth of a second (a page's decoded scan lives for less than
 * one), in a thread of its own, until stopped; the highest figures seen.
 */
export function sampleMemory(): { stop: () => Promise<TreeMemory> } {
  const sampler = new Worker(new URL('./memorySampler.mjs', import.meta.url));
  const peak = once(sampler, 'message').then(([figures]) => figures as TreeMemory);
  return {
    stop: async () => {
      sampler.postMessage('stop');
      const figures = await peak;
      await sampler.terminate();
      return figures;
    },
  };
}
