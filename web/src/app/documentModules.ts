// What the document side loads in one piece: the engine's entry points that the application
// state uses, and the screens that show an open document.
export { buildOutputPdf, createSampleDocument, keepOnlyPdfDocuments, openPdfSource, prepareParserWorker, releasePdfDocuments } from '../engine';
export { EditorWorkspace } from '../editor/EditorWorkspace';
export { OrganizerScreen } from '../screens/organizer/OrganizerScreen';
export { CompressScreen } from '../screens/compress/CompressScreen';
