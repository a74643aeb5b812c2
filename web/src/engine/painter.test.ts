import { expect, test } from 'vitest';
import { dataUrlToBytes, renderTextToPng } from './painter';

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

test('without a canvas the text image is the empty text', () => {
  expect(renderTextToPng('x', '#13203b', 10, 10, 8)).toBe('');
});
