// Data files that libraries fetch while the application runs (character maps, font programs,
// wasm decoders, the text fonts). The build copies each folder below from the installed package into
// "library/<package>/<folder>/"; the service worker keeps all of them ready for offline use, and
// the desktop program embeds them with the rest of the build. Another kind of data is one more
// line here.

/** The build's folder of library data, one sub-folder per package. */
export const LIBRARY_FOLDER = 'library';

export interface LibraryAssetFolder {
  /** The npm package that ships the files, or the Debian package; the licence list names it. */
  packageName: string;
  /** The folder inside the package, kept as the folder's name in the build. */
  folder: string;
  /** The files of the folder that are shipped. */
  files: RegExp;
  /** For a Debian package: where it installs the files. */
  debianFolder?: string;
}

export const LIBRARY_ASSET_FOLDERS: readonly LibraryAssetFolder[] = [
  // Predefined CJK character maps: without them text in such fonts is not drawn at all.
  { packageName: 'pdfjs-dist', folder: 'cmaps', files: /\.bcmap$/ },
  // The standard fonts, for documents that name one without embedding it.
  { packageName: 'pdfjs-dist', folder: 'standard_fonts', files: /\.(pfb|ttf)$/ },
  // JPEG 2000 and JBIG2 images decode in wasm; without it they are left out. Colours given by an
  // ICC profile convert in wasm too, and device CMYK through the library's own CMYK profile.
  { packageName: 'pdfjs-dist', folder: 'wasm', files: /^(openjpeg|jbig2|qcms_bg)\.wasm$/ },
  { packageName: 'pdfjs-dist', folder: 'iccs', files: /\.icc$/ },
  // The faces placed texts are set in, on the sheet and in saved files: Liberation, whose letters
  // are as wide as the PDF standard fonts', and DejaVu Sans for the symbols Liberation lacks.
  {
    packageName: 'fonts-liberation2',
    folder: 'fonts',
    files: /^Liberation(Sans|Serif|Mono)-(Regular|Bold|Italic|BoldItalic)\.ttf$/,
    debianFolder: '/usr/share/fonts/truetype/liberation2',
  },
  { packageName: 'fonts-dejavu-core', folder: 'fonts', files: /^DejaVuSans(-Bold)?\.ttf$/, debianFolder: '/usr/share/fonts/truetype/dejavu' },
];

/** The Debian package's entry, or undefined for an npm package. */
export function debianAssetFolder(packageName: string): LibraryAssetFolder | undefined {
  return LIBRARY_ASSET_FOLDERS.find((entry) => entry.packageName === packageName && entry.debianFolder !== undefined);
}

/**
 * The address of a shipped folder, ending in "/". Built, the files lie beside the script's
 * folder; under the development server and in tests they are served from node_modules, or, for
 * a Debian package, where the build will put them; in Node they are read as files.
 */
export function libraryAssetUrl(packageName: string, folder: string): string {
  const debian = debianAssetFolder(packageName);
  const root = import.meta.env.PROD ? `../${LIBRARY_FOLDER}/` : debian ? `/${LIBRARY_FOLDER}/` : '../../../node_modules/';
  // A variable, not a literal: the bundler would try to resolve a literal address as a file.
  const address = `${root}${packageName}/${folder}/`;
  const url = new URL(address, import.meta.url);
  if (url.protocol !== 'file:') return url.href;
  return debian ? `${debian.debianFolder}/` : decodeURIComponent(url.pathname);
}
