import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './app/App';
import { ErrorBoundary } from './app/ErrorBoundary';
// Sets up the PDF library: its worker and wasm decoders ship beside the script bundle.
import { prepareParserWorker } from './engine/pdfjs';
import { browserServiceWorkerEnvironment, setUpServiceWorker } from './entry/serviceWorkerSetup';
import { isDesktopShell } from './shell/bridge';
import { installDesktopLinkInterception } from './shell/linkInterception';
import './styles/index.css';

// Start-up, in this order: render, then the desktop link interception, then the service worker.
createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <ErrorBoundary>
      <App />
    </ErrorBoundary>
  </StrictMode>,
);

if (isDesktopShell()) installDesktopLinkInterception();

setUpServiceWorker(browserServiceWorkerEnvironment(isDesktopShell()));

// While the start screen shows, so that the first document opens without waiting for the worker.
setTimeout(prepareParserWorker, 0);
