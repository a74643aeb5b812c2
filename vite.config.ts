import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { libraryAssetsPlugin } from './web/src/packaging/libraryAssets.ts';
import { licenceListPlugin } from './web/src/packaging/licences.ts';
import { serviceWorkerPlugin } from './web/src/packaging/serviceWorker.ts';

/** V8's hint to compile every function of a script as it loads. */
const EAGER_COMPILE_HINT = '//# allFunctionsCalledOnLoad';

// The desktop program embeds dist/ file by file, so the build stays small and flat: the entry
// script, the document side it loads after the first paint (pdf.js, pdf-lib, the engine and the
// document screens), one style sheet, the pdf.js worker, the picture encoder's worker, and the
// library data in library/.
export default defineConfig({
  root: 'web',
  base: './',
  publicDir: 'public',
  // Order matters: the worker's list and the licence list read the library data copied before them.
  plugins: [react(), libraryAssetsPlugin(), serviceWorkerPlugin(), licenceListPlugin()],
  resolve: {
    // fontkit's WOFF2 reader: the shipped fonts are TrueType, so its Brotli decoder stays out.
    alias: [{ find: /^brotli\/decompress\.js$/, replacement: fileURLToPath(new URL('./web/src/packaging/noWoff2Decoder.ts', import.meta.url)) }],
  },
  // pdf.js starts its worker as a module worker.
  worker: {
    format: 'es',
    rollupOptions: {
      output: {
        entryFileNames: (chunk) => (chunk.name === 'pdfWorker' ? 'assets/pdf.worker-[hash].mjs' : 'assets/[name]-[hash].js'),
      },
    },
  },
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: false,
    sourcemap: false,
    // The document side (pdf.js, pdf-lib and the screens) is about 1.5 MB and pdf.js's worker 1.2 MB; that is expected.
    chunkSizeWarningLimit: 1600,
    rolldownOptions: {
      output: {
        // Chromium then compiles the document side's functions while the script loads, off the
        // page's thread, instead of each at its first call: opening the first document otherwise
        // spends a few hundred milliseconds of the page's thread compiling the editor, the engine
        // and the library's drawing code. Placed after minifying, which drops comments; other
        // chunks get none (an empty string would still add a line to each).
        postBanner: (chunk) => (chunk.name === 'documentModules' ? EAGER_COMPILE_HINT : (undefined as unknown as string)),
      },
    },
  },
  preview: {
    host: '127.0.0.1',
  },
});
