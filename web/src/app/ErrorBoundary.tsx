import { Component, type CSSProperties, type ReactNode } from 'react';
import { errorView } from './messages';

// Fixed colours: the view must stay readable whatever theme or stylesheet broke.
const page: CSSProperties = {
  minHeight: '100vh',
  display: 'flex',
  alignItems: 'center',
  justifyContent: 'center',
  padding: 24,
  background: '#f7f8fa',
  color: '#0f1b2d',
  fontFamily: 'Segoe UI, system-ui, sans-serif',
};

const card: CSSProperties = {
  maxWidth: 460,
  background: '#ffffff',
  border: '1.5px solid #dde1e8',
  borderRadius: 20,
  padding: 28,
  textAlign: 'center',
};

const heading: CSSProperties = { margin: '0 0 10px', fontSize: '1.35rem' };
const text: CSSProperties = { margin: '0 0 18px', color: '#4a5566', lineHeight: 1.5 };
const button: CSSProperties = {
  padding: '10px 20px',
  borderRadius: 12,
  border: '1.5px solid #163a70',
  background: '#1e4a8c',
  color: '#ffffff',
  fontWeight: 700,
  cursor: 'pointer',
};

interface ErrorBoundaryProps {
  children: ReactNode;
  /** Reloads the page; replaceable in tests. */
  onReload?: () => void;
}

/** Replaces the whole application when drawing it fails; only a reload leaves this view. */
export class ErrorBoundary extends Component<ErrorBoundaryProps, { hasError: boolean }> {
  state = { hasError: false };

  static getDerivedStateFromError(): { hasError: boolean } {
    return { hasError: true };
  }

  render() {
    if (!this.state.hasError) return this.props.children;
    const reload = this.props.onReload ?? (() => window.location.reload());
    return (
      <div style={page}>
        <div style={card}>
          <h1 style={heading}>{errorView.title}</h1>
          <p style={text}>{errorView.text}</p>
          <button type="button" style={button} onClick={reload}>
            {errorView.reload}
          </button>
        </div>
      </div>
    );
  }
}
