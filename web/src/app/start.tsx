import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { browserServiceWorkerEnvironment, setUpServiceWorker } from '../entry/serviceWorkerSetup';
import { isDesktopShell } from '../shell/bridge';
import { installDesktopLinkInterception } from '../shell/linkInterception';
import { App } from './App';
import { loadDocumentSideAfterFirstPaint } from './documentSide';
import { ErrorBoundary } from './ErrorBoundary';

/** Start-up, in this order: render, then the desktop link interception, then the service worker. */
export function startApplication(root: HTMLElement): void {
  createRoot(root).render(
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
}
