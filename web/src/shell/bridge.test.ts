// @vitest-environment jsdom
import { afterEach, describe, expect, test } from 'vitest';
import {
  checkForUpdate,
  confirmCloseWindow,
  getDesktopAppInfo,
  installUpdate,
  isDesktopShell,
  openExternalUrl,
  reportUnsavedChanges,
  savePdfsToFolder,
  takeStartupPdfs,
  watchPageEnded,
  PAGE_ENDED_EVENT,
  type NamedPdf,
  type PageEndedReport,
} from './bridge';
import { installFakeShell, type FakeShell } from '../../../tests/support/fakeShell';

const PDF_A: NamedPdf = { name: 'A.pdf', bytes: new Uint8Array([0x25, 0x50, 0x44, 0x46, 0x2d]) };
const PDF_B: NamedPdf = { name: 'B.PDF', bytes: new Uint8Array([0, 255, 128]) };
const APP_INFO = { version: '0.3.9', distribution: 'desktop', updaterConfigured: true };
const AVAILABLE = { status: 'available', version: '0.4.0', notes: 'Neu', message: null };

let shell: FakeShell | undefined;
afterEach(() => {
  shell?.uninstall();
  shell = undefined;
});

describe('isDesktopShell', () => {
  test('looks for the invocation object with an invoke function on every call', () => {
    expect(isDesktopShell()).toBe(false);
    shell = installFakeShell();
    expect(isDesktopShell()).toBe(true);
    shell.uninstall();
    expect(isDesktopShell()).toBe(false);
    for (const value of [{}, { invoke: 'nein' }, 42, null]) {
      Object.defineProperty(window, 'tormelbrookShell', { value, configurable: true });
      expect(isDesktopShell()).toBe(false);
    }
    delete (window as { tormelbrookShell?: unknown }).tormelbrookShell;
  });
});

// [wrapper call, answer without the shell]
const WITHOUT_SHELL: [string, () => Promise<unknown>, unknown][] = [
  ['getDesktopAppInfo', () => getDesktopAppInfo(), null],
  ['checkForUpdate', () => checkForUpdate(), null],
  ['installUpdate', () => installUpdate(), undefined],
  ['reportUnsavedChanges', () => reportUnsavedChanges(true), undefined],
  ['confirmCloseWindow', () => confirmCloseWindow(), undefined],
  ['openExternalUrl', () => openExternalUrl('https://www.tormelbrook.example/'), false],
  ['takeStartupPdfs', () => takeStartupPdfs(), { files: [], skipped: [] }],
];

describe('without the shell', () => {
  test.each(WITHOUT_SHELL)('%s gives its fixed answer', async (_, call, expected) => {
    await expect(call()).resolves.toEqual(expected);
  });

  test('savePdfsToFolder fails at once with an error object', async () => {
    const result = savePdfsToFolder([PDF_A]);
    await expect(result).rejects.toBeInstanceOf(Error);
    await expect(result).rejects.toThrow('Desktop-Ordnerdialog steht nur in der Desktop-App zur Verfügung.');
  });
});

// [wrapper call, command, arguments sent (undefined = left out), scripted answer, result]
const ANSWERED: [string, () => Promise<unknown>, string, unknown, unknown, unknown][] = [
  ['getDesktopAppInfo', () => getDesktopAppInfo(), 'desktop_app_info', undefined, APP_INFO, APP_INFO],
  ['checkForUpdate', () => checkForUpdate(), 'check_for_update', undefined, AVAILABLE, AVAILABLE],
  ['installUpdate', () => installUpdate(), 'install_update', undefined, null, undefined],
  [
    'reportUnsavedChanges',
    () => reportUnsavedChanges(false, ['Bericht.pdf']),
    'set_unsaved_changes',
    { hasUnsaved: false, openFiles: ['Bericht.pdf'] },
    null,
    undefined,
  ],
  ['confirmCloseWindow', () => confirmCloseWindow(), 'confirm_close_window', undefined, null, undefined],
  [
    'openExternalUrl',
    () => openExternalUrl('mailto:kontakt@tormelbrook.example'),
    'open_external_url',
    { url: 'mailto:kontakt@tormelbrook.example' },
    null,
    true,
  ],
  [
    'takeStartupPdfs',
    () => takeStartupPdfs(),
    'take_startup_pdfs',
    undefined,
    [
      { name: 'A.pdf', bytesBase64: 'JVBERi0=' },
      { name: 'B.PDF', bytesBase64: 'AP+A' },
    ],
    { files: [PDF_A, PDF_B], skipped: [] },
  ],
  [
    'savePdfsToFolder',
    () => savePdfsToFolder([PDF_A, PDF_B]),
    'save_pdfs_to_folder',
    {
      files: [
        { name: 'A.pdf', bytesBase64: 'JVBERi0=' },
        { name: 'B.PDF', bytesBase64: 'AP+A' },
      ],
    },
    { savedCount: 2, folderName: 'Teile' },
    { savedCount: 2, folderName: 'Teile' },
  ],
  ['savePdfsToFolder, cancelled dialog', () => savePdfsToFolder([PDF_A]), 'save_pdfs_to_folder', expect.anything(), null, null],
];

describe('with the shell', () => {
  test.each(ANSWERED)('%s sends %s and passes the answer on', async (_, call, command, args, answer, expected) => {
    shell = installFakeShell({ answers: { [command]: { resolve: answer } } });
    await expect(call()).resolves.toEqual(expected);
    expect(shell.calls).toHaveLength(1);
    expect(shell.calls[0].command).toBe(command);
    if (args === undefined) expect('args' in shell.calls[0]).toBe(false);
    else expect(shell.calls[0].args).toEqual(args);
  });

  // [wrapper call, command, answer to a plain-string rejection (a thrown string means: passed on)]
  const REJECTED: [string, () => Promise<unknown>, string, unknown][] = [
    ['getDesktopAppInfo', () => getDesktopAppInfo(), 'desktop_app_info', null],
    [
      'checkForUpdate',
      () => checkForUpdate(),
      'check_for_update',
      { status: 'offline', message: 'Update-Prüfung konnte gerade nicht ausgeführt werden.' },
    ],
    ['reportUnsavedChanges', () => reportUnsavedChanges(true), 'set_unsaved_changes', undefined],
    ['confirmCloseWindow', () => confirmCloseWindow(), 'confirm_close_window', undefined],
    ['openExternalUrl', () => openExternalUrl('https://example.org/'), 'open_external_url', false],
    ['takeStartupPdfs', () => takeStartupPdfs(), 'take_startup_pdfs', { files: [], skipped: [] }],
  ];

  test.each(REJECTED)('%s turns a rejection into its failure answer', async (_, call, command, expected) => {
    shell = installFakeShell({ answers: { [command]: { reject: 'Ein Satz des Programms.' } } });
    const result = await call();
    expect(result).toEqual(expected);
    if (command === 'check_for_update') expect(Object.keys(result as object)).toEqual(['status', 'message']);
  });

  test.each([
    ['installUpdate', () => installUpdate(), 'install_update', 'Das Update konnte nicht installiert werden.'],
    [
      'savePdfsToFolder',
      () => savePdfsToFolder([PDF_A]),
      'save_pdfs_to_folder',
      'Der gewählte Zielordner ist nicht verfügbar.',
    ],
  ])('%s passes the plain-string rejection to the caller', async (_, call, command, sentence) => {
    shell = installFakeShell({ answers: { [command]: { reject: sentence } } });
    await expect(call()).rejects.toBe(sentence);
  });

  test('the fake program refuses an address that is not allowed, so openExternalUrl reports false', async () => {
    shell = installFakeShell();
    expect(await openExternalUrl('https://www.tormelbrook.example/impressum.html')).toBe(true);
    expect(await openExternalUrl('https://www.tormelbrook.example/anderes.html')).toBe(false);
    expect(shell.openedUrls).toEqual(['https://www.tormelbrook.example/impressum.html']);
  });
});

describe('takeStartupPdfs', () => {
  test.each([
    ['an answer that is not a list', { name: 'A.pdf', bytesBase64: 'JVBERi0=' }],
    ['null', null],
    ['an empty list', []],
    ['a list with one payload of invalid Base64', [{ name: 'A.pdf', bytesBase64: 'JVBERi0=' }, { name: 'B.pdf', bytesBase64: '%%%' }]],
    ['a payload without a name', [{ bytesBase64: 'JVBERi0=' }]],
    ['a payload that is not an object', ['JVBERi0=']],
    ['a file left out without its name', [{ skipped: 'missing' }]],
    ['a file left out that carries data after all', [{ name: 'A.pdf', bytesBase64: 'JVBERi0=', skipped: 'empty' }, { name: 'B.pdf', bytesBase64: '%%%' }]],
  ])('%s gives the empty list', async (_, answer) => {
    shell = installFakeShell({ answers: { take_startup_pdfs: { resolve: answer } } });
    expect(await takeStartupPdfs()).toEqual({ files: [], skipped: [] });
  });

  test('the program hands its files over once; a later call gets the empty list', async () => {
    shell = installFakeShell({ startupPdfs: [{ name: 'Start.pdf', bytesBase64: 'JVBERi0=' }] });
    expect(await takeStartupPdfs()).toEqual({ files: [{ name: 'Start.pdf', bytes: PDF_A.bytes }], skipped: [] });
    expect(await takeStartupPdfs()).toEqual({ files: [], skipped: [] });
  });

  test('files the program left out are named with their reasons, the others handed over in order', async () => {
    shell = installFakeShell({
      answers: {
        take_startup_pdfs: {
          resolve: [
            { name: 'notiz.txt', skipped: 'not-pdf' },
            { name: 'Riesig.pdf', skipped: 'no-room' },
            { name: 'Start.pdf', bytesBase64: 'JVBERi0=' },
            { name: 'Neu.pdf', skipped: 'a-reason-of-a-later-program' },
          ],
        },
      },
    });
    expect(await takeStartupPdfs()).toEqual({
      files: [{ name: 'Start.pdf', bytes: PDF_A.bytes }],
      skipped: [
        { name: 'notiz.txt', reason: 'not-pdf' },
        { name: 'Riesig.pdf', reason: 'no-room' },
        { name: 'Neu.pdf', reason: 'unreadable' },
      ],
    });
  });
});

describe('the fake shell itself', () => {
  test('is frozen, has only invoke, refuses unknown commands and bad arguments with plain strings', async () => {
    shell = installFakeShell();
    const invocation = window.tormelbrookShell!;
    expect(Object.isFrozen(invocation)).toBe(true);
    expect(Object.keys(invocation)).toEqual(['invoke']);
    await expect(invocation.invoke('delete_everything')).rejects.toBe('command delete_everything not found');
    await expect(invocation.invoke('set_unsaved_changes')).rejects.toMatch(/^invalid args `hasUnsaved`/);
    await expect(invocation.invoke('set_unsaved_changes', { hasUnsaved: 'ja' })).rejects.toMatch(/expected a boolean$/);
    await expect(invocation.invoke('save_pdfs_to_folder', { files: [{ name: 'x.pdf' }] })).rejects.toMatch(
      /PdfFilePayload/,
    );
    await expect(invocation.invoke('toString')).rejects.toBe('command toString not found');
  });

  test('keeps the unsaved flag and asks the page before a close only while it is set', async () => {
    shell = installFakeShell();
    const asked: Event[] = [];
    window.addEventListener('tormelbrook-close-requested', (event) => asked.push(event));
    await reportUnsavedChanges(true);
    expect(shell.requestWindowClose()).toBe('asked');
    expect(asked).toHaveLength(1);
    await confirmCloseWindow();
    expect([shell.unsaved, shell.closeConfirmed]).toEqual([false, true]);
    expect(shell.requestWindowClose()).toBe('closed');
    expect(asked).toHaveLength(1);
  });

  test('uses a list of answers one per call and repeats the last', async () => {
    shell = installFakeShell({
      answers: { desktop_app_info: [{ reject: 'eins' }, { resolve: APP_INFO }] },
    });
    expect(await getDesktopAppInfo()).toBeNull();
    expect(await getDesktopAppInfo()).toEqual(APP_INFO);
    expect(await getDesktopAppInfo()).toEqual(APP_INFO);
  });
});

describe('the open files and the end of the page process', () => {
  test('names that would make the report too large for the shell are left out, the flag is still sent', async () => {
    shell = installFakeShell();
    const long = 'ä'.repeat(240) + '.pdf';
    const names = Array.from({ length: 40 }, (_, index) => `${index}-${long}`);
    await reportUnsavedChanges(true, names);
    const args = shell.calls[0].args as { hasUnsaved: boolean; openFiles: string[] };
    expect(args.hasUnsaved).toBe(true);
    expect(args.openFiles).toEqual(names.slice(0, args.openFiles.length));
    expect(args.openFiles.length).toBeGreaterThan(5);
    // The shell refuses arguments of more than 16384 bytes, which would drop the flag too.
    expect(new TextEncoder().encode(JSON.stringify(args)).length).toBeLessThan(16384);
  });

  test('the report reaches the page whether it came before the page listened or after, once each', () => {
    const heard: PageEndedReport[] = [];
    window.tormelbrookPageEnded = { hadUnsavedChanges: true, openFiles: ['a.pdf'] };
    const stop = watchPageEnded(window, (report) => heard.push(report));
    expect(heard).toEqual([{ hadUnsavedChanges: true, openFiles: ['a.pdf'] }]);
    expect('tormelbrookPageEnded' in window).toBe(false);

    // Malformed parts read as nothing lost and nothing open.
    window.tormelbrookPageEnded = { hadUnsavedChanges: 'ja', openFiles: ['b.pdf', 7] };
    window.dispatchEvent(new CustomEvent(PAGE_ENDED_EVENT));
    window.dispatchEvent(new CustomEvent(PAGE_ENDED_EVENT));
    expect(heard.slice(1)).toEqual([{ hadUnsavedChanges: false, openFiles: ['b.pdf'] }]);

    stop();
    window.tormelbrookPageEnded = { hadUnsavedChanges: true, openFiles: [] };
    window.dispatchEvent(new CustomEvent(PAGE_ENDED_EVENT));
    expect(heard).toHaveLength(2);
    delete window.tormelbrookPageEnded;
  });
});
