import { readFileSync } from 'node:fs';
import path from 'node:path';
import type { Plugin } from 'vite';
import { DESKTOP_HOST, DESKTOP_SCHEME } from '../shared/product.ts';

const TEMPLATE_PATH = path.resolve(import.meta.dirname, '../../sw.js');

/** The service worker as served: the template with the desktop host name and scheme filled in. */
export function renderServiceWorker(template = readFileSync(TEMPLATE_PATH, 'utf8')): string {
  return template
    .replaceAll('__TORMELBROOK_DESKTOP_HOST__', JSON.stringify(DESKTOP_HOST))
    .replaceAll('__TORMELBROOK_DESKTOP_SCHEME__', JSON.stringify(DESKTOP_SCHEME));
}

/** Writes "sw.js" beside the entry page; it is a classic script outside the bundle. */
export function serviceWorkerPlugin(): Plugin {
  return {
    name: 'tormelbrook-service-worker',
    apply: 'build',
    buildStart() {
      this.addWatchFile(TEMPLATE_PATH);
    },
    generateBundle() {
      this.emitFile({ type: 'asset', fileName: 'sw.js', source: renderServiceWorker() });
    },
  };
}
