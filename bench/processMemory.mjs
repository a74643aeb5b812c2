// Memory of a process tree, for the benchmarks. The physical footprint counts every resident
// page once (the union of the page frames in /proc/<pid>/pagemap, which needs root), beside the
// sum of PSS (which swings with whatever else shares those pages on the machine) and of RSS.
import { closeSync, openSync, readFileSync, readSync, readdirSync } from 'node:fs';

const PAGE = 4096;
const MiB = 1024 * 1024;

function parentsOfAll() {
  const parents = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {} // a process that ended meanwhile
  }
  return parents;
}

/** The process and all its descendants. */
export function treePids(rootPid) {
  const parents = parentsOfAll();
  const inTree = (pid) => {
    for (let p = pid; p > 1; p = parents.get(p)) if (p === rootPid) return true;
    return false;
  };
  return [...parents.keys()].filter(inTree);
}

// Adds the frames of every resident page of `pid` to `frames`; false when the kernel hides them.
function addFrames(pid, frames) {
  const smaps = readFileSync(`/proc/${pid}/smaps`, 'utf8');
  const fd = openSync(`/proc/${pid}/pagemap`, 'r');
  let visible = true;
  try {
    let range = null;
    for (const line of smaps.split('\n')) {
      const head = /^([0-9a-f]+)-([0-9a-f]+) /.exec(line);
      if (head) {
        range = [parseInt(head[1], 16) / PAGE, parseInt(head[2], 16) / PAGE];
        continue;
      }
      const rss = /^Rss:\s+(\d+) kB/.exec(line);
      if (!rss || Number(rss[1]) === 0 || !range) continue;
      for (let page = range[0]; page < range[1]; ) {
        const count = Math.min(range[1] - page, 65536);
        const buffer = Buffer.alloc(count * 8);
        const read = readSync(fd, buffer, 0, buffer.length, page * 8);
        for (let at = 0; at + 8 <= read; at += 8) {
          const high = buffer.readUInt32LE(at + 4);
          if (!(high & 0x80000000)) continue; // not present (or swapped out)
          const frame = (high & 0x7fffff) * 2 ** 32 + buffer.readUInt32LE(at);
          if (frame === 0) visible = false;
          else frames.add(frame);
        }
        page += count;
      }
    }
  } finally {
    closeSync(fd);
  }
  return visible;
}

/** Memory of the given processes in MiB; the footprint is NaN where the kernel hides page frames. */
export function processesMemory(pids) {
  const frames = new Set();
  let rss = 0;
  let pss = 0;
  let visible = true;
  let counted = 0;
  for (const pid of pids) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      rss += Number(/^Rss:\s+(\d+)/m.exec(rollup)[1]);
      pss += Number(/^Pss:\s+(\d+)/m.exec(rollup)[1]);
      visible = addFrames(pid, frames) && visible;
      counted += 1;
    } catch {} // a process that ended meanwhile
  }
  return { processes: counted, footprint: visible ? (frames.size * PAGE) / MiB : NaN, pss: pss / 1024, rss: rss / 1024 };
}

/** Memory of a process and all its descendants, in MiB. */
export function treeMemory(rootPid) {
  return processesMemory(treePids(rootPid));
}

/** The Chromium processes this Node process started, directly or not. */
export function chromiumPids() {
  return treePids(process.pid).filter((pid) => {
    try {
      return /chrom/i.test(readFileSync(`/proc/${pid}/comm`, 'utf8'));
    } catch {
      return false;
    }
  });
}
