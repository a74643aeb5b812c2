import { expect, test } from 'vitest';
import { dataUrlToBytes, pictureMeasure, renderPictureRun } from './painter';

test.each([
  ['data:image/png;base64,AAEC/w==', [0, 1, 2, 255]],
  ['data:,', []],
  ['no comma at all', []],
])('dataUrlToBytes(%s)', (dataUrl, bytes) => {
  expect([...dataUrlToBytes(dataUrl)]).toEqual(bytes);
});

test.each(['data:image/png;base64,@@@', 'data:image/jpeg;base64,QUJD,REVG'])('dataUrlToBytes(%s) throws', (dataUrl) => {
  expect(() => dataUrlToBytes(dataUrl)).toThrow();
});

test('without a canvas there is no picture, and characters measure one em each', () => {
  const layout = { size: 8, lineHeight: 10, baseline: 7.8, lines: [] };
  expect(renderPictureRun('中', { color: '#13203b' }, layout, 8)).toBeNull();
  expect(pictureMeasure({})('中文', 10)).toBe(20);
});
