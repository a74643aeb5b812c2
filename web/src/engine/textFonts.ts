import { create as createFont, type Font } from '@cantoo/fontkit';
import { libraryAssetUrl } from '../shared/libraryAssets';
import { BROWSER_FAMILIES, SYMBOL_FONT_FILES, TEXT_FONT_FILES, type TextFamily, type TextFontFile } from '../shared/textFontFiles';
import type { FaceChain, GlyphFace } from './textLayout';

// The shipped text fonts, loaded once per page when a text first needs them: their measures lay
// out the lines, their bytes are embedded in saved files, and the page draws with the very same
// files under its own family names.

/** A loaded font file: its measures, its bytes and the family the page knows it by. */
export interface LoadedFace extends GlyphFace {
  file: TextFontFile;
  bytes: Uint8Array;
  /** The face's own name, which a saved file names it by. */
  postscriptName: string;
  /** The family name, weight and style under which the page draws with this file. */
  family: string;
  weight: 400 | 700;
  style: 'normal' | 'italic';
}

export interface LoadedChain extends FaceChain {
  primary: LoadedFace;
  symbols: LoadedFace;
}

export interface TextStyle {
  fontFamily?: string;
  bold?: boolean;
  italic?: boolean;
}

/** Reads a font file's bytes. */
export type FontFileSource = (file: TextFontFile) => Promise<Uint8Array>;

/** The font file's address; in Node, its path. */
export function fontFileLocation(file: TextFontFile): string {
  return `${libraryAssetUrl(file.packageName, file.folder)}${file.name}`;
}

const fetchFontFile: FontFileSource = async (file) => {
  const response = await fetch(fontFileLocation(file));
  if (!response.ok) throw new Error(`${file.name}: ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
};

let readFontFile: FontFileSource = fetchFontFile;
const faces = new Map<string, Promise<LoadedFace>>();
const ready = new Map<string, LoadedFace>();
const listeners = new Set<() => void>();
let version = 0;

/** Where font files come from: in Node, tests read them from disk. Forgets what was loaded. */
export function setFontFileSource(source: FontFileSource | null): void {
  readFontFile = source ?? fetchFontFile;
  faces.clear();
  ready.clear();
}

const familyOf = (fontFamily: string | undefined): TextFamily => (fontFamily === 'serif' || fontFamily === 'mono' ? fontFamily : 'sans');

function filesFor(style: TextStyle): { primary: TextFontFile; symbols: TextFontFile } {
  const family = familyOf(style.fontFamily);
  return {
    primary: TEXT_FONT_FILES[family][(style.bold ? 1 : 0) + (style.italic ? 2 : 0)],
    symbols: SYMBOL_FONT_FILES[style.bold ? 1 : 0],
  };
}

function measuresOf(font: Font): GlyphFace {
  const advances = new Map<number, number | null>();
  const unitsPerEm = font.unitsPerEm;
  return {
    ascent: font.ascent / unitsPerEm,
    descent: -font.descent / unitsPerEm,
    advance(codePoint) {
      let advance = advances.get(codePoint);
      if (advance === undefined) {
        const glyph = font.hasGlyphForCodePoint(codePoint) ? font.glyphForCodePoint(codePoint) : null;
        advance = glyph ? glyph.advanceWidth / unitsPerEm : null;
        advances.set(codePoint, advance);
      }
      return advance;
    },
  };
}

/** Gives the page the face under its family name, so that the sheet and canvases draw with it. */
async function addToPage(face: LoadedFace): Promise<void> {
  if (typeof FontFace === 'undefined' || typeof document === 'undefined') return;
  const pageFace = new FontFace(face.family, face.bytes.slice().buffer, { weight: String(face.weight), style: face.style });
  document.fonts.add(pageFace);
  await pageFace.load();
}

async function loadFace(file: TextFontFile, family: string, weight: 400 | 700, style: 'normal' | 'italic'): Promise<LoadedFace> {
  const bytes = await readFontFile(file);
  const font = createFont(bytes) as Font;
  const postscriptName = font.postscriptName ?? file.name.replace(/\.ttf$/, '');
  const face: LoadedFace = { ...measuresOf(font), file, bytes, postscriptName, family, weight, style };
  await addToPage(face);
  return face;
}

function faceFor(file: TextFontFile, family: string, weight: 400 | 700, style: 'normal' | 'italic'): Promise<LoadedFace> {
  let loading = faces.get(file.name);
  if (!loading) {
    loading = loadFace(file, family, weight, style).then(
      (face) => {
        ready.set(file.name, face);
        version += 1;
        for (const listener of listeners) listener();
        return face;
      },
      (failure: unknown) => {
        // A later text tries again, after a network failure for one.
        faces.delete(file.name);
        throw failure;
      },
    );
    faces.set(file.name, loading);
  }
  return loading;
}

/** The faces a text style is set in, loaded on first use. */
export async function loadFaceChain(style: TextStyle): Promise<LoadedChain> {
  const files = filesFor(style);
  const weight = style.bold ? 700 : 400;
  const [primary, symbols] = await Promise.all([
    faceFor(files.primary, BROWSER_FAMILIES[familyOf(style.fontFamily)], weight, style.italic ? 'italic' : 'normal'),
    faceFor(files.symbols, BROWSER_FAMILIES.symbols, weight, 'normal'),
  ]);
  return { primary, symbols };
}

/** The faces of a text style when they are loaded already, else null. */
export function loadedFaceChain(style: TextStyle): LoadedChain | null {
  const files = filesFor(style);
  const primary = ready.get(files.primary.name);
  const symbols = ready.get(files.symbols.name);
  return primary && symbols ? { primary, symbols } : null;
}

/** Calls the listener whenever another face has loaded; returns the unsubscription. */
export function subscribeToFaces(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Grows by one with every face loaded. */
export function facesVersion(): number {
  return version;
}
