import { expect, test } from 'vitest';
import { pageAtProbe } from './currentPage';

test.each([
  ['the sheet whose middle is nearest the probe wins', 300, [0, 250, 500], 1],
  ['on a tie the earlier page wins', 150, [0, 200, 400], 0],
  ['the probe above every sheet picks the first', -500, [0, 250, 500], 0],
  ['the probe below every sheet picks the last', 5000, [0, 250, 500], 2],
])('%s', (_, probe, tops, expected) => {
  // Sheets 100 px high; their middles lie 50 px below their tops.
  const sheets = tops.map((top, index) => ({ index: index * 2, top, height: 100 }));
  expect(pageAtProbe(probe, sheets)).toBe(expected * 2);
});

test('without any sheet there is no page', () => {
  expect(pageAtProbe(0, [])).toBeNull();
});
