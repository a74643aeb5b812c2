import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './app/App';
import { loadDocumentSideAfterFirstPaint } from './app/documentSide';
import { ErrorBoundary } from './app/ErrorBoundary';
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

// While the start screen shows, so that the first document opens without waiting for the libraries.
loadDocumentSideAfterFirstPaint();
