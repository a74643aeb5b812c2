#!/usr/bin/env node
// Writes the desktop program's licence list at build time: the web build's LIZENZEN.txt, then the
// Debian packages of the libraries the program is built from (the files CMake found in its link
// line, the header-only packages it compiles in and the C++ runtime), each with its copyright file.
// Usage: node scripts/desktop-licences.mjs <dist/LIZENZEN.txt> <output> <library file>...
import { readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';

const [webList, output, ...files] = process.argv.slice(2);
if (!webList || !output || files.length === 0) {
  console.error('usage: node scripts/desktop-licences.mjs <dist/LIZENZEN.txt> <output> <library file>...');
  process.exit(2);
}
// The list's code is the web build's own, in TypeScript: the bundler's runner reads it.
const { module: licences } = await runnerImport(fileURLToPath(new URL('../web/src/packaging/licences.ts', import.meta.url)), {
  configFile: false,
  logLevel: 'silent',
});
const packages = licences.debianPackagesOf(files).map(licences.readDebianPackage);
writeFileSync(output, licences.formatDesktopLicenceList(readFileSync(webList, 'utf8'), packages));
console.log(`desktop licence list: ${packages.length} system packages beside the web build's`);
