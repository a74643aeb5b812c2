import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
// Sets up the PDF library: its worker and wasm decoders ship beside the script bundle.
import './engine/pdfjs';
import './styles/index.css';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
