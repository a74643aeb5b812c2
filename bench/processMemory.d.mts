export interface TreeMemory {
  processes: number;
  /** MiB of resident pages, each counted once; NaN where the kernel hides page frames. */
  footprint: number;
  pss: number;
  rss: number;
}
export function treePids(rootPid: number): number[];
export function processesMemory(pids: readonly number[]): TreeMemory;
export function treeMemory(rootPid: number): TreeMemory;
export function chromiumPids(): number[];
