// Fakes of the engine, the bridge and storage for the Node tests of the state and flows.
import { EngineFailure } from '../../web/src/engine/failures.ts';
import { openMessages } from '../../web/src/engine/messages.ts';
import { NOTHING_TO_REPORT, type OutputOptions, type OutputReport, type Page, type Source, type SourceMap } from '../../web/src/engine/model.ts';
import type { NamedPdf, PageEndedReport, SaveToFolderResult, SkippedFile } from '../../web/src/shell/bridge.ts';
import type { SavedFile, ShareOutcome } from '../../web/src/shell/delivery.ts';
import type { DesktopAppInfo, UpdateCheckResult } from '../../web/src/shared/desktopProgram.ts';
import { createAppController } from '../../web/src/state/controller.ts';
import type { AppDependencies, PickedFile } from '../../web/src/state/ports.ts';
import type { SavedSignature } from '../../web/src/preferences/savedSignatures.ts';
import { loadSettings, type Settings } from '../../web/src/preferences/settings.ts';

/**
 * A fake file: its text decides what the fake engine makes of it ("PDF:3" is a PDF of three
 * pages, "PDF:3:geschützt" one whose permissions forbid changes).
 */
export function fakeFile(name: string, content = 'PDF:1'): PickedFile {
  const bytes = new TextEncoder().encode(content);
  return { name, arrayBuffer: async () => bytes.slice().buffer };
}

export function unreadableFile(name: string): PickedFile {
  return {
    name,
    arrayBuffer: async () => {
      throw new Error('The requested file could not be read');
    },
  };
}

/** Resolves after every queued promise callback has run. */
export const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export interface BuildCall {
  pages: Page[];
  sources: SourceMap;
  options?: OutputOptions;
}

export function createFakes(options: { settings?: Partial<Settings>; signatures?: SavedSignature[] } = {}) {
  let nextId = 1;
  const builds: BuildCall[] = [];
  const released: (readonly string[] | 'all' | { allBut: readonly string[] })[] = [];
  const saved: { name: string; bytes: Uint8Array }[] = [];
  const savedMany: NamedPdf[][] = [];
  const shared: string[] = [];
  const reports: boolean[] = [];
  /** The open files' names sent with each report. */
  const openFileReports: string[][] = [];
  const pageEndedListeners = new Set<(report: PageEndedReport) => void>();
  const storedSignatures: (readonly SavedSignature[])[] = [];
  const appliedSettings: Settings[] = [];
  const counters = { closeConfirmations: 0 };
  /** The update commands in the order the shell heard them. */
  const updateCalls: string[] = [];

  const control = {
    /** What savePdfFile answers (default: the name it was given); null = the user cancelled the picker. */
    saveAnswer: undefined as SavedFile | null | undefined,
    /** When set, savePdfFile fails with it (the desktop program's DeliveryFailure). */
    saveFailure: null as unknown,
    /** Whether the page runs inside the desktop program. */
    desktop: false,
    shareAnswers: [] as ShareOutcome[],
    saveManyAnswer: null as SaveToFolderResult | null | string | Error,
    buildFailure: null as unknown,
    sampleFailure: null as unknown,
    startupFiles: [] as NamedPdf[] | Promise<NamedPdf[]>,
    /** The start-up files the program says it left out. */
    startupSkipped: [] as SkippedFile[],
    /** When set, buildOutputPdf waits for this before answering. */
    buildGate: null as Promise<void> | null,
    /** What the next builds report, one each; nothing once they are used up. */
    buildReports: [] as OutputReport[],
    openGate: null as Promise<void> | null,
    /** When set, a parsed file's encryption is read only once this resolves (as the real engine's later round trip). */
    encryptionGate: null as Promise<void> | null,
    /** The desktop program's description; null as in a browser. */
    appInfo: null as DesktopAppInfo | null | Promise<DesktopAppInfo | null>,
    /** One answer per update check, in order; a check without one is answered null as in a browser. */
    checkAnswers: [] as (UpdateCheckResult | null | Promise<UpdateCheckResult | null>)[],
    /** What installing does: resolving means there was nothing to install. */
    install: (): Promise<void> => new Promise<void>(() => undefined),
  };

  const deps: AppDependencies = {
    engine: {
      async openPdfSource(name: string, bytes: Uint8Array, options = {}): Promise<Source> {
        if (control.openGate) await control.openGate;
        const text = new TextDecoder().decode(bytes);
        const match = /^PDF:(\d+)(:geschützt)?$/.exec(text);
        if (!match) throw new EngineFailure(openMessages.pngImage(name));
        const source: Source = { id: `src-${nextId++}`, name, bytes, pageCount: Number(match[1]) };
        if (!options.checksOnly) options.onParsed?.(source);
        if (control.encryptionGate) await control.encryptionGate;
        return match[2] ? { ...source, encryption: 'changes-forbidden' } : source;
      },
      async buildOutputPdf(pages, sources, buildOptions) {
        builds.push({ pages: [...pages], sources, options: buildOptions });
        if (control.buildGate) await control.buildGate;
        if (control.buildFailure !== null) throw control.buildFailure;
        return { bytes: new TextEncoder().encode(`OUT:${pages.length}`), report: control.buildReports.shift() ?? NOTHING_TO_REPORT };
      },
      async createSampleDocument() {
        if (control.sampleFailure !== null) throw control.sampleFailure;
        return new TextEncoder().encode('PDF:2');
      },
      releasePdfDocuments(ids) {
        released.push(ids ? [...ids] : 'all');
      },
      keepOnlyPdfDocuments(ids) {
        released.push({ allBut: [...ids] });
      },
    },
    shell: {
      async savePdfFile(bytes, fileName) {
        if (control.saveFailure !== null) throw control.saveFailure;
        const answer = control.saveAnswer === undefined ? { name: fileName } : control.saveAnswer;
        if (answer !== null) saved.push({ name: answer.name, bytes });
        return answer;
      },
      async savePdfFiles(files) {
        savedMany.push([...files]);
        if (typeof control.saveManyAnswer === 'string' || control.saveManyAnswer instanceof Error) throw control.saveManyAnswer;
        return control.saveManyAnswer;
      },
      async sharePdfFile(_bytes, fileName) {
        shared.push(fileName);
        return control.shareAnswers.shift() ?? 'shared';
      },
      reportUnsavedChanges(value, openFiles) {
        reports.push(value);
        openFileReports.push([...openFiles]);
      },
      watchPageEnded(_target, listener) {
        pageEndedListeners.add(listener);
        return () => pageEndedListeners.delete(listener);
      },
      confirmCloseWindow() {
        counters.closeConfirmations += 1;
      },
      takeStartupPdfs: async () => ({ files: await control.startupFiles, skipped: control.startupSkipped }),
      inDesktopApp: () => control.desktop,
      async getDesktopAppInfo() {
        updateCalls.push('desktop_app_info');
        return control.appInfo;
      },
      async checkForUpdate() {
        updateCalls.push('check_for_update');
        return control.checkAnswers.shift() ?? null;
      },
      installUpdate() {
        updateCalls.push('install_update');
        return control.install();
      },
    },
    storage: {
      loadSettings: () => ({ ...loadSettings(), ...options.settings }),
      applySettings: (settings) => appliedSettings.push(settings),
      loadSavedSignatures: () => options.signatures ?? [],
      storeSavedSignatures: (list) => storedSignatures.push(list),
    },
    makeFile: (bytes, name) => ({ name, arrayBuffer: async () => bytes.slice().buffer }),
    now: () => 1700000000000,
    random: () => 0.123456,
  };

  return {
    deps,
    control,
    builds,
    released,
    saved,
    savedMany,
    shared,
    reports,
    openFileReports,
    /** Tells the page, as the program does, that its former process ended. */
    reportPageEnded: (report: PageEndedReport) => pageEndedListeners.forEach((listener) => listener(report)),
    storedSignatures,
    appliedSettings,
    counters,
    updateCalls,
  };
}

/** A controller on fakes, with helpers to reach the usual states. */
export function createTestApp(options: Parameters<typeof createFakes>[0] = {}) {
  const fakes = createFakes(options);
  const app = createAppController(fakes.deps);
  const state = () => app.store.getState();
  return {
    ...fakes,
    app,
    ops: app.operations,
    state,
    /** Opens one file (or several) in the editor as the file picker would. */
    async openDocument(...files: PickedFile[]) {
      await app.openFiles(files.length ? files : [fakeFile('Bericht.pdf', 'PDF:4')], 'edit');
      return state();
    },
  };
}

/** Snapshot of what a failed flow must leave alone. */
export function documentSnapshot(state: ReturnType<ReturnType<typeof createTestApp>['state']>) {
  return {
    view: state.view,
    pages: state.pages,
    sources: state.sources,
    combineQueue: state.combineQueue,
    savedFingerprint: state.savedFingerprint,
    undoStack: state.undoStack,
  };
}
