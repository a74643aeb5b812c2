// Stands in for the Brotli decoder that fontkit imports to read WOFF2 fonts. The app reads only
// its own TrueType files, and the decoder with its dictionary weighs about 150 KB of the bundle.
// A WOFF2 font would fail to read ("Error decoding compressed data in WOFF2") instead of loading.

export default function decompress(): null {
  return null;
}
