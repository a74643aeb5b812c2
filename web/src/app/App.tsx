import { memo, useDeferredValue, useEffect, useRef, useState, useSyncExternalStore, type DragEvent } from 'react';
import { X } from 'lucide-react';
import type { TaskKind } from '../operations';
import { IntakeScreen } from '../screens/IntakeScreen';
import { SettingsDialog } from '../screens/settings/SettingsDialog';
import { TopBar } from '../screens/TopBar';
import { UpdateBanner } from '../screens/UpdateBanner';
import { WelcomeScreen } from '../screens/WelcomeScreen';
import { hasUnsavedChanges, isDocumentOpen, redactedPageCount } from '../state/appState';
import { createAppController, type AppController } from '../state/controller';
import { dropOverlayLine } from '../state/drops';
import { dropOverlay } from '../state/messages';
import type { AppState } from '../state/types';
import { AppDialogs } from './AppDialogs';
import { browserDependencies } from './browserDependencies';
import { documentSide } from './documentSide';
import { CLOSE_NOTICE_LABEL, UNSAVED_PILL } from './messages';

export interface AppProps {
  /** Tests pass a controller on fakes; the page makes one on the real engine, bridge and storage. */
  controller?: AppController;
}

// The parts around the screen read a few values of the state each: the current page changing at
// every page a scroll passes does not draw them again.
const TopBarPart = memo(TopBar);
const UpdateBannerPart = memo(UpdateBanner);
const SettingsDialogPart = memo(SettingsDialog);
const AppDialogsPart = memo(AppDialogs);

const intakeTasks: Partial<Record<AppState['view'], TaskKind>> = {
  'intake-edit': 'edit',
  'intake-combine': 'combine',
  'intake-split': 'split',
  'intake-compress': 'compress',
};

/** The root of the application: owns all state and hands data and operations to the screens. */
export function App(props: AppProps) {
  const [controller] = useState(() => props.controller ?? createAppController(browserDependencies()));
  const state = useSyncExternalStore(controller.store.subscribe, controller.store.getState);
  const root = useRef<HTMLDivElement>(null);
  const fileInput = useRef<HTMLInputElement>(null);

  useEffect(() => controller.mount(window), [controller]);
  useEffect(
    () =>
      controller.attachFilePicker((multiple) => {
        const input = fileInput.current;
        if (!input) return;
        input.multiple = multiple;
        // Cleared so that choosing the same file again still reports a change.
        input.value = '';
        input.click();
      }),
    [controller],
  );

  const operations = controller.operations;
  const documentOpen = isDocumentOpen(state);
  const unsaved = hasUnsavedChanges(state);
  const classes = ['app-shell', documentOpen ? 'is-editor' : 'is-welcome', state.isDragging ? 'is-dragging' : ''].filter(Boolean).join(' ');

  const onDragLeave = (event: DragEvent<HTMLDivElement>) => {
    const next = event.relatedTarget;
    controller.onDragLeave(!(next instanceof Node && root.current?.contains(next)));
  };

  return (
    <div ref={root} className={classes} onDragOver={controller.onDragOver} onDragLeave={onDragLeave} onDrop={controller.onDrop}>
      <input
        ref={fileInput}
        type="file"
        accept=".pdf,application/pdf"
        className="sr-only"
        tabIndex={-1}
        aria-hidden="true"
        onChange={(event) => controller.onFilesChosen(event.currentTarget.files)}
      />
      <TopBarPart
        showBackToStart={state.view !== 'welcome'}
        isDocumentOpen={documentOpen}
        hideExportActions={state.view === 'compress' || state.view === 'organizer'}
        hasUnsavedChanges={unsaved}
        canUndo={state.undoStack.length > 0}
        busy={state.busy}
        operations={operations}
      />
      {state.notice ? (
        <div
          className={`notice-banner ${state.notice.kind === 'error' ? 'notice-error' : 'notice-info'}`}
          role={state.notice.kind === 'error' ? 'alert' : 'status'}
        >
          <span>{state.notice.text}</span>
          <button type="button" className="notice-close" aria-label={CLOSE_NOTICE_LABEL} onClick={operations.status.dismissNotice}>
            <X size={18} aria-hidden="true" />
          </button>
        </div>
      ) : null}
      <UpdateBannerPart updates={state.updates} operations={operations} />
      <div className="app-content">
        <Screen state={state} controller={controller} documentOpen={documentOpen} />
      </div>
      <footer className="statusbar" role="status" aria-live="polite">
        <span className="status-text">{state.statusLine}</span>
        {unsaved ? <span className="unsaved-pill">{UNSAVED_PILL}</span> : null}
      </footer>
      {state.isDragging ? (
        <div className="drop-overlay" aria-hidden="true">
          <div className="drop-box">
            <strong>{dropOverlay.title}</strong>
            <span>{dropOverlayLine(state)}</span>
          </div>
        </div>
      ) : null}
      <SettingsDialogPart
        open={state.settingsOpen}
        settings={state.settings}
        savedSignatures={state.savedSignatures}
        updates={state.updates}
        operations={operations}
      />
      <AppDialogsPart
        redactExportIntent={state.redactExportIntent}
        redactedPageCount={redactedPageCount(state)}
        stripMetadata={state.stripMetadata}
        confirmDialog={state.confirmDialog}
        readyToShare={state.readyToShare}
        operations={operations}
      />
    </div>
  );
}

const documentScreens: ReadonlySet<AppState['view']> = new Set(['editor', 'organizer', 'compress']);

/** Exactly one screen in the content area; the document screens only while a document is open. */
function Screen({ state, controller, documentOpen }: { state: AppState; controller: AppController; documentOpen: boolean }) {
  const operations = controller.operations;
  // A document just opened from a start screen: that screen stays while the editor is built in a
  // render that gives way to other work every few milliseconds (the first page's drawing among
  // it), rather than in one task of the page's thread.
  const earlierView = useDeferredValue(state.view);
  const view = state.view === 'editor' && !documentScreens.has(earlierView) ? earlierView : state.view;
  const intakeTask = intakeTasks[view];

  if (view === 'welcome') return <WelcomeScreen busy={state.busy} operations={operations} />;
  if (intakeTask) {
    return <IntakeScreen task={intakeTask} busy={state.busy} combineQueue={state.combineQueue} operations={operations} />;
  }
  if (!documentOpen) return null;
  return <DocumentScreen state={state} controller={controller} />;
}

/** The screen of an open document, once its module has loaded (it loads with the engine). */
function DocumentScreen({ state, controller }: { state: AppState; controller: AppController }) {
  const screens = useSyncExternalStore(documentSide.subscribe, documentSide.current);
  useEffect(() => {
    if (!screens) documentSide.load().catch(() => undefined);
  }, [screens]);
  if (!screens) return null;
  const { CompressScreen, EditorWorkspace, OrganizerScreen } = screens;
  const operations = controller.operations;

  if (state.view === 'organizer') {
    return (
      <OrganizerScreen
        pages={state.pages}
        sources={state.sources}
        initialMode={state.organizerMode}
        busy={state.busy}
        operations={operations}
      />
    );
  }
  if (state.view === 'compress') {
    return (
      <CompressScreen
        pages={state.pages}
        sources={state.sources}
        busy={state.busy}
        defaultStripMetadata={state.settings.stripMetadataDefault}
        operations={operations}
      />
    );
  }
  return (
    <EditorWorkspace
      pages={state.pages}
      sources={state.sources}
      selectedIndex={state.selectedIndex}
      scrollRequestToken={state.scrollRequestToken}
      settings={state.settings}
      savedSignatures={state.savedSignatures}
      busy={state.busy}
      operations={operations}
    />
  );
}
