import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, test, vi } from 'vitest';
import '../styles/index.css';
import { PhotoExtractionDialog } from './PhotoExtractionDialog';

afterEach(cleanup);

/** Light paper with a dark scribble in the middle. */
function scribblePhoto(): string {
  const canvas = document.createElement('canvas');
  canvas.width = 480;
  canvas.height = 320;
  const context = canvas.getContext('2d')!;
  context.fillStyle = '#ece8df';
  context.fillRect(0, 0, 480, 320);
  context.strokeStyle = '#202040';
  context.lineWidth = 5;
  context.beginPath();
  context.moveTo(150, 170);
  context.bezierCurveTo(190, 100, 230, 230, 270, 150);
  context.lineTo(330, 180);
  context.stroke();
  return canvas.toDataURL('image/jpeg', 0.92);
}

function renderDialog(sourceDataUrl: string) {
  const onConfirm = vi.fn();
  const onCancel = vi.fn();
  render(<PhotoExtractionDialog sourceDataUrl={sourceDataUrl} onConfirm={onConfirm} onCancel={onCancel} />);
  return { onConfirm, onCancel };
}

function pointer(target: Element, type: string, clientX: number, clientY: number) {
  fireEvent(target, new PointerEvent(type, { bubbles: true, cancelable: true, pointerId: 1, buttons: 1, clientX, clientY }));
}

/** The pixels a canvas shows. */
function shownPixels(canvas: HTMLCanvasElement): number[] {
  return Array.from(canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height).data);
}

async function pngPixels(dataUrl: string): Promise<{ width: number; height: number; pixels: number[] }> {
  const image = new Image();
  image.src = dataUrl;
  await image.decode();
  const canvas = document.createElement('canvas');
  canvas.width = image.naturalWidth;
  canvas.height = image.naturalHeight;
  canvas.getContext('2d')!.drawImage(image, 0, 0);
  return { width: canvas.width, height: canvas.height, pixels: shownPixels(canvas) };
}

const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(undefined)));

describe('the photo dialog', () => {
  test('finds the signature, shows it transparent and hands on exactly what it shows; ink colour and sensitivity change it', async () => {
    const { onConfirm, onCancel } = renderDialog(scribblePhoto());
    const preview = (await screen.findByRole('img', { name: 'Freigestellte transparente Unterschrift' })) as HTMLCanvasElement;
    const blue = shownPixels(preview);
    // Blue ink on see-through paper: the corners are transparent, the strokes opaque blue.
    expect(blue.slice(0, 4)).toEqual([0, 0, 0, 0]);
    expect(blue.join(',')).toContain('20,73,168,255');
    // The frame moved from its first place onto the scribble.
    const frame = document.querySelector<HTMLElement>('.sig-crop-box')!;
    expect(frame.style.left).not.toBe('10%');

    fireEvent.click(screen.getByRole('button', { name: 'Schwarz' }));
    await waitFor(() => expect(shownPixels(preview)).not.toEqual(blue));
    expect(shownPixels(preview).join(',')).toContain('19,32,59,255');
    const slider = screen.getByLabelText(/Strichstärke \/ Erkennung/) as HTMLInputElement;
    expect([slider.min, slider.max, slider.value]).toEqual(['10', '92', '66']);
    const strong = shownPixels(preview);
    fireEvent.change(slider, { target: { value: '20' } });
    expect(screen.getByText('20 %')).toBeTruthy();
    expect(shownPixels(preview)).not.toEqual(strong);

    // Escape is not the dialog's key.
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect(onCancel).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Transparente Unterschrift verwenden' }));
    expect(onConfirm).toHaveBeenCalledTimes(1);
    const [stored] = onConfirm.mock.calls[0] as [string];
    expect(stored).toMatch(/^data:image\/png;base64,/);
    // The PNG is made only now, from the same pixels: it holds exactly what the preview showed.
    expect(await pngPixels(stored)).toEqual({ width: preview.width, height: preview.height, pixels: shownPixels(preview) });
  });

  test('dragging the frame keeps it on the photo and recomputes the preview at most once per frame', async () => {
    renderDialog(scribblePhoto());
    await screen.findByRole('img', { name: 'Freigestellte transparente Unterschrift' });
    const frame = document.querySelector<HTMLElement>('.sig-crop-box')!;
    const stage = document.querySelector<HTMLElement>('.sig-crop-stage')!.getBoundingClientRect();
    expect(stage.width).toBeGreaterThan(0);

    // Each new picture is put into the canvas once; a frame without ink swaps the canvas for the note.
    const canvas = document.querySelector<HTMLCanvasElement>('.sig-extracted-img')!;
    const context = canvas.getContext('2d')!;
    const changes: (ImageData | 'swap')[] = [];
    const observer = new MutationObserver(() => changes.push('swap'));
    observer.observe(document.querySelector('.sig-checker-preview')!, { childList: true });
    const putImageData = context.putImageData.bind(context) as (image: ImageData, x: number, y: number) => void;
    context.putImageData = ((image: ImageData, x: number, y: number) => {
      changes.push(image);
      putImageData(image, x, y);
    }) as CanvasRenderingContext2D['putImageData'];
    // Small steps over the scribble: every one would give another picture.
    // Each move comes in its own task, as from a real pointer, faster than frames are drawn.
    let frames = 0;
    let counting = true;
    const countFrames = () => {
      frames += 1;
      if (counting) requestAnimationFrame(countFrames);
    };
    requestAnimationFrame(countFrames);
    pointer(frame, 'pointerdown', stage.left + 10, stage.top + 10);
    for (let step = 1; step <= 30; step += 1) {
      pointer(frame, 'pointermove', stage.left + 10 + step * 2, stage.top + 10 + (step % 3));
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    await nextFrame();
    await nextFrame();
    counting = false;
    observer.disconnect();
    Reflect.deleteProperty(context, 'putImageData');
    expect(changes.length).toBeGreaterThan(0);
    expect(changes.length).toBeLessThanOrEqual(frames + 1);
    expect(changes.length).toBeLessThan(30);
    for (let step = 1; step <= 5; step += 1) pointer(frame, 'pointermove', stage.left - step * 400, stage.top - step * 300);
    pointer(frame, 'pointerup', stage.left - 2000, stage.top - 1500);
    // Dragged far up and left, the frame stops at the photo's corner.
    expect(frame.style.left).toBe('0%');
    expect(frame.style.top).toBe('0%');

    const handle = screen.getByRole('button', { name: 'Ausschnitt vergrößern oder verkleinern' });
    pointer(handle, 'pointerdown', stage.left, stage.top);
    pointer(handle, 'pointermove', stage.left + stage.width * 3, stage.top + stage.height * 3);
    pointer(handle, 'pointerup', stage.left + stage.width * 3, stage.top + stage.height * 3);
    expect(frame.style.width).toBe('100%');
    expect(frame.style.height).toBe('100%');
  });

  test('a photo that cannot be decoded leaves the note and the confirm button disabled', async () => {
    const { onCancel } = renderDialog('data:image/png;base64,bm90IGFuIGltYWdl');
    await nextFrame();
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(screen.getByText(/Noch keine Striche erkannt/)).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Transparente Unterschrift verwenden' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Abbrechen' }));
    expect(onCancel).toHaveBeenCalled();
  });
});
