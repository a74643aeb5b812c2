// Node fetches no files: the engine reads the shipped text fonts from where they are installed.
// Set where the font module is loaded, so that files that never load it do not pay for it.
import { readFile } from 'node:fs/promises';
import { vi } from 'vitest';

vi.mock(import('../../web/src/engine/textFonts'), async (importOriginal) => {
  const fonts = await importOriginal();
  fonts.setFontFileSource(async (file) => new Uint8Array(await readFile(fonts.fontFileLocation(file))));
  return fonts;
});
