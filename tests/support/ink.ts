/** Where a picture of a page has ink: how many dark pixels, and the box around them. */
export interface Ink {
  count: number;
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/** The ink of a picture whose pixel (x, y) has the grey level `greyAt(x, y)`, 0 black to 255 white. */
export function inkOf(width: number, height: number, greyAt: (x: number, y: number) => number, dark = 160): Ink {
  const ink: Ink = { count: 0, left: width, top: height, right: -1, bottom: -1 };
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      if (greyAt(x, y) >= dark) continue;
      ink.count += 1;
      ink.left = Math.min(ink.left, x);
      ink.right = Math.max(ink.right, x);
      ink.top = Math.min(ink.top, y);
      ink.bottom = Math.max(ink.bottom, y);
    }
  }
  return ink;
}
