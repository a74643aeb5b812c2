import { readFileSync } from 'node:fs';
import path from 'node:path';
import type { Plugin } from 'vite';
import { LIBRARY_FOLDER } from '../shared/libraryAssets.ts';
import { DESKTOP_HOST, DESKTOP_SCHEME } from '../shared/product.ts';

const TEMPLATE_PATH = path.resolve(import.meta.dirname, '../../sw.js');

/**
 * The entry page, by the address a start or a reload asks for: the worker's own folder. The first
 * visit fetched it before the worker was there, so without this a reload without network fails
 * until a second visit has passed through the worker.
 */
const ENTRY_PAGE = './';

/**
 * The service worker as served: the template with the desktop host name and scheme filled in,
 * and the files it fetches in advance (the entry page, then paths of the build, relative to the worker).
 */
export function renderServiceWorker(precached: readonly string[] = [], template = readFileSync(TEMPLATE_PATH, 'utf8')): string {
  return template
    .replaceAll('__TORMELBROOK_DESKTOP_HOST__', JSON.stringify(DESKTOP_HOST))
    .replaceAll('__TORMELBROOK_DESKTOP_SCHEME__', JSON.stringify(DESKTOP_SCHEME))
    .replaceAll('__TORMELBROOK_PRECACHED__', JSON.stringify([ENTRY_PAGE, ...precached.map((file) => `./${file}`)]));
}

/**
 * The library data, the style sheet the entry page names, and the scripts (the entry script and
 * those the page loads only after its first paint: the document side and the workers): a page
 * that needs them offline finds them, even when the visit that installed the worker fetched them
 * before the worker was there, or went offline before the page had fetched them.
 */
export function isFetchedInAdvance(file: string): boolean {
  return file.startsWith(`${LIBRARY_FOLDER}/`) || /^assets\/[^/]+\.(m?js|css)$/.test(file);
}

/**
 * Writes "sw.js" beside the entry page; it is a classic script outside the bundle. It fetches
 * the library data in advance, so it must come after the plugin that copies that data.
 */
export function serviceWorkerPlugin(): Plugin {
  return {
    name: 'tormelbrook-service-worker',
    apply: 'build',
    // After the bundler's own plugins: the style sheet is emitted only in their last step.
    enforce: 'post',
    buildStart() {
      this.addWatchFile(TEMPLATE_PATH);
    },
    generateBundle(_options, bundle) {
      const precached = Object.keys(bundle).filter(isFetchedInAdvance).sort();
      this.emitFile({ type: 'asset', fileName: 'sw.js', source: renderServiceWorker(precached) });
    },
  };
}
