import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, realpathSync } from 'node:fs';
import path from 'node:path';
import type { Plugin } from 'vite';
import { debianAssetFolder } from '../shared/libraryAssets.ts';
import { PRODUCT_NAME } from '../shared/product.ts';
import { installedPackageDir, libraryFileOrigin } from './libraryAssets.ts';

export interface BundledPackage {
  name: string;
  version: string;
  license: string;
  homepage: string;
  /** Licence files of the package, each with a caption. */
  texts: { caption: string; text: string }[];
}

const RULE = '-'.repeat(72);

/** The package folder of a bundled module, from the last node_modules segment of its path. */
export function packageDirOf(moduleId: string): string | null {
  const normalised = moduleId.replace(/\\/g, '/').replace(/^\0/, '').split('?')[0];
  const at = normalised.lastIndexOf('/node_modules/');
  if (at < 0) return null;
  const rest = normalised.slice(at + '/node_modules/'.length).split('/');
  const depth = rest[0].startsWith('@') ? 2 : 1;
  if (rest.length <= depth) return null;
  return normalised.slice(0, at + '/node_modules/'.length) + rest.slice(0, depth).join('/');
}

function licenceFiles(dir: string): string[] {
  return readdirSync(dir)
    .filter((file) => /^licen[cs]e(\.(md|txt))?$/i.test(file))
    .sort();
}

/**
 * The licence files in the folder of shipped data files that belong to them: a plain "LICENSE",
 * and "LICENSE_X" or "LICENSE_PDFJS_X" where a shipped file's name begins with X ("LICENSE_FOXIT"
 * for "FoxitSerif.pfb", but not "LICENSE_QCMS" when no qcms decoder is shipped).
 */
export function licencesOfShippedFiles(folderFiles: readonly string[], shippedNames: readonly string[]): string[] {
  const shipped = shippedNames.map((name) => name.toUpperCase());
  return folderFiles
    .filter((file) => {
      const match = /^licen[cs]e(?:_(?:pdfjs_)?([\w-]+))?(\.(md|txt))?$/i.exec(file);
      if (!match) return false;
      const tag = match[1]?.toUpperCase();
      return !tag || shipped.some((name) => name.startsWith(tag));
    })
    .sort();
}

/**
 * `shippedFiles`: the package's data files that the build carries besides its code, as paths
 * inside the package ("wasm/openjpeg.wasm"); the licences that come with them are added.
 */
export function readBundledPackage(dir: string, shippedFiles: readonly string[] = []): BundledPackage {
  const manifest = JSON.parse(readFileSync(path.join(dir, 'package.json'), 'utf8'));
  const repository = typeof manifest.repository === 'string' ? manifest.repository : manifest.repository?.url;
  const texts = licenceFiles(dir).map((file) => ({ caption: file, text: readFileSync(path.join(dir, file), 'utf8') }));
  const byFolder = new Map<string, string[]>();
  for (const file of shippedFiles) {
    const folder = path.posix.dirname(file);
    byFolder.set(folder, [...(byFolder.get(folder) ?? []), path.posix.basename(file)]);
  }
  for (const [folder, names] of [...byFolder].sort(([a], [b]) => a.localeCompare(b))) {
    const full = path.join(dir, folder);
    if (folder === '.' || !existsSync(full)) continue;
    for (const file of licencesOfShippedFiles(readdirSync(full), names)) {
      texts.push({ caption: `${folder}/${file}`, text: readFileSync(path.join(full, file), 'utf8') });
    }
  }
  return {
    name: manifest.name,
    version: manifest.version,
    license: typeof manifest.license === 'string' ? manifest.license : 'siehe Lizenztext',
    homepage: manifest.homepage ?? (repository ? String(repository).replace(/^git\+/, '') : ''),
    texts,
  };
}

/** The index of `packages` (name, version, licence), then each one's notices and licence texts. */
function packageLines(packages: readonly BundledPackage[]): string[] {
  const sorted = [...packages].sort((a, b) => a.name.localeCompare(b.name));
  const lines = [...sorted.map((pkg) => `- ${pkg.name} ${pkg.version} (${pkg.license})`), ''];
  // Packages built from one source (WebKitGTK and its JavaScript engine) share their texts: each
  // text is given once, and later only named.
  const givenWith = new Map<string, string>();
  for (const pkg of sorted) {
    lines.push(RULE, `${pkg.name} ${pkg.version}`, `Lizenz: ${pkg.license}`);
    if (pkg.homepage) lines.push(pkg.homepage);
    lines.push(RULE, '');
    for (const { caption, text } of pkg.texts) {
      if (pkg.texts.length > 1) lines.push(`[${caption}]`, '');
      const trimmed = text.trim();
      const earlier = givenWith.get(trimmed);
      if (earlier) {
        lines.push(`(Derselbe Text wie bei ${earlier}.)`, '');
        continue;
      }
      givenWith.set(trimmed, pkg.name);
      lines.push(trimmed, '');
    }
  }
  return lines;
}

export function formatLicenceList(packages: readonly BundledPackage[]): string {
  const lines = [
    `${PRODUCT_NAME} – Lizenzen der enthaltenen Bibliotheken`,
    '',
    `${PRODUCT_NAME} enthält die folgenden Open-Source-Bibliotheken. Wir danken ihren Autorinnen und Autoren.`,
    '',
    ...packageLines(packages),
  ];
  return `${lines.join('\n').trimEnd()}\n`;
}

/**
 * The desktop program's licence list: the web application's, then the system libraries the
 * program is built from (`packages`: those it links, the header-only ones it compiles in and the
 * C++ runtime), each with its Debian copyright file.
 */
export function formatDesktopLicenceList(webList: string, packages: readonly BundledPackage[]): string {
  const lines = [
    webList.trimEnd(),
    '',
    '',
    RULE.replaceAll('-', '='),
    `${PRODUCT_NAME} für Linux – Bibliotheken des Systems`,
    RULE.replaceAll('-', '='),
    '',
    `Das Desktop-Programm ist außerdem mit diesen Bibliotheken gebaut, aus den installierten Debian-Paketen; ihre Lizenztexte stammen aus deren copyright-Dateien.`,
    '',
    ...packageLines(packages),
  ];
  return `${lines.join('\n').trimEnd()}\n`;
}

/** The other name of a path under merged /usr ("/usr/lib/x" and "/lib/x" are one file). */
function mergedUsrAlias(file: string): string | null {
  const match = /^\/usr\/(lib|lib32|lib64|libx32|bin|sbin)\//.exec(file);
  if (match) return file.slice('/usr'.length);
  return /^\/(lib|lib32|lib64|libx32|bin|sbin)\//.test(file) ? `/usr${file}` : null;
}

/**
 * The Debian packages that installed `files` (links followed; a file under merged /usr by either
 * of its names): each once, sorted. A file no package installed is an error, as its licence
 * could not be named.
 */
export function debianPackagesOf(files: readonly string[]): string[] {
  const candidates = new Map<string, string[]>();
  for (const file of files) {
    const real = realpathSync(file);
    candidates.set(file, [...new Set([real, mergedUsrAlias(real), file, mergedUsrAlias(file)].filter((path): path is string => path !== null))]);
  }
  const paths = [...new Set([...candidates.values()].flat())];
  // dpkg names what it finds even when it finds nothing for another path, and then fails.
  const answer = spawnSync('dpkg', ['-S', ...paths], { encoding: 'utf8' });
  const owners = new Map<string, string[]>();
  // "libgtk-4-1:amd64: /usr/lib/…", or "a, b: /path" for a path of several packages.
  for (const line of answer.stdout.split('\n')) {
    const at = line.indexOf(': /');
    if (at < 0 || line.startsWith('diversion ')) continue;
    owners.set(line.slice(at + 2), line.slice(0, at).split(', ').map((name) => name.replace(/:[a-z0-9]+$/, '')));
  }
  const packages = new Set<string>();
  for (const [file, paths] of candidates) {
    const found = paths.map((path) => owners.get(path)).find((names) => names !== undefined);
    if (!found) throw new Error(`no Debian package installed ${file}: its licence cannot be named`);
    for (const name of found) packages.add(name);
  }
  return [...packages].sort();
}

/**
 * A Debian package whose files the build ships: its version as installed, the licence of its
 * files ("Files: *") and the whole copyright file, which names every licence its files are under.
 */
export function readDebianPackage(name: string): BundledPackage {
  const [version, homepage] = execFileSync('dpkg-query', ['-W', '-f=${Version}\t${Homepage}', name], { encoding: 'utf8' }).split('\t');
  const copyright = readFileSync(`/usr/share/doc/${name}/copyright`, 'utf8');
  const license = /^Files: \*\n(?:[ \t].*\n|\S.*\n)*?License: (.+)$/m.exec(copyright)?.[1].trim() ?? 'siehe Lizenztext';
  return { name, version, license, homepage, texts: [{ caption: 'copyright', text: copyright }] };
}

/** Writes "LIZENZEN.txt" from the packages whose code or data actually ended up in the build. */
export function licenceListPlugin(): Plugin {
  return {
    name: 'tormelbrook-licence-list',
    apply: 'build',
    generateBundle(_options, bundle) {
      const dirs = new Set<string>();
      const shippedFiles = new Map<string, string[]>();
      const debianPackages = new Set<string>();
      for (const output of Object.values(bundle)) {
        if (output.type === 'asset') {
          // Library data copied into the build belongs to its package like its code does.
          const origin = libraryFileOrigin(output.fileName);
          if (!origin) continue;
          if (debianAssetFolder(origin.packageName)) {
            debianPackages.add(origin.packageName);
            continue;
          }
          const dir = installedPackageDir(origin.packageName).replace(/\\/g, '/');
          dirs.add(dir);
          shippedFiles.set(dir, [...(shippedFiles.get(dir) ?? []), origin.pathInPackage]);
          continue;
        }
        for (const id of output.moduleIds) {
          const dir = packageDirOf(id);
          if (dir) dirs.add(dir);
        }
      }
      const packages = [
        ...[...dirs].map((dir) => readBundledPackage(dir, shippedFiles.get(dir))),
        ...[...debianPackages].map(readDebianPackage),
      ];
      this.emitFile({ type: 'asset', fileName: 'LIZENZEN.txt', source: formatLicenceList(packages) });
    },
  };
}
