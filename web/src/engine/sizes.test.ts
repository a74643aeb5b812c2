import { expect, test } from 'vitest';
import { formatBytes } from './sizes';

const KB = 1024;
const MB = 1024 * 1024;

test.each([
  [0, '0 B'],
  [1000, '1000 B'],
  [1023, '1023 B'],
  [1024, '1,0 KB'],
  [1536, '1,5 KB'],
  // 1075.2 bytes would be 1.05 KB: whole bytes fall just below or above the half.
  [1075, '1,0 KB'],
  [1076, '1,1 KB'],
  [Math.round(99.95 * KB), '100,0 KB'],
  [100 * KB - 1, '100,0 KB'],
  [100 * KB, '100 KB'],
  [150 * KB, '150 KB'],
  [150 * KB + 512, '151 KB'],
  [150 * KB + 511, '150 KB'],
  [MB - 1, '1024 KB'],
  [MB, '1,00 MB'],
  [MB + 5 * KB, '1,00 MB'],
  [Math.floor(1.005 * MB), '1,00 MB'],
  [Math.ceil(1.005 * MB), '1,01 MB'],
  [2.5 * MB, '2,50 MB'],
  [5 * MB, '5,00 MB'],
  [10 * MB - 1, '10,00 MB'],
  [10 * MB, '10,0 MB'],
  // Exact halves go up, not to the even neighbour.
  [123.25 * MB, '123,3 MB'],
  [2.125 * MB, '2,13 MB'],
  [2048 * MB, '2048,0 MB'],
])('%i bytes read %s', (bytes, text) => {
  expect(formatBytes(bytes)).toBe(text);
});
