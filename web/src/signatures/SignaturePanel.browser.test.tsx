import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { page } from 'vitest/browser';
import type { SavedSignature } from '../preferences/savedSignatures';
import '../styles/index.css';
import { SignaturePanel, labelForNewSignature, type SignaturePanelProps } from './SignaturePanel';
import { renderTypedSignature } from './signatureImages';

afterEach(cleanup);

const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNgYGD4DwABBAEAwS2OUAAAAABJRU5ErkJggg==';

function saved(count: number): SavedSignature[] {
  return Array.from({ length: count }, (_, i) => ({ id: `sig-${i + 1}`, label: `Unterschrift ${i + 1}`, dataUrl: `${PNG}#${i + 1}` }));
}

function renderPanel(values: Partial<SignaturePanelProps> = {}) {
  const props: SignaturePanelProps = {
    mode: 'draw',
    penColor: '#13203b',
    rememberLocal: true,
    armedSignatureUrl: null,
    savedSignatures: [],
    onModeChange: vi.fn(),
    onPenColorChange: vi.fn(),
    onRememberChange: vi.fn(),
    onArmSignature: vi.fn(),
    onPlaceCenter: vi.fn(),
    onDeleteSaved: vi.fn(),
    onCancel: vi.fn(),
    ...values,
  };
  const view = render(<SignaturePanel {...props} />);
  return { props, rerender: (next: Partial<SignaturePanelProps>) => view.rerender(<SignaturePanel {...props} {...next} />) };
}

async function imageSize(dataUrl: string) {
  const image = new Image();
  image.src = dataUrl;
  await image.decode();
  return [image.naturalWidth, image.naturalHeight];
}

function pointer(target: Element, type: string, x: number, y: number) {
  const rect = target.getBoundingClientRect();
  fireEvent(target, new PointerEvent(type, { bubbles: true, cancelable: true, pointerId: 1, button: 0, buttons: 1, clientX: rect.left + x, clientY: rect.top + y }));
}

describe('saved signatures', () => {
  test('an empty list shows the note and an open creator that cannot be closed', () => {
    renderPanel();
    expect(screen.getByText('Gespeicherte Unterschriften (0 / 6)')).toBeTruthy();
    expect(screen.getByText(/Noch keine gespeichert/)).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Neue Unterschrift schließen' })).toBeNull();
    expect(screen.queryByText('Weitere Unterschrift anlegen')).toBeNull();
    expect(screen.getByRole('tablist', { name: 'Wie möchten Sie unterschreiben?' })).toBeTruthy();
  });

  test('entries are picked without a label and deleted by id; the armed one shows as active', () => {
    const list = saved(2);
    const { props } = renderPanel({ savedSignatures: list, armedSignatureUrl: list[1].dataUrl });
    const items = screen.getByRole('list', { name: 'Gespeicherte Unterschriften' }).querySelectorAll('li');
    expect(items[1].className).toBe('saved-sig-item is-selected');
    expect(within(items[1] as HTMLElement).getByText('Aktiv')).toBeTruthy();
    expect(within(items[0] as HTMLElement).getByText('Auswählen')).toBeTruthy();
    expect(screen.getByRole('status').textContent).toBe('Bereit! Klicken Sie jetzt einfach auf die gewünschte Stelle im Dokument.');
    fireEvent.click(within(items[0] as HTMLElement).getByRole('button', { pressed: false }));
    expect(props.onArmSignature).toHaveBeenCalledWith(list[0].dataUrl);
    fireEvent.click(screen.getByRole('button', { name: 'Unterschrift „Unterschrift 2“ löschen' }));
    expect(props.onDeleteSaved).toHaveBeenCalledWith('sig-2');
  });

  test('the creator opens from the add button, which is disabled at six', () => {
    const { rerender } = renderPanel({ savedSignatures: saved(5) });
    expect(screen.queryByRole('tablist')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Weitere Unterschrift anlegen' }));
    expect(screen.getByRole('tablist')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Neue Unterschrift schließen' }));
    rerender({ savedSignatures: saved(6) });
    const add = screen.getByRole('button', { name: 'Limit erreicht (6 / 6)' }) as HTMLButtonElement;
    expect(add.disabled).toBe(true);
    expect(add.title).toBe('Maximal 6 Unterschriften gespeichert – löschen Sie zuerst eine.');
    // A disabled button shows no tip and takes no focus: the way on is written beside it.
    const note = document.getElementById(add.getAttribute('aria-describedby') ?? '');
    expect(note?.textContent).toBe('Für eine neue Unterschrift löschen Sie zuerst oben in der Liste eine alte: mit dem Papierkorb-Knopf neben ihr.');
    expect(note?.checkVisibility()).toBe(true);
    // Deleting every entry opens the creator again.
    rerender({ savedSignatures: [] });
    expect(screen.getByRole('tablist')).toBeTruthy();
  });

  test('tabs, the remember box and the close button report to the editor', () => {
    const { props } = renderPanel();
    fireEvent.click(screen.getByRole('tab', { name: 'Tippen' }));
    fireEvent.click(screen.getByRole('tab', { name: 'Zeichnen' }));
    expect(props.onModeChange).toHaveBeenNthCalledWith(1, 'type');
    expect(props.onModeChange).toHaveBeenNthCalledWith(2, 'draw');
    fireEvent.click(screen.getByRole('checkbox', { name: 'Dauerhaft auf diesem Gerät speichern' }));
    expect(props.onRememberChange).toHaveBeenCalledWith(false);
    fireEvent.click(screen.getByRole('button', { name: 'Unterschreiben schließen' }));
    expect(props.onCancel).toHaveBeenCalled();
  });
});

describe('labels of new signatures', () => {
  test.each([
    ['', 'Gezeichnet', 0, 'Gezeichnet 1'],
    ['  ', 'Foto', 2, 'Foto 3'],
    ['  Firma ', 'Gezeichnet', 4, 'Firma'],
    ['Ein sehr langer Name für die Firma', 'Foto', 0, 'Ein sehr langer Name für'],
  ])('custom %j, word %s, %i saved → %s', (custom, word, count, expected) => {
    expect(labelForNewSignature(custom, word, count)).toBe(expected);
  });
});

describe('typed signature', () => {
  test('arms the rendered name with its label, empties the name field and closes the creator when remembered', async () => {
    const { props } = renderPanel({ mode: 'type', savedSignatures: saved(1) });
    fireEvent.click(screen.getByRole('button', { name: 'Weitere Unterschrift anlegen' }));
    const arm = screen.getByRole('button', { name: 'Speichern & auf Blatt klicken' }) as HTMLButtonElement;
    fireEvent.change(screen.getByLabelText('Name eintippen (ideal ohne Maus):'), { target: { value: '   ' } });
    expect(arm.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Name eintippen (ideal ohne Maus):'), { target: { value: ' Max Mustermann ' } });
    // The preview shows the picture that is stored.
    const preview = screen.getByRole('img', { name: 'Vorschau der getippten Unterschrift' }).querySelector('img')!;
    fireEvent.click(arm);
    expect(props.onArmSignature).toHaveBeenCalledWith(expect.stringMatching(/^data:image\/png;base64,/), 'Max Mustermann 2');
    const [dataUrl] = (props.onArmSignature as ReturnType<typeof vi.fn>).mock.calls[0];
    expect(preview.getAttribute('src')).toBe(dataUrl);
    // The name as typed, without its blanks, cut to its ink: lower than the 220 px it is drawn on.
    expect(dataUrl).toBe(renderTypedSignature('Max Mustermann'));
    expect((await imageSize(dataUrl))[1]).toBeLessThan(220);
    expect(screen.queryByRole('tablist')).toBeNull();
  });

  test('placing at the centre passes the custom name; with remember off the creator stays', () => {
    const { props } = renderPanel({ mode: 'type', rememberLocal: false });
    fireEvent.change(screen.getByLabelText('Name (optional):'), { target: { value: 'Privat' } });
    fireEvent.change(screen.getByLabelText('Name eintippen (ideal ohne Maus):'), { target: { value: 'Max' } });
    fireEvent.click(screen.getByRole('button', { name: 'Ohne Maus: mittig einfügen' }));
    expect(props.onPlaceCenter).toHaveBeenCalledWith(expect.stringMatching(/^data:image\/png;base64,/), 'Privat');
    expect(props.onArmSignature).not.toHaveBeenCalled();
    expect((screen.getByLabelText('Name (optional):') as HTMLInputElement).value).toBe('');
    expect((screen.getByLabelText('Name eintippen (ideal ohne Maus):') as HTMLInputElement).value).toBe('Max');
  });

  test('a name that draws nothing shows an error and is neither armed nor placed; typing clears it', () => {
    const { props } = renderPanel({ mode: 'type' });
    const field = screen.getByLabelText('Name eintippen (ideal ohne Maus):');
    fireEvent.change(field, { target: { value: '\u200b' } });
    fireEvent.click(screen.getByRole('button', { name: 'Speichern & auf Blatt klicken' }));
    fireEvent.click(screen.getByRole('button', { name: 'Ohne Maus: mittig einfügen' }));
    expect(screen.getByRole('alert').textContent).toMatch(/kein Bild erzeugen/);
    expect(props.onArmSignature).not.toHaveBeenCalled();
    expect(props.onPlaceCenter).not.toHaveBeenCalled();
    fireEvent.change(field, { target: { value: 'Max' } });
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('drawn signature', () => {
  test('a stroke on the pad is trimmed, armed as "Gezeichnet N" and can then be placed at the centre', async () => {
    const { props } = renderPanel({ savedSignatures: saved(2) });
    fireEvent.click(screen.getByRole('button', { name: 'Weitere Unterschrift anlegen' }));
    const opener = screen.getByRole('button', { name: 'Großes Zeichenfeld öffnen' });
    opener.focus();
    fireEvent.click(opener);
    const dialog = screen.getByRole('dialog', { name: 'Unterschrift zeichnen' });
    const done = within(dialog).getByRole('button', { name: 'Fertig – Stelle im Dokument wählen' }) as HTMLButtonElement;
    expect(done.disabled).toBe(true);
    const pad = within(dialog).getByRole('img', { name: 'Großes Zeichenfeld für Ihre Unterschrift' });
    pointer(pad, 'pointerdown', 60, 60);
    pointer(pad, 'pointermove', 160, 90);
    pointer(pad, 'pointermove', 260, 70);
    pointer(pad, 'pointerup', 260, 70);
    expect(done.disabled).toBe(false);
    const canvas = pad as HTMLCanvasElement;
    const scale = canvas.width / canvas.clientWidth;
    fireEvent.click(done);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(props.onArmSignature).toHaveBeenCalledWith(expect.stringMatching(/^data:image\/png;base64,/), 'Gezeichnet 3');
    const [dataUrl] = (props.onArmSignature as ReturnType<typeof vi.fn>).mock.calls[0];
    const [width, height] = await imageSize(dataUrl);
    // 200 × 30 CSS px of stroke plus the stroke width and 10 px of margin on each side.
    expect(Math.abs(width - (200 * scale + canvas.width * (5.5 / 1100) + 20))).toBeLessThanOrEqual(3);
    expect(Math.abs(height - (30 * scale + canvas.width * (5.5 / 1100) + 20))).toBeLessThanOrEqual(3);
    // Remembered, the creator has closed; opened again it offers the last drawing.
    fireEvent.click(screen.getByRole('button', { name: 'Weitere Unterschrift anlegen' }));
    fireEvent.click(screen.getByRole('button', { name: 'Ohne Maus: mittig einfügen' }));
    expect(props.onPlaceCenter).toHaveBeenCalledWith(dataUrl);
  });

  test('"Neu zeichnen" clears the pad; Escape closes the dialog and loses the drawing; a pen colour is reported', () => {
    const { props } = renderPanel();
    fireEvent.click(screen.getByRole('button', { name: 'Großes Zeichenfeld öffnen' }));
    const dialog = screen.getByRole('dialog', { name: 'Unterschrift zeichnen' });
    const pad = within(dialog).getByRole('img', { name: 'Großes Zeichenfeld für Ihre Unterschrift' }) as HTMLCanvasElement;
    fireEvent.click(within(dialog).getByRole('button', { name: 'Kuli-Blau' }));
    expect(props.onPenColorChange).toHaveBeenCalledWith('#1449a8');
    pointer(pad, 'pointerdown', 40, 40);
    pointer(pad, 'pointermove', 140, 60);
    pointer(pad, 'pointerup', 140, 60);
    const inked = pad.getContext('2d')!.getImageData(0, 0, pad.width, pad.height).data;
    let strongest = 3;
    for (let i = 3; i < inked.length; i += 4) if (inked[i] > inked[strongest]) strongest = i;
    expect(inked[strongest]).toBeGreaterThan(128);
    const [r, g, b] = inked.slice(strongest - 3, strongest);
    for (const [value, expected] of [[r, 0x14], [g, 0x49], [b, 0xa8]]) expect(Math.abs(value - expected)).toBeLessThanOrEqual(3);
    expect(screen.queryByText('Hier unterschreiben …')).toBeNull();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Neu zeichnen' }));
    expect(pad.getContext('2d')!.getImageData(0, 0, pad.width, pad.height).data.every((value) => value === 0)).toBe(true);
    expect((within(dialog).getByRole('button', { name: 'Fertig – Stelle im Dokument wählen' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(props.onArmSignature).not.toHaveBeenCalled();
  });

  test.each([
    ['desktop', 1400, 900],
    ['phone', 390, 844],
  ])('on a %s the pad\'s bitmap has the shape of the box it is shown in', async (_name, width, height) => {
    await page.viewport(width, height);
    renderPanel();
    fireEvent.click(screen.getByRole('button', { name: 'Großes Zeichenfeld öffnen' }));
    const pad = screen.getByRole('img', { name: 'Großes Zeichenfeld für Ihre Unterschrift' }) as HTMLCanvasElement;
    const ratio = Math.min(devicePixelRatio, 2);
    expect(pad.width).toBe(Math.round(pad.clientWidth * ratio));
    expect(pad.height).toBe(Math.round(pad.clientHeight * ratio));
    expect(pad.clientHeight).toBeGreaterThanOrEqual(190);
  });
});

describe('signature from a photo', () => {
  test('a file that is not an image is refused with a message', () => {
    renderPanel({ mode: 'image' });
    const input = document.querySelector<HTMLInputElement>('input[type="file"]')!;
    expect(input.accept).toBe('image/*');
    fireEvent.change(input, { target: { files: [new File(['%PDF-1.7'], 'vertrag.pdf', { type: 'application/pdf' })] } });
    expect(screen.getByRole('alert').textContent).toBe('Bitte wählen Sie eine Bilddatei (Foto, PNG oder JPG) aus.');
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
