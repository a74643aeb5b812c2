// The font files placed texts are set in, on the sheet and in saved files. Each of the text
// tool's three font choices has its four faces from Liberation, whose letters are as wide as
// those of the PDF standard fonts; what they lack (arrows, ticks, stars and more) comes from
// DejaVu Sans. The build ships them as library data (libraryAssets.ts).

export type TextFamily = 'sans' | 'serif' | 'mono';

export interface TextFontFile {
  name: string;
  /** The package that ships it, and its folder in the build's library data. */
  packageName: string;
  folder: string;
}

const liberation = (name: string): TextFontFile => ({ name, packageName: 'fonts-liberation2', folder: 'fonts' });
const dejaVu = (name: string): TextFontFile => ({ name, packageName: 'fonts-dejavu-core', folder: 'fonts' });

/** Regular, bold, italic, bold italic. */
export const TEXT_FONT_FILES: Record<TextFamily, readonly [TextFontFile, TextFontFile, TextFontFile, TextFontFile]> = {
  sans: [
    liberation('LiberationSans-Regular.ttf'),
    liberation('LiberationSans-Bold.ttf'),
    liberation('LiberationSans-Italic.ttf'),
    liberation('LiberationSans-BoldItalic.ttf'),
  ],
  serif: [
    liberation('LiberationSerif-Regular.ttf'),
    liberation('LiberationSerif-Bold.ttf'),
    liberation('LiberationSerif-Italic.ttf'),
    liberation('LiberationSerif-BoldItalic.ttf'),
  ],
  mono: [
    liberation('LiberationMono-Regular.ttf'),
    liberation('LiberationMono-Bold.ttf'),
    liberation('LiberationMono-Italic.ttf'),
    liberation('LiberationMono-BoldItalic.ttf'),
  ],
};

/** Regular and bold; an italic text shows its symbols upright. */
export const SYMBOL_FONT_FILES: readonly [TextFontFile, TextFontFile] = [dejaVu('DejaVuSans.ttf'), dejaVu('DejaVuSans-Bold.ttf')];

/** The family names the page gives the faces, so the sheet draws with exactly these files. */
export const BROWSER_FAMILIES: Record<TextFamily | 'symbols', string> = {
  sans: 'Tormelbrook Sans',
  serif: 'Tormelbrook Serif',
  mono: 'Tormelbrook Mono',
  symbols: 'Tormelbrook Symbole',
};
