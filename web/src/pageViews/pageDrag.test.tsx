// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { expect, test, vi } from 'vitest';
import { isDropTarget, usePageDrag } from './pageDrag';

test('a drop moves the dragged page to the target, a drop on itself or without a drag does nothing, and every end forgets the drag', () => {
  const reorderPage = vi.fn();
  const { result } = renderHook(() => usePageDrag(reorderPage));
  const handlers = result.current.handlers;
  const targets = () => [0, 1, 2, 3].map((index) => isDropTarget(result.current.drag, index));

  act(() => handlers.onDragStartPage(2));
  act(() => handlers.onDragOverPage(2));
  expect(targets()).toEqual([false, false, false, false]);
  act(() => handlers.onDragOverPage(0));
  expect(targets()).toEqual([true, false, false, false]);
  act(() => handlers.onDropOnPage(0));
  expect(reorderPage.mock.calls).toEqual([[2, 0]]);
  expect(result.current.drag).toEqual({ from: null, over: null });

  act(() => handlers.onDragStartPage(1));
  act(() => handlers.onDropOnPage(1));
  act(() => handlers.onDropOnPage(3));
  act(() => handlers.onDragStartPage(3));
  act(() => handlers.onDragOverPage(1));
  act(() => handlers.onDragEndPage());
  expect(result.current.drag).toEqual({ from: null, over: null });
  act(() => handlers.onDropOnPage(1));
  expect(reorderPage).toHaveBeenCalledTimes(1);
  // The handlers stay the same, so thumbnails are not drawn again for a drag.
  expect(result.current.handlers).toBe(handlers);
});
