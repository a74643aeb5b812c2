import { cleanup, render, screen } from '@testing-library/react';
import axe from 'axe-core';
import { afterEach, expect, test, vi } from 'vitest';
import type { Page } from '../engine/model';
import '../styles/index.css';
import { PageThumbnail } from './PageThumbnail';

afterEach(cleanup);

const page: Page = { uid: 'p1', sourceId: 's1', sourceName: 'Bericht.pdf', sourcePageIndex: 6, rotation: 0, annotations: [] };

test('a thumbnail waiting for its picture shows "Lädt …" without making it part of its button\'s label', async () => {
  // Without a source the picture never comes, so the placeholder stays.
  render(<PageThumbnail page={page} source={undefined} displayNumber={7} selected={false} index={6} onSelect={vi.fn()} />);
  const button = screen.getByRole('button', { name: /^Seite 7 \(Seite 7 aus Bericht\.pdf\)/ });
  const placeholder = button.querySelector('.thumb-loading')!;
  expect(getComputedStyle(placeholder, '::before').content).toBe('"Lädt …"');
  expect(placeholder.getAttribute('aria-hidden')).toBe('true');

  const result = await axe.run(button, { runOnly: { type: 'rule', values: ['label-content-name-mismatch'] }, resultTypes: ['violations'] });
  expect(result.violations).toEqual([]);
});
