import path from 'node:path';
import { describe, expect, test } from 'vitest';
import { decoderLicenceTag, formatLicenceList, packageDirOf, readBundledPackage } from './licences';

const modules = path.resolve(import.meta.dirname, '../../../node_modules');

describe('licence list', () => {
  test.each([
    ['assets/openjpeg.wasm', 'OPENJPEG'],
    ['assets/jbig2-Ab12_c.wasm', 'JBIG2'],
    ['qcms_bg.wasm', 'QCMS'],
  ])('the decoder %s is licensed as %s', (file, tag) => {
    expect(decoderLicenceTag(file)).toBe(tag);
  });

  test.each([
    ['/r/node_modules/react/cjs/react.production.js', '/r/node_modules/react'],
    ['/r/node_modules/@pdf-lib/upng/dist/upng.js', '/r/node_modules/@pdf-lib/upng'],
    ['/r/node_modules/pdf-lib/node_modules/tslib/tslib.es6.js', '/r/node_modules/pdf-lib/node_modules/tslib'],
    ['\0/r/node_modules/lucide-react/dist/esm/icons/house.js?commonjs-proxy', '/r/node_modules/lucide-react'],
    ['C:\\r\\node_modules\\pako\\index.js', 'C:/r/node_modules/pako'],
    ['/r/web/src/App.tsx', null],
    ['\0vite/preload-helper.js', null],
  ])('%s belongs to %s', (id, dir) => {
    expect(packageDirOf(id)).toBe(dir);
  });

  test('names every package with version and licence, followed by its licence texts', () => {
    const packages = ['react', 'pdfjs-dist', '@cantoo/pdf-lib'].map((name) => readBundledPackage(path.join(modules, name), ['OPENJPEG']));
    const text = formatLicenceList(packages);
    expect(text).toMatch(/^Tormelbrook PDF – Lizenzen der enthaltenen Bibliotheken\n/);
    expect(text).toMatch(/^- @cantoo\/pdf-lib 2\.11\.1 \(MIT\)$/m);
    expect(text).toMatch(/^- pdfjs-dist 5\.6\.205 \(Apache-2\.0\)$/m);
    expect(text).toMatch(/^- react 19\.3\.1 \(MIT\)$/m);
    expect(text).toContain('Apache License');
    expect(text).toContain('Copyright (c) Meta Platforms');
    // pdf.js's WebAssembly decoders come with their own licences.
    expect(text).toContain('[wasm/LICENSE_OPENJPEG]');
    expect(text).toContain('[wasm/LICENSE_PDFJS_OPENJPEG]');
    expect(text).not.toContain('LICENSE_QCMS');
    expect(text.indexOf('- @cantoo/pdf-lib')).toBeLessThan(text.indexOf('- react'));
  });
});
