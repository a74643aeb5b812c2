// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { NamedPdf } from './bridge';
import {
  candidateNames,
  canShareFiles,
  isDeliveryFailure,
  pdfFileName,
  savePdfFile,
  savePdfFiles,
  sharePdfFile,
} from './delivery';
import { installFakeShell, type FakeShell } from '../../../tests/support/fakeShell';

const bytes = (...values: number[]) => new Uint8Array(values);
const pdf = (name: string, ...values: number[]): NamedPdf => ({ name, bytes: bytes(...values) });

interface Download {
  name: string;
  blob: Blob;
  url: string;
  inBody: boolean;
}
let downloads: Download[];
let revoked: string[];
let shell: FakeShell | undefined;

beforeEach(() => {
  downloads = [];
  revoked = [];
  const blobs = new Map<string, Blob>();
  URL.createObjectURL = vi.fn((blob: Blob) => {
    const url = `blob:test/${blobs.size + 1}`;
    blobs.set(url, blob);
    return url;
  });
  URL.revokeObjectURL = vi.fn((url: string) => void revoked.push(url));
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    const url = this.getAttribute('href')!;
    downloads.push({ name: this.download, blob: blobs.get(url)!, url, inBody: this.isConnected });
    // A plain event, so that listeners (the fake program) see the click but nothing navigates.
    this.dispatchEvent(new Event('click', { bubbles: true }));
  });
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  shell?.uninstall();
  shell = undefined;
  for (const key of ['showSaveFilePicker', 'showDirectoryPicker']) delete (window as unknown as Record<string, unknown>)[key];
});

async function contentOf(blob: Blob) {
  return Array.from(new Uint8Array(await blob.arrayBuffer()));
}

/** A directory in memory that behaves like the browser's directory handle. */
class FakeDirectory {
  readonly files = new Map<string, number[]>();
  readonly folders = new Set<string>();
  lookups: string[] = [];
  created: string[] = [];
  /** Throws on the n-th file creation (0-based). */
  failCreateAt = -1;

  constructor(readonly name: string) {}

  async getFileHandle(name: string, options?: { create?: boolean }) {
    if (this.folders.has(name)) throw new DOMException('a folder', 'TypeMismatchError');
    if (!options?.create) {
      this.lookups.push(name);
      if (!this.files.has(name)) throw new DOMException('no such file', 'NotFoundError');
    } else {
      if (this.created.length === this.failCreateAt) throw new DOMException('denied', 'NotAllowedError');
      this.created.push(name);
      if (!this.files.has(name)) this.files.set(name, []);
    }
    return {
      name,
      createWritable: async () => {
        const parts: number[] = [];
        return {
          write: async (data: Blob) => void parts.push(...(await contentOf(data))),
          close: async () => void this.files.set(name, parts),
        };
      },
    };
  }
}

function offerDirectory(result: FakeDirectory | DOMException) {
  const picker = vi.fn(async () => {
    if (result instanceof DOMException) throw result;
    return result;
  });
  (window as unknown as Record<string, unknown>).showDirectoryPicker = picker;
  return picker;
}

function offerSavePicker(answer: { name: string } | DOMException, failWrite = false) {
  const written: number[][] = [];
  const picker = vi.fn(async (_options: unknown) => {
    if (answer instanceof DOMException) throw answer;
    return {
      name: answer.name,
      createWritable: async () => {
        if (failWrite) throw new DOMException('disk', 'InvalidStateError');
        let data: number[] = [];
        return {
          write: async (blob: Blob) => void (data = await contentOf(blob)),
          close: async () => void written.push(data),
        };
      },
    };
  });
  (window as unknown as Record<string, unknown>).showSaveFilePicker = picker;
  return { picker, written };
}

test.each([
  ['Bericht', 'Bericht.pdf'],
  ['Bericht.pdf', 'Bericht.pdf'],
  ['BERICHT.PDF', 'BERICHT.PDF'],
  ['Bericht.Pdf', 'Bericht.Pdf'],
  ['Bericht.pdf.txt', 'Bericht.pdf.txt.pdf'],
  ['.pdf', '.pdf'],
  ['', '.pdf'],
  // A line break would make WebKit refuse the download; the program replaces these the same way.
  ['zeile\nzwei.pdf', 'zeile_zwei.pdf'],
  ['zeile\rzwei', 'zeile_zwei.pdf'],
  ['tab\there\u007f\u0085\u009f\u2028\u2029.pdf', 'tab_here_____.pdf'],
  ['\u202Egnp.pdf', '_gnp.pdf'],
  ['Größe é€😀 a/b', 'Größe é€😀 a/b.pdf'],
])('the single-file name of %j is %j', (given, expected) => {
  expect(pdfFileName(given)).toBe(expected);
});

describe('savePdfFile', () => {
  test('offers the save picker with the normalised name and one PDF type, and writes the whole file', async () => {
    const { picker, written } = offerSavePicker({ name: 'Gewählt.pdf' });
    expect(await savePdfFile(bytes(1, 2, 3), 'Bericht-Kopie')).toEqual({ name: 'Gewählt.pdf' });
    expect(picker).toHaveBeenCalledWith({
      suggestedName: 'Bericht-Kopie.pdf',
      types: [{ description: 'PDF-Dokument', accept: { 'application/pdf': ['.pdf'] } }],
    });
    expect(written).toEqual([[1, 2, 3]]);
    expect(downloads).toEqual([]);
  });

  test('a picker that reports no name gives the suggested name', async () => {
    offerSavePicker({ name: '' });
    expect(await savePdfFile(bytes(1), 'BERICHT.PDF')).toEqual({ name: 'BERICHT.PDF' });
  });

  test('cancelling the picker gives null and starts no download', async () => {
    offerSavePicker(new DOMException('cancelled', 'AbortError'));
    expect(await savePdfFile(bytes(1), 'Bericht')).toBeNull();
    expect(downloads).toEqual([]);
  });

  test.each([
    ['the picker refuses to open', new DOMException('no gesture', 'SecurityError'), false],
    ['an AbortError that is no DOM exception', Object.assign(new Error('Abgebrochen'), { name: 'AbortError' }), false],
    ['the stream fails', { name: 'x.pdf' }, true],
  ])('%s: the file is downloaded under the normalised name', async (_, answer, failWrite) => {
    vi.useFakeTimers();
    if (answer instanceof Error && !(answer instanceof DOMException)) {
      (window as unknown as Record<string, unknown>).showSaveFilePicker = vi.fn(async () => {
        throw answer;
      });
    } else {
      offerSavePicker(answer as { name: string } | DOMException, failWrite);
    }
    expect(await savePdfFile(bytes(9, 8), 'Bericht')).toEqual({ name: 'Bericht.pdf' });
    expect(downloads.map((d) => [d.name, d.inBody])).toEqual([['Bericht.pdf', true]]);
    expect(await contentOf(downloads[0].blob)).toEqual([9, 8]);
    expect(downloads[0].blob.type).toBe('application/pdf');
  });

  test('without a save picker: one download, its address revoked 2000 ms after the click', async () => {
    vi.useFakeTimers();
    expect(await savePdfFile(bytes(7), 'Scan.PDF')).toEqual({ name: 'Scan.PDF' });
    expect(downloads.map((d) => d.name)).toEqual(['Scan.PDF']);
    expect(document.querySelectorAll('a').length).toBe(0);
    vi.advanceTimersByTime(1999);
    expect(revoked).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(revoked).toEqual([downloads[0].url]);
  });
});

describe('savePdfFile in the desktop program', () => {
  test('answers with the file the program wrote and its folder, and revokes the address then', async () => {
    shell = installFakeShell({ downloadFolderName: 'Heruntergeladen' });
    const saving = savePdfFile(bytes(5, 6), 'Bericht-Kopie');
    await Promise.resolve();
    expect(revoked).toEqual([]);
    expect(await saving).toEqual({ name: 'Bericht-Kopie.pdf', folderName: 'Heruntergeladen' });
    expect(revoked).toEqual([downloads[0].url]);
    expect(shell.downloads).toEqual(['Bericht-Kopie.pdf']);
  });

  test("a download the program could not write fails with the program's sentence", async () => {
    shell = installFakeShell();
    shell.setDownloadFailure('Der Download-Ordner „Downloads“ ist nicht vorhanden.');
    const failure = await savePdfFile(bytes(1), 'Bericht').catch((error: unknown) => error);
    expect(isDeliveryFailure(failure)).toBe(true);
    expect((failure as Error).message).toBe('Der Download-Ordner „Downloads“ ist nicht vorhanden.');
    expect(revoked).toEqual([downloads[0].url]);
  });

  test('a name with a line break is downloaded under the plain name', async () => {
    shell = installFakeShell();
    expect(await savePdfFile(bytes(1), 'zeile\r\nzwei-Kopie.pdf')).toEqual({ name: 'zeile__zwei-Kopie.pdf', folderName: 'Downloads' });
    expect(downloads.map((d) => d.name)).toEqual(['zeile__zwei-Kopie.pdf']);
  });

  test('the report of another download is not taken for this one', async () => {
    shell = installFakeShell();
    const saving = savePdfFile(bytes(1), 'Bericht');
    window.dispatchEvent(
      new CustomEvent('tormelbrook-download-ended', { detail: { url: 'blob:anders', ok: false, reason: 'nicht diese' } }),
    );
    expect(await saving).toEqual({ name: 'Bericht.pdf', folderName: 'Downloads' });
  });
});

test('candidate names run from the plain name through (2) to (999), never (1), always in lower-case .pdf', () => {
  const names = candidateNames('Teil.PDF');
  expect(names).toHaveLength(999);
  expect(names.slice(0, 3)).toEqual(['Teil.pdf', 'Teil (2).pdf', 'Teil (3).pdf']);
  expect(names.at(-1)).toBe('Teil (999).pdf');
  expect(names).not.toContain('Teil (1).pdf');
  expect(candidateNames('Teil')[0]).toBe('Teil.pdf');
});

describe('savePdfFiles in a browser with the directory picker', () => {
  // [case, files already in the folder, names in the list, names written in order]
  const NAMING: [string, string[], string[], string[]][] = [
    ['free names', [], ['A.pdf', 'B.pdf'], ['A.pdf', 'B.pdf']],
    ['the plain name taken', ['A.pdf'], ['A.pdf'], ['A (2).pdf']],
    ['the plain name and (2) taken', ['A.pdf', 'A (2).pdf'], ['A.pdf'], ['A (3).pdf']],
    ['a folder of the plain name counts as taken', ['/A.pdf'], ['A.pdf'], ['A (2).pdf']],
    ['capital extension written in lower case', [], ['TEIL.PDF'], ['TEIL.pdf']],
    ['a name without extension', [], ['Teil-1'], ['Teil-1.pdf']],
    ['the same name twice in the list', [], ['A.pdf', 'A.pdf'], ['A.pdf', 'A (2).pdf']],
    ['a gap in the numbers is filled', ['A.pdf', 'A (3).pdf'], ['A.pdf', 'A.pdf'], ['A (2).pdf', 'A (4).pdf']],
    [
      'everything up to (998) taken',
      ['A.pdf', ...Array.from({ length: 997 }, (_, i) => `A (${i + 2}).pdf`)],
      ['A.pdf'],
      ['A (999).pdf'],
    ],
  ];

  test.each(NAMING)('%s', async (_, existing, names, written) => {
    const directory = new FakeDirectory('Ablage');
    for (const name of existing) {
      if (name.startsWith('/')) directory.folders.add(name.slice(1));
      else directory.files.set(name, [0]);
    }
    const picker = offerDirectory(directory);
    const files = names.map((name, i) => pdf(name, i + 1));
    expect(await savePdfFiles(files)).toEqual({ savedCount: files.length, folderName: 'Ablage' });
    expect(picker).toHaveBeenCalledWith({ mode: 'readwrite' });
    expect(directory.created).toEqual(written);
    written.forEach((name, i) => expect(directory.files.get(name)).toEqual([i + 1]));
    for (const name of existing.filter((n) => !n.startsWith('/'))) expect(directory.files.get(name)).toEqual([0]);
    expect(downloads).toEqual([]);
  });

  test('a directory without a name gives no folderName', async () => {
    offerDirectory(new FakeDirectory(''));
    const result = await savePdfFiles([pdf('A.pdf', 1), pdf('B.pdf', 2)]);
    expect(result).toEqual({ savedCount: 2 });
    expect(result).not.toHaveProperty('folderName');
  });

  test('cancelling the directory picker gives null and downloads nothing', async () => {
    offerDirectory(new DOMException('cancelled', 'AbortError'));
    expect(await savePdfFiles([pdf('A.pdf', 1), pdf('B.pdf', 2)])).toBeNull();
    expect(downloads).toEqual([]);
  });

  test('all 999 names taken: nothing is opened for writing and the whole list is downloaded', async () => {
    vi.useFakeTimers();
    const directory = new FakeDirectory('Voll');
    for (const name of candidateNames('A.pdf')) directory.files.set(name, [0]);
    offerDirectory(directory);
    const result = savePdfFiles([pdf('A.pdf', 1), pdf('B.pdf', 2)]);
    await vi.runAllTimersAsync();
    expect(await result).toEqual({ savedCount: 2 });
    expect(directory.created).toEqual([]);
    expect(directory.lookups).toHaveLength(999);
    expect([...directory.files.values()].every((content) => content.length === 1 && content[0] === 0)).toBe(true);
    expect(downloads.map((d) => d.name)).toEqual(['A.pdf', 'B.pdf']);
  });

  test('a refusal after some files were written downloads every file, those written included', async () => {
    vi.useFakeTimers();
    const directory = new FakeDirectory('Halb');
    directory.failCreateAt = 1;
    offerDirectory(directory);
    const result = savePdfFiles([pdf('A.pdf', 1), pdf('B.pdf', 2), pdf('C.pdf', 3)]);
    await vi.runAllTimersAsync();
    expect(await result).toEqual({ savedCount: 3 });
    expect(directory.files.get('A.pdf')).toEqual([1]);
    expect(downloads.map((d) => d.name)).toEqual(['A.pdf', 'B.pdf', 'C.pdf']);
  });

  test('a picker that fails for another reason falls back to downloads', async () => {
    vi.useFakeTimers();
    offerDirectory(new DOMException('no gesture', 'SecurityError'));
    const result = savePdfFiles([pdf('A.pdf', 1), pdf('B.pdf', 2)]);
    await vi.runAllTimersAsync();
    expect(await result).toEqual({ savedCount: 2 });
    expect(downloads).toHaveLength(2);
  });
});

describe('savePdfFiles as downloads', () => {
  test('three PDFs: three downloads in list order, each followed by a pause of 180 ms', async () => {
    vi.useFakeTimers();
    let settled = false;
    const result = savePdfFiles([pdf('Teil-1.pdf', 1), pdf('Teil-2.PDF', 2), pdf('Teil-3', 3)]).then((value) => {
      settled = true;
      return value;
    });
    await vi.advanceTimersByTimeAsync(0);
    expect(downloads.map((d) => d.name)).toEqual(['Teil-1.pdf']);
    await vi.advanceTimersByTimeAsync(179);
    expect(downloads).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(downloads).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(180);
    expect(downloads.map((d) => d.name)).toEqual(['Teil-1.pdf', 'Teil-2.PDF', 'Teil-3']);
    await vi.advanceTimersByTimeAsync(179);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await result).toEqual({ savedCount: 3 });
    expect(await Promise.all(downloads.map((d) => contentOf(d.blob)))).toEqual([[1], [2], [3]]);
    await vi.advanceTimersByTimeAsync(2000);
    expect(revoked).toEqual(downloads.map((d) => d.url));
  });
});

describe('savePdfFiles in the desktop program', () => {
  test('hands the whole list to the folder command and passes its answer on; no picker, no download', async () => {
    shell = installFakeShell({ folderName: 'Dokumente' });
    const picker = offerDirectory(new FakeDirectory('nie'));
    expect(await savePdfFiles([pdf('A.pdf', 0x25), pdf('B.pdf', 0x50)])).toEqual({
      savedCount: 2,
      folderName: 'Dokumente',
    });
    expect(shell.savedFiles).toEqual([
      { name: 'A.pdf', bytesBase64: 'JQ==' },
      { name: 'B.pdf', bytesBase64: 'UA==' },
    ]);
    expect(picker).not.toHaveBeenCalled();
    expect(downloads).toEqual([]);
  });

  test('a cancelled folder dialog gives null; no directory picker and no download follow', async () => {
    shell = installFakeShell({ answers: { save_pdfs_to_folder: { resolve: null } } });
    const picker = offerDirectory(new FakeDirectory('nie'));
    expect(await savePdfFiles([pdf('A.pdf', 1), pdf('B.pdf', 2)])).toBeNull();
    expect(picker).not.toHaveBeenCalled();
    expect(downloads).toEqual([]);
  });

  test("the program's refusal reaches the caller as a delivery failure with its sentence", async () => {
    const sentence = 'Gespeichert: „A.pdf“. Nicht gespeichert: „B.pdf“. Im Ordner „Teile“ reicht der Speicherplatz nicht aus.';
    shell = installFakeShell({ answers: { save_pdfs_to_folder: { reject: sentence } } });
    const failure = await savePdfFiles([pdf('A.pdf', 1), pdf('B.pdf', 2)]).catch((error: unknown) => error);
    expect(isDeliveryFailure(failure)).toBe(true);
    expect((failure as Error).message).toBe(sentence);
    expect(downloads).toEqual([]);
  });

  test('names go to the program with their control characters replaced', async () => {
    shell = installFakeShell();
    await savePdfFiles([pdf('zeile\nzwei-Teil-1.pdf', 1), pdf('zeile\rzwei-Teil-2.pdf', 2)]);
    expect(shell.savedFiles.map((file) => file.name)).toEqual(['zeile_zwei-Teil-1.pdf', 'zeile_zwei-Teil-2.pdf']);
  });
});

describe('sharing', () => {
  function stubShare(share: ((data: ShareData) => Promise<void>) | undefined, canShare?: (data: ShareData) => boolean) {
    vi.stubGlobal('navigator', { ...navigator, share, canShare });
  }

  test.each([
    ['no Web Share', undefined, undefined, false],
    ['Web Share without a share test', async () => {}, undefined, true],
    ['a share test that says yes', async () => {}, () => true, true],
    ['a share test that says no', async () => {}, () => false, false],
    [
      'a share test that throws',
      async () => {},
      () => {
        throw new TypeError('bad');
      },
      false,
    ],
  ])('canShareFiles with %s is %s', (_, share, canShare, expected) => {
    stubShare(share, canShare);
    expect(canShareFiles()).toBe(expected);
  });

  test('the share test asks about one file "test.pdf" holding "%PDF"', async () => {
    const probe = vi.fn((_data: ShareData) => true);
    stubShare(async () => {}, probe);
    canShareFiles();
    const files = probe.mock.calls[0][0].files!;
    expect(files.map((f) => [f.name, f.type])).toEqual([['test.pdf', 'application/pdf']]);
    expect(await contentOf(files[0])).toEqual([0x25, 0x50, 0x44, 0x46]);
  });

  test.each([
    ['success', null, 'shared'],
    ['AbortError', new DOMException('closed', 'AbortError'), 'cancelled'],
    ['NotAllowedError', new DOMException('no gesture', 'NotAllowedError'), 'needs-gesture'],
    ['DataError', new DOMException('too big', 'DataError'), 'unsupported'],
    ['a TypeError', new TypeError('bad data'), 'unsupported'],
  ])('sharePdfFile after %s gives %s', async (_, failure, outcome) => {
    const share = vi.fn(async (_data: ShareData) => {
      if (failure) throw failure;
    });
    stubShare(share);
    expect(await sharePdfFile(bytes(1, 2), 'Bericht')).toBe(outcome);
    const data = share.mock.calls[0][0];
    expect([data.title, data.text]).toEqual(['Bericht.pdf', 'Mit Tormelbrook PDF erstellt']);
    expect(data.files!.map((f) => [f.name, f.type])).toEqual([['Bericht.pdf', 'application/pdf']]);
    expect(await contentOf(data.files![0])).toEqual([1, 2]);
  });

  test('sharePdfFile calls the share sheet synchronously, inside the user action', () => {
    const share = vi.fn(async () => {});
    stubShare(share);
    void sharePdfFile(bytes(1), 'x.pdf');
    expect(share).toHaveBeenCalledTimes(1);
  });

  test('sharePdfFile where files cannot be shared gives "unsupported" without calling share', async () => {
    const share = vi.fn(async () => {});
    stubShare(share, () => false);
    expect(await sharePdfFile(bytes(1), 'x.pdf')).toBe('unsupported');
    expect(share).not.toHaveBeenCalled();
  });
});
