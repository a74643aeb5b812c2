// The writing library decrypts only inside its own front-to-back parse and does not export its
// decryption; the source reader needs it for objects read where the cross-reference puts them.
// The library's script is its ES build, its types those of its CommonJS build.
import type { CipherTransformFactory as Factory } from '../../../node_modules/@cantoo/pdf-lib/cjs/core/crypto';
import { CipherTransformFactory as factory } from '../../../node_modules/@cantoo/pdf-lib/es/core/crypto.js';

export const CipherTransformFactory = factory as unknown as typeof Factory;
export type CipherTransformFactory = Factory;
