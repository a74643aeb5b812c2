import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import type { RolldownOutput } from 'rolldown';
import { describe, expect, test } from 'vitest';
import {
  debianPackagesOf,
  formatDesktopLicenceList,
  formatLicenceList,
  licencesOfShippedFiles,
  packageDirOf,
  readBundledPackage,
  readDebianPackage,
} from './licences';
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

  // The list a real build writes: every package whose code is in its chunks, and every package
  // whose data files it ships, is named.
  test('a real build names every package with code or data in it', { timeout: 180_000 }, async () => {
    const { build } = await import('vite');
    const result = await build({
      configFile: path.resolve(import.meta.dirname, '../../../vite.config.ts'),
      logLevel: 'silent',
      build: { write: false },
    });
    const output = (Array.isArray(result) ? result[0] : result) as RolldownOutput;
    const list = output.output.find((file) => file.fileName === 'LIZENZEN.txt');
    if (list?.type !== 'asset') throw new Error('the build wrote no LIZENZEN.txt');
    const named = new Set([...String(list.source).matchAll(/^- (\S+) /gm)].map(([, name]) => name));
    const shipped = new Set<string>();
    for (const file of output.output) {
      if (file.type === 'chunk') {
        for (const id of file.moduleIds) {
          const dir = packageDirOf(id);
          if (dir) shipped.add(JSON.parse(readFileSync(path.join(dir, 'package.json'), 'utf8')).name);
        }
      } else {
        const origin = libraryFileOrigin(file.fileName);
        if (origin) shipped.add(origin.packageName);
      }
    }
    expect(shipped.size).toBeGreaterThan(5);
    expect([...shipped].filter((name) => !named.has(name))).toEqual([]);
    expect([...named].filter((name) => !shipped.has(name))).toEqual([]);
  });

  // dpkg reads its whole file database each time: seconds on a busy machine.
  test('the packages of library files are found by either name of a file under merged /usr', { timeout: 120_000 }, () => {
    // libc is installed as /lib/…, and found as /usr/lib/… too; a file of no package is an error.
    const libc = execFileSync('g++', ['-print-file-name=libc.so.6'], { encoding: 'utf8' }).trim();
    expect(debianPackagesOf([libc, '/usr/include/nlohmann/json.hpp', '/usr/lib/x86_64-linux-gnu/libz.so'])).toEqual([
      'libc6',
      'nlohmann-json3-dev',
      'zlib1g',
    ]);
    expect(() => debianPackagesOf(['/etc/hostname'])).toThrow('no Debian package installed /etc/hostname');
  });

  test('the desktop list is the web list, then each system package with its copyright file', () => {
    const text = formatDesktopLicenceList('Tormelbrook PDF – Lizenzen der enthaltenen Bibliotheken\n\n- react 19.3.1 (MIT)\n', [
      readDebianPackage('libsodium23'),
      readDebianPackage('zlib1g'),
    ]);
    expect(text).toMatch(/^Tormelbrook PDF – Lizenzen der enthaltenen Bibliotheken\n\n- react 19\.3\.1 \(MIT\)\n\n\n=+\nTormelbrook PDF für Linux – Bibliotheken des Systems\n/);
    expect(text).toMatch(/^- libsodium23 \S+ \(ISC\)$/m);
    expect(text).toMatch(/^- zlib1g \S+ \(Zlib\)$/m);
    expect(text.indexOf('- libsodium23')).toBeLessThan(text.indexOf('- zlib1g'));
    expect(text).toContain(readFileSync('/usr/share/doc/zlib1g/copyright', 'utf8').trim());
  });

  test('packages of one source give their shared copyright file once', () => {
    const text = formatDesktopLicenceList('Liste\n', [readDebianPackage('libwebkitgtk-6.0-4'), readDebianPackage('libjavascriptcoregtk-6.0-1')]);
    const copyright = readFileSync('/usr/share/doc/libwebkitgtk-6.0-4/copyright', 'utf8').trim();
    expect(text.split(copyright)).toHaveLength(2);
    expect(text).toContain('libwebkitgtk-6.0-4 ');
    expect(text).toMatch(/libwebkitgtk-6\.0-4 \S+\nLizenz: [^\n]+\n[^\n]*\n-+\n\n\(Derselbe Text wie bei libjavascriptcoregtk-6\.0-1\.\)/);
  });
});
