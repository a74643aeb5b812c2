import { readFileSync, readdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import type { Plugin } from 'vite';
import { LIBRARY_ASSET_FOLDERS, LIBRARY_FOLDER, type LibraryAssetFolder } from '../shared/libraryAssets.ts';

const require = createRequire(import.meta.url);

/** The installed package's folder, found the way Node finds the package. */
export function installedPackageDir(packageName: string): string {
  return path.dirname(require.resolve(`${packageName}/package.json`));
}

export interface LibraryAssetFile {
  /** Path in the build, e.g. "library/pdfjs-dist/cmaps/UniJIS-UCS2-H.bcmap". */
  fileName: string;
  /** The file in the installed package. */
  source: string;
}

/** Every file that the build ships for the given folders, in a stable order. */
export function libraryAssetFiles(folders: readonly LibraryAssetFolder[] = LIBRARY_ASSET_FOLDERS): LibraryAssetFile[] {
  return folders.flatMap(({ packageName, folder, files, debianFolder }) => {
    const dir = debianFolder ?? path.join(installedPackageDir(packageName), folder);
    const names = readdirSync(dir).filter((name) => files.test(name)).sort();
    if (names.length === 0) throw new Error(`${packageName}/${folder} holds no file to ship`);
    return names.map((name) => ({ fileName: `${LIBRARY_FOLDER}/${packageName}/${folder}/${name}`, source: path.join(dir, name) }));
  });
}

/** The package and the path inside it of a shipped library file; null for any other file of the build. */
export function libraryFileOrigin(fileName: string): { packageName: string; pathInPackage: string } | null {
  const parts = fileName.split('/');
  if (parts[0] !== LIBRARY_FOLDER || parts.length < 4) return null;
  const scoped = parts[1].startsWith('@');
  const packageParts = scoped ? parts.slice(1, 3) : parts.slice(1, 2);
  const rest = parts.slice(1 + packageParts.length);
  return rest.length >= 2 ? { packageName: packageParts.join('/'), pathInPackage: rest.join('/') } : null;
}

/**
 * Copies the library data folders into the build, byte for byte. The development server serves
 * the Debian packages' files where the build puts them (npm packages' files it serves from
 * node_modules by itself).
 */
export function libraryAssetsPlugin(): Plugin {
  return {
    name: 'tormelbrook-library-assets',
    configureServer(server) {
      const debianFiles = new Map(
        libraryAssetFiles(LIBRARY_ASSET_FOLDERS.filter((entry) => entry.debianFolder !== undefined)).map((file) => [`/${file.fileName}`, file.source]),
      );
      server.middlewares.use((request, response, next) => {
        const source = debianFiles.get(decodeURIComponent((request.url ?? '').split('?')[0]));
        if (!source) return next();
        response.setHeader('Content-Type', 'application/octet-stream');
        response.end(readFileSync(source));
      });
    },
    generateBundle() {
      for (const file of libraryAssetFiles()) {
        this.emitFile({ type: 'asset', fileName: file.fileName, source: readFileSync(file.source) });
      }
    },
  };
}
