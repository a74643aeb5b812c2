import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { licenceListPlugin } from './web/src/packaging/licences.ts';
import { serviceWorkerPlugin } from './web/src/packaging/serviceWorker.ts';

// The desktop program embeds dist/ file by file, so the build stays small and flat:
// one script bundle, one style sheet, the pdf.js worker and its wasm decoders.
export default defineConfig({
  root: 'web',
  base: './',
  publicDir: 'public',
  plugins: [react(), serviceWorkerPlugin(), licenceListPlugin()],
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: false,
    sourcemap: false,
    // pdf.js and pdf-lib make one bundle of about 700 kB; that is expected.
    chunkSizeWarningLimit: 1024,
    rollupOptions: {
      output: {
        inlineDynamicImports: true,
        // pdf.js asks for its wasm decoders by their own names.
        assetFileNames: (asset) =>
          asset.names.some((name) => name.endsWith('.wasm')) ? 'assets/[name][extname]' : 'assets/[name]-[hash][extname]',
      },
    },
  },
  preview: {
    host: '127.0.0.1',
  },
});
