import path from 'node:path';
import { describe, expect, test } from 'vitest';
import { formatLicenceList, licencesOfShippedFiles, packageDirOf, readBundledPackage, readDebianPackage } from './licences';
import { libraryFileOrigin } from './libraryAssets';

const modules = path.resolve(import.meta.dirname, '../../../node_modules');

describe('licence list', () => {
  test('the licences of shipped data files are those named after them, or the folder’s plain one', () => {
    const wasm = ['LICENSE_JBIG2', 'LICENSE_OPENJPEG', 'LICENSE_PDFJS_JBIG2', 'LICENSE_PDFJS_OPENJPEG', 'LICENSE_PDFJS_QCMS', 'LICENSE_QCMS', 'jbig2.wasm', 'openjpeg.wasm', 'qcms_bg.wasm'];
    expect(licencesOfShippedFiles(wasm, ['openjpeg.wasm', 'jbig2.wasm'])).toEqual(['LICENSE_JBIG2', 'LICENSE_OPENJPEG', 'LICENSE_PDFJS_JBIG2', 'LICENSE_PDFJS_OPENJPEG']);
    expect(licencesOfShippedFiles(['LICENSE_FOXIT', 'LICENSE_LIBERATION', 'FoxitSerif.pfb'], ['FoxitSerif.pfb'])).toEqual(['LICENSE_FOXIT']);
    expect(licencesOfShippedFiles(['LICENSE', 'Adobe-Japan1-0.bcmap'], ['Adobe-Japan1-0.bcmap'])).toEqual(['LICENSE']);
  });

  test.each([
    ['library/pdfjs-dist/cmaps/UniJIS-UCS2-H.bcmap', { packageName: 'pdfjs-dist', pathInPackage: 'cmaps/UniJIS-UCS2-H.bcmap' }],
    ['library/@fontsource/noto-sans/files/a.woff', { packageName: '@fontsource/noto-sans', pathInPackage: 'files/a.woff' }],
    ['assets/index-Ab12.js', null],
    ['library/pdfjs-dist/loose.txt', null],
  ])('the build file %s comes from %o', (file, origin) => {
    expect(libraryFileOrigin(file)).toEqual(origin);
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
    const shipped: Record<string, string[]> = { 'pdfjs-dist': ['wasm/openjpeg.wasm', 'standard_fonts/FoxitSerif.pfb', 'cmaps/78-H.bcmap'] };
    const packages = ['react', 'pdfjs-dist', '@cantoo/pdf-lib'].map((name) => readBundledPackage(path.join(modules, name), shipped[name]));
    const text = formatLicenceList(packages);
    expect(text).toMatch(/^Tormelbrook PDF – Lizenzen der enthaltenen Bibliotheken\n/);
    expect(text).toMatch(/^- @cantoo\/pdf-lib 2\.11\.1 \(MIT\)$/m);
    expect(text).toMatch(/^- pdfjs-dist 5\.6\.205 \(Apache-2\.0\)$/m);
    expect(text).toMatch(/^- react 19\.3\.1 \(MIT\)$/m);
    expect(text).toContain('Apache License');
    expect(text).toContain('Copyright (c) Meta Platforms');
    // pdf.js's data files come with their own licences.
    expect(text).toContain('[wasm/LICENSE_OPENJPEG]');
    expect(text).toContain('[wasm/LICENSE_PDFJS_OPENJPEG]');
    expect(text).toContain('[standard_fonts/LICENSE_FOXIT]');
    expect(text).toContain('[cmaps/LICENSE]');
    expect(text).not.toContain('LICENSE_QCMS');
    expect(text).not.toContain('LICENSE_LIBERATION');
    expect(text.indexOf('- @cantoo/pdf-lib')).toBeLessThan(text.indexOf('- react'));
  });

  test('a Debian package whose fonts are shipped is named with its installed version, its files’ licence and its copyright file', () => {
    const text = formatLicenceList([readDebianPackage('fonts-liberation2'), readDebianPackage('fonts-dejavu-core')]);
    expect(text).toMatch(/^- fonts-liberation2 2\.1\.\d+-\d+ \(SIL-OFL-1\.1\)$/m);
    expect(text).toMatch(/^- fonts-dejavu-core 2\.37-\d+ \(bitstream-vera\)$/m);
    expect(text).toContain('SIL OPEN FONT LICENSE Version 1.1');
    expect(text).toContain('Bitstream Vera is a trademark of Bitstream, Inc.');
  });
});
