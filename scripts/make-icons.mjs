#!/usr/bin/env node
// Draws the application icons from web/public/icon.svg with Debian's Chromium: the web app's PNGs
// in web/public and the desktop program's icons in icons/ (the files its bundle settings name).
// They are committed; run this again after changing the drawing:
//   node scripts/make-icons.mjs
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { runnerImport } from 'vite';

// The tests' Chromium settings are TypeScript; Node 20 loads them through Vite.
const { module: chromiumSettings } = await runnerImport(path.resolve(import.meta.dirname, '../tests/support/chromium.ts'));
const { chromiumArgs, chromiumPath } = chromiumSettings;

const publicDir = path.resolve(import.meta.dirname, '../web/public');
const desktopIconsDir = path.resolve(import.meta.dirname, '../icons');

/** The images of the desktop program's icon file, each stored as PNG. */
export const ICO_SIZES = [16, 32, 48, 64, 256];

/**
 * An ICO file holding the given PNG images: the 6-byte header, one 16-byte directory entry per
 * image, then the images. (The format is small enough that no library is needed for it.)
 */
export function icoFile(images) {
  const header = Buffer.alloc(6 + 16 * images.length);
  header.writeUInt16LE(0, 0);
  header.writeUInt16LE(1, 2); // an icon, not a cursor
  header.writeUInt16LE(images.length, 4);
  let offset = header.length;
  images.forEach(({ size, png }, index) => {
    const entry = 6 + 16 * index;
    header.writeUInt8(size >= 256 ? 0 : size, entry); // 0 stands for 256
    header.writeUInt8(size >= 256 ? 0 : size, entry + 1);
    header.writeUInt16LE(1, entry + 4); // colour planes
    header.writeUInt16LE(32, entry + 6); // bits per pixel
    header.writeUInt32LE(png.length, entry + 8);
    header.writeUInt32LE(offset, entry + 12);
    offset += png.length;
  });
  return Buffer.concat([header, ...images.map(({ png }) => png)]);
}

/** The maskable variant: full-bleed background, plain inner square, the logo a fifth smaller in the safe zone. */
export function maskableSvg(iconSvg) {
  const logo = iconSvg.match(/<g transform="rotate\(-45 24 22\)"[\s\S]*?<\/g>/)?.[0];
  if (!logo) throw new Error('icon.svg: brand logo group not found');
  const scale = 8.333 * 0.8;
  // Centre the 48 × 44 logo box on the icon's centre.
  const dx = 256 - 24 * scale;
  const dy = 256 - 22 * scale;
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 512 512" fill="none">
  <rect width="512" height="512" fill="#f7f8fa"/>
  <rect x="32" y="32" width="448" height="448" rx="88" fill="#ffffff"/>
  <g transform="translate(${dx.toFixed(3)} ${dy.toFixed(3)}) scale(${scale.toFixed(4)})">
    ${logo}
  </g>
</svg>
`;
}

async function rasterise(page, svg, size) {
  await page.setViewportSize({ width: size, height: size });
  const dataUrl = `data:image/svg+xml;base64,${Buffer.from(svg).toString('base64')}`;
  await page.setContent(
    `<html><body style="margin:0;background:transparent"><img src="${dataUrl}" width="${size}" height="${size}" style="display:block"></body></html>`,
  );
  await page.locator('img').evaluate((img) => img.decode());
  return page.screenshot({ omitBackground: true, clip: { x: 0, y: 0, width: size, height: size } });
}

async function main() {
  const iconSvg = await readFile(path.join(publicDir, 'icon.svg'), 'utf8');
  const browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: chromiumArgs });
  try {
    const page = await browser.newPage({ deviceScaleFactor: 1 });
    const outputs = [
      ['icon-192.png', iconSvg, 192],
      ['icon-512.png', iconSvg, 512],
      ['icon-maskable-512.png', maskableSvg(iconSvg), 512],
    ];
    for (const [name, svg, size] of outputs) {
      await writeFile(path.join(publicDir, name), await rasterise(page, svg, size));
      console.log(`make-icons: ${name} (${size} × ${size})`);
    }
    const desktop = [
      ['32x32.png', 32],
      ['128x128.png', 128],
      ['128x128@2x.png', 256],
      ['icon.png', 512],
    ];
    await mkdir(desktopIconsDir, { recursive: true });
    for (const [name, size] of desktop) {
      await writeFile(path.join(desktopIconsDir, name), await rasterise(page, iconSvg, size));
      console.log(`make-icons: icons/${name} (${size} × ${size})`);
    }
    const images = [];
    for (const size of ICO_SIZES) images.push({ size, png: await rasterise(page, iconSvg, size) });
    await writeFile(path.join(desktopIconsDir, 'icon.ico'), icoFile(images));
    console.log(`make-icons: icons/icon.ico (${ICO_SIZES.join(', ')})`);
  } finally {
    await browser.close();
  }
}

if (import.meta.url === `file://${process.argv[1]}`) await main();
