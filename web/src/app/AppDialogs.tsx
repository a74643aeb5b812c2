import { useRef } from 'react';
import { Check, Download, Share2, ShieldAlert, X } from 'lucide-react';
import type { AppOperations } from '../operations';
import { ConfirmDialog } from '../shared/ConfirmDialog';
import { ModalDialog } from '../shared/ModalDialog';
import type { ConfirmDialog as ConfirmDialogState, ExportKind, ReadyToShare } from '../state/types';
import { readyShareDialog, redactDialog } from './messages';

export interface AppDialogsProps {
  redactExportIntent: ExportKind | null;
  redactedPageCount: number;
  stripMetadata: boolean;
  confirmDialog: ConfirmDialogState | null;
  readyToShare: ReadyToShare | null;
  operations: Pick<AppOperations, 'dialogs'>;
}

const teal = { color: 'var(--teal)' } as const;

/** The application's three dialogs, the generic confirmation last so that it lies on top. */
export function AppDialogs(props: AppDialogsProps) {
  const { dialogs } = props.operations;
  return (
    <>
      {props.redactExportIntent ? (
        <RedactExportDialog
          kind={props.redactExportIntent}
          redactedPageCount={props.redactedPageCount}
          stripMetadata={props.stripMetadata}
          onStripMetadataChange={dialogs.setStripMetadata}
          onCancel={dialogs.cancelRedactedExport}
          onConfirm={dialogs.confirmRedactedExport}
        />
      ) : null}
      {props.readyToShare ? (
        <ReadyToShareDialog
          fileName={props.readyToShare.fileName}
          onShare={dialogs.openShareMenu}
          onSaveInstead={dialogs.saveInsteadOfSharing}
          onCancel={dialogs.cancelSharing}
        />
      ) : null}
      {props.confirmDialog ? (
        <ConfirmDialog
          titleId="confirm-title"
          title={props.confirmDialog.title}
          message={props.confirmDialog.message}
          confirmLabel={props.confirmDialog.confirmLabel}
          onConfirm={dialogs.confirmQuestion}
          onCancel={dialogs.keepEditing}
        />
      ) : null}
    </>
  );
}

function RedactExportDialog(props: {
  kind: ExportKind;
  redactedPageCount: number;
  stripMetadata: boolean;
  onStripMetadataChange: (ticked: boolean) => void;
  onCancel: () => void;
  onConfirm: () => void;
}) {
  const cancel = useRef<HTMLButtonElement>(null);
  const share = props.kind === 'share';
  return (
    <ModalDialog labelledBy="redact-export-title" initialFocus={cancel}>
      <div className="modal-title-row">
        <ShieldAlert size={24} aria-hidden="true" style={teal} />
        <h2 id="redact-export-title">{share ? redactDialog.titleShare : redactDialog.titleSave}</h2>
      </div>
      <p>{redactDialog.text(props.redactedPageCount)}</p>
      <p className="modal-subnote">{redactDialog.subnote}</p>
      <label className="panel-check modal-check">
        <input type="checkbox" checked={props.stripMetadata} onChange={(event) => props.onStripMetadataChange(event.target.checked)} />
        <span>
          <strong>{redactDialog.checkBold}</strong>
          {redactDialog.checkRest}
        </span>
      </label>
      <div className="modal-actions">
        <button ref={cancel} type="button" className="btn btn-cancel" onClick={props.onCancel}>
          <X size={17} aria-hidden="true" />
          {redactDialog.cancel}
        </button>
        <button type="button" className="btn btn-primary" onClick={props.onConfirm}>
          <Check size={17} aria-hidden="true" />
          {share ? redactDialog.confirmShare : redactDialog.confirmSave}
        </button>
      </div>
    </ModalDialog>
  );
}

function ReadyToShareDialog(props: { fileName: string; onShare: () => void; onSaveInstead: () => void; onCancel: () => void }) {
  const share = useRef<HTMLButtonElement>(null);
  return (
    <ModalDialog labelledBy="ready-share-title" initialFocus={share}>
      <div className="modal-title-row">
        <Share2 size={22} aria-hidden="true" style={teal} />
        <h2 id="ready-share-title">{readyShareDialog.title}</h2>
      </div>
      <p>
        {readyShareDialog.textBefore}
        <strong>{readyShareDialog.textBold}</strong>
        {readyShareDialog.textAfter(props.fileName)}
      </p>
      <div className="modal-actions">
        <button type="button" className="btn btn-cancel" onClick={props.onCancel}>
          <X size={17} aria-hidden="true" />
          {readyShareDialog.cancel}
        </button>
        <button type="button" className="btn btn-pill" onClick={props.onSaveInstead}>
          <Download size={17} aria-hidden="true" />
          {readyShareDialog.saveInstead}
        </button>
        <button ref={share} type="button" className="btn btn-primary" onClick={props.onShare}>
          <Share2 size={17} aria-hidden="true" />
          {readyShareDialog.share}
        </button>
      </div>
    </ModalDialog>
  );
}
