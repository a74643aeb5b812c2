import { expect, test } from 'vitest';

test('the browser layer runs in a real Chromium with a drawing canvas', () => {
  const canvas = document.createElement('canvas');
  canvas.width = 4;
  canvas.height = 4;
  const context = canvas.getContext('2d')!;
  context.fillStyle = '#ff0000';
  context.fillRect(0, 0, 4, 4);
  expect(Array.from(context.getImageData(1, 1, 1, 1).data)).toEqual([255, 0, 0, 255]);
  expect(navigator.userAgent).toMatch(/Chrome/);
});
