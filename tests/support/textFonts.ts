// Node fetches no files: the engine reads the shipped text fonts from where they are installed.
import { readFile } from 'node:fs/promises';
import { fontFileLocation, setFontFileSource } from '../../web/src/engine/textFonts';

setFontFileSource(async (file) => new Uint8Array(await readFile(fontFileLocation(file))));
