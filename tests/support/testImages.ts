// Images made in browser tests.

/** A PNG whose left half is red and right half blue, to tell which way it stands. */
export function twoColourPng(): string {
  const canvas = document.createElement('canvas');
  canvas.width = 40;
  canvas.height = 20;
  const context = canvas.getContext('2d')!;
  context.fillStyle = '#ff0000';
  context.fillRect(0, 0, 20, 20);
  context.fillStyle = '#0000ff';
  context.fillRect(20, 0, 20, 20);
  return canvas.toDataURL('image/png');
}
