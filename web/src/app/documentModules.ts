// What the document side loads in one piece: the engine's entry points that the application
// state uses, and the screens that show an open document.
export { keepOnlyPdfDocuments, openPdfSource, releasePdfDocuments } from '../engine/documents';
export { buildOutputPdf } from '../engine/outputBuilder';
export { prepareParserWorker } from '../engine/pdfjs';
export { createSampleDocument } from '../engine/sampleDocument';
export { EditorWorkspace } from '../editor/EditorWorkspace';
export { drawFirstSheetEarly } from '../editor/firstSheet';
export { OrganizerScreen } from '../screens/organizer/OrganizerScreen';
export { CompressScreen } from '../screens/compress/CompressScreen';
