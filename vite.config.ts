import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

// The desktop program embeds dist/ file by file, so the build stays small and flat:
// one script bundle, one style sheet, the pdf.js worker and its wasm decoders.
export default defineConfig({
  root: 'web',
  base: './',
  publicDir: 'public',
  plugins: [react()],
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: false,
    sourcemap: false,
    rollupOptions: {
      output: {
        inlineDynamicImports: true,
      },
    },
  },
  preview: {
    host: '127.0.0.1',
  },
});
