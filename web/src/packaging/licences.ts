import { existsSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import type { Plugin } from 'vite';
import { PRODUCT_NAME } from '../shared/product.ts';

export interface BundledPackage {
  name: string;
  version: string;
  license: string;
  homepage: string;
  /** Licence files of the package, each with a caption. */
  texts: { caption: string; text: string }[];
}

const RULE = '-'.repeat(72);

/** The package folder of a bundled module, from the last node_modules segment of its path. */
export function packageDirOf(moduleId: string): string | null {
  const normalised = moduleId.replace(/\\/g, '/').replace(/^\0/, '').split('?')[0];
  const at = normalised.lastIndexOf('/node_modules/');
  if (at < 0) return null;
  const rest = normalised.slice(at + '/node_modules/'.length).split('/');
  const depth = rest[0].startsWith('@') ? 2 : 1;
  if (rest.length <= depth) return null;
  return normalised.slice(0, at + '/node_modules/'.length) + rest.slice(0, depth).join('/');
}

function licenceFiles(dir: string): string[] {
  return readdirSync(dir)
    .filter((file) => /^licen[cs]e(\.(md|txt))?$/i.test(file))
    .sort();
}

/** The licence tag of a pdf.js decoder file, e.g. "openjpeg.wasm" → "OPENJPEG", "qcms_bg.wasm" → "QCMS". */
export function decoderLicenceTag(fileName: string): string {
  return path.basename(fileName, '.wasm').replace(/-[\w-]+$/, '').replace(/_bg$/, '').toUpperCase();
}

/** `shippedDecoders`: the licence tags of the pdf.js WebAssembly decoders in the build. */
export function readBundledPackage(dir: string, shippedDecoders: readonly string[] = []): BundledPackage {
  const manifest = JSON.parse(readFileSync(path.join(dir, 'package.json'), 'utf8'));
  const repository = typeof manifest.repository === 'string' ? manifest.repository : manifest.repository?.url;
  const texts = licenceFiles(dir).map((file) => ({ caption: file, text: readFileSync(path.join(dir, file), 'utf8') }));
  // pdf.js's WebAssembly image decoders come under their own licences.
  if (manifest.name === 'pdfjs-dist') {
    for (const tag of shippedDecoders) {
      for (const file of [`LICENSE_${tag}`, `LICENSE_PDFJS_${tag}`]) {
        const full = path.join(dir, 'wasm', file);
        if (existsSync(full)) texts.push({ caption: `wasm/${file}`, text: readFileSync(full, 'utf8') });
      }
    }
  }
  return {
    name: manifest.name,
    version: manifest.version,
    license: typeof manifest.license === 'string' ? manifest.license : 'siehe Lizenztext',
    homepage: manifest.homepage ?? (repository ? String(repository).replace(/^git\+/, '') : ''),
    texts,
  };
}

export function formatLicenceList(packages: readonly BundledPackage[]): string {
  const sorted = [...packages].sort((a, b) => a.name.localeCompare(b.name));
  const lines = [
    `${PRODUCT_NAME} – Lizenzen der enthaltenen Bibliotheken`,
    '',
    `${PRODUCT_NAME} enthält die folgenden Open-Source-Bibliotheken. Wir danken ihren Autorinnen und Autoren.`,
    '',
    ...sorted.map((pkg) => `- ${pkg.name} ${pkg.version} (${pkg.license})`),
    '',
  ];
  for (const pkg of sorted) {
    lines.push(RULE, `${pkg.name} ${pkg.version}`, `Lizenz: ${pkg.license}`);
    if (pkg.homepage) lines.push(pkg.homepage);
    lines.push(RULE, '');
    for (const { caption, text } of pkg.texts) {
      if (pkg.texts.length > 1) lines.push(`[${caption}]`, '');
      lines.push(text.trim(), '');
    }
  }
  return `${lines.join('\n').trimEnd()}\n`;
}

/** Writes "LIZENZEN.txt" from the packages whose code actually ended up in the bundle. */
export function licenceListPlugin(): Plugin {
  return {
    name: 'tormelbrook-licence-list',
    apply: 'build',
    generateBundle(_options, bundle) {
      const dirs = new Set<string>();
      const decoders: string[] = [];
      for (const output of Object.values(bundle)) {
        if (output.type === 'asset') {
          if (output.fileName.endsWith('.wasm')) decoders.push(decoderLicenceTag(output.fileName));
          continue;
        }
        for (const id of output.moduleIds) {
          const dir = packageDirOf(id);
          if (dir) dirs.add(dir);
        }
      }
      const packages = [...dirs].map((dir) => readBundledPackage(dir, decoders.sort()));
      this.emitFile({ type: 'asset', fileName: 'LIZENZEN.txt', source: formatLicenceList(packages) });
    },
  };
}
