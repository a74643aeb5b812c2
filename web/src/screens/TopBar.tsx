import { useEffect, useId, useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { flushSync } from 'react-dom';
import { ChevronDown, Download, FolderOpen, House, Settings, Share2, Undo2 } from 'lucide-react';
import type { AppOperations } from '../operations';
import { keepInViewport } from '../shared/viewport';
import { BrandMark } from './BrandMark';

export interface TopBarProps {
  showBackToStart: boolean;
  isDocumentOpen: boolean;
  hideExportActions: boolean;
  hasUnsavedChanges: boolean;
  canUndo: boolean;
  busy: boolean;
  operations: TopBarOperations;
}

export type TopBarOperations = Pick<AppOperations, 'views' | 'files' | 'pages' | 'exports' | 'settings'>;

interface FileMenuItem {
  label: string;
  run: (operations: TopBarOperations) => void;
}

const FILE_MENU: readonly (readonly FileMenuItem[])[] = [
  [
    { label: 'Andere PDF öffnen (Strg+O)', run: ({ views }) => views.startTask('edit') },
    { label: 'Weitere PDF anhängen', run: ({ files }) => files.appendPdfs() },
    { label: 'PDF aufteilen / Alle Seiten', run: ({ views }) => views.openOrganizer('split') },
    { label: 'PDF verkleinern', run: ({ views }) => views.openCompress() },
  ],
  [{ label: 'Abbrechen & Startseite (Strg+W)', run: ({ views }) => views.backToStart() }],
];

/** The bar on every screen: brand, way back to the start, File menu, undo, save, send, settings. */
export function TopBar(props: TopBarProps) {
  const { showBackToStart, isDocumentOpen, hideExportActions, hasUnsavedChanges, canUndo, busy } = props;
  const { views, pages, exports, settings } = props.operations;
  const backToStart = () => views.backToStart();

  return (
    <header className="topbar">
      <BrandMark
        onClick={showBackToStart ? backToStart : undefined}
        title={showBackToStart ? 'Zur Startseite zurückkehren' : undefined}
      />
      <div className="topbar-actions">
        {showBackToStart && (
          <button
            type="button"
            className="btn btn-pill btn-topbar"
            title={
              hasUnsavedChanges
                ? 'Änderungen abbrechen und zurück zur Startseite (Strg+W)'
                : 'Zurück zur Startseite (Strg+W)'
            }
            disabled={busy}
            onClick={backToStart}
          >
            <House size={17} aria-hidden="true" />
            <span className="topbar-label-full">Startseite</span>
            <span className="topbar-label-short" aria-hidden="true">
              Start
            </span>
            {hasUnsavedChanges && <span className="unsaved-dot" title="Ungespeicherte Änderungen" aria-hidden="true" />}
          </button>
        )}
        {isDocumentOpen && <FileMenu operations={props.operations} />}
        {isDocumentOpen && (
          <button
            type="button"
            className="btn btn-pill btn-topbar"
            title="Letzten Schritt zurücknehmen (Strg+Z)"
            disabled={busy || !canUndo}
            onClick={() => pages.undo()}
          >
            <Undo2 size={17} aria-hidden="true" />
            <span className="topbar-label-full">Rückgängig</span>
          </button>
        )}
        {isDocumentOpen && !hideExportActions && (
          <>
            <button
              type="button"
              className="btn btn-primary btn-topbar desktop-only-action"
              title="Als neue PDF-Kopie speichern (Strg+S)"
              disabled={busy}
              onClick={() => exports.saveCopy()}
            >
              <Download size={17} aria-hidden="true" />
              Speichern
            </button>
            <button
              type="button"
              className="btn btn-pill btn-topbar desktop-only-action"
              title="PDF direkt weitersenden oder teilen"
              disabled={busy}
              onClick={() => exports.shareCopy()}
            >
              <Share2 size={17} aria-hidden="true" />
              Senden
            </button>
          </>
        )}
        <button
          type="button"
          className="btn btn-pill btn-topbar"
          title="Einstellungen, Ansicht & Lesehilfen, Voreinstellungen & Updates öffnen"
          onClick={() => settings.openSettings()}
        >
          <Settings size={17} aria-hidden="true" />
          <span className="topbar-label-full">Einstellungen</span>
        </button>
      </div>
    </header>
  );
}

/** "Datei" with its menu, keyboard model of a menu button: arrows, Home/End, Escape, Tab. */
function FileMenu({ operations }: { operations: TopBarOperations }) {
  const [open, setOpen] = useState(false);
  const wrap = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const menuId = useId();

  const items = () => Array.from(menu.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? []);

  useLayoutEffect(() => {
    const element = menu.current;
    if (!open || !element) return;
    // Anchored to the button's right edge, the menu would reach past the left edge of a phone.
    const place = () => keepInViewport(element);
    place();
    window.addEventListener('resize', place);
    return () => window.removeEventListener('resize', place);
  }, [open]);

  useEffect(() => {
    if (!open) return;
    items()[0]?.focus();
    const onPointerDown = (event: MouseEvent) => {
      if (!wrap.current?.contains(event.target as Node)) setOpen(false);
    };
    const onKeyDown = (event: globalThis.KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      setOpen(false);
      if (wrap.current?.contains(document.activeElement)) button.current?.focus();
    };
    window.addEventListener('mousedown', onPointerDown);
    window.addEventListener('keydown', onKeyDown);
    return () => {
      window.removeEventListener('mousedown', onPointerDown);
      window.removeEventListener('keydown', onKeyDown);
    };
  }, [open]);

  const onMenuKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const list = items();
    const at = list.indexOf(document.activeElement as HTMLElement);
    const focusAt = (index: number) => list[(index + list.length) % list.length]?.focus();
    switch (event.key) {
      case 'ArrowDown':
        focusAt(at + 1);
        break;
      case 'ArrowUp':
        focusAt(at < 0 ? -1 : at - 1);
        break;
      case 'Home':
        focusAt(0);
        break;
      case 'End':
        focusAt(-1);
        break;
      case 'Tab':
        // Tab leaves the menu: the browser moves on from "Datei" as if the menu had not been open.
        setOpen(false);
        button.current?.focus();
        return;
      default:
        return;
    }
    event.preventDefault();
  };

  const choose = (item: FileMenuItem) => {
    // The menu is gone before the item's operation runs (it may open a picker or a dialog).
    flushSync(() => setOpen(false));
    button.current?.focus();
    item.run(operations);
  };

  return (
    <div className="file-menu-wrap" ref={wrap}>
      <button
        ref={button}
        type="button"
        className="btn btn-pill btn-topbar"
        // Still its name where a narrow window shows the icon alone.
        aria-label="Datei"
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        onClick={() => setOpen((was) => !was)}
        onKeyDown={(event) => {
          if (event.key === 'ArrowDown' && !open) {
            event.preventDefault();
            setOpen(true);
          }
        }}
      >
        <FolderOpen size={17} aria-hidden="true" />
        <span className="topbar-menu-label">Datei</span>
        <ChevronDown size={15} aria-hidden="true" />
      </button>
      {open && (
        <div ref={menu} id={menuId} className="dropdown-menu" role="menu" aria-label="Datei" onKeyDown={onMenuKeyDown}>
          {FILE_MENU.map((group, groupIndex) => [
            groupIndex > 0 && <div key={`sep-${groupIndex}`} className="dropdown-sep" role="separator" />,
            ...group.map((item) => (
              <button key={item.label} type="button" role="menuitem" tabIndex={-1} className="dropdown-item" onClick={() => choose(item)}>
                {item.label}
              </button>
            )),
          ])}
        </div>
      )}
    </div>
  );
}
