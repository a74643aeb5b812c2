import { describe, expect, test, vi } from 'vitest';
import { BASE64_CHUNK_BYTES, base64ToBytes, bytesToBase64 } from './base64';
import { isDesktopShell } from './bridge';

describe('Base64', () => {
  test.each([
    [[], ''],
    [[0x25], 'JQ=='],
    [[0x25, 0x50], 'JVA='],
    [[0x25, 0x50, 0x44], 'JVBE'],
    [[0, 255, 128, 127, 62, 63], 'AP+Afz4/'],
  ])('%j ↔ %s', (bytes, text) => {
    expect(bytesToBase64(new Uint8Array(bytes))).toBe(text);
    expect(Array.from(base64ToBytes(text))).toEqual(bytes);
  });

  test('bytes across several chunks come out as one Base64 text, as Node encodes them', () => {
    const bytes = new Uint8Array(BASE64_CHUNK_BYTES * 3 + 7);
    for (let i = 0; i < bytes.length; i += 1) bytes[i] = (i * 131 + 7) % 256;
    const text = bytesToBase64(bytes);
    expect(text).toBe(Buffer.from(bytes).toString('base64'));
    // Compared as one Buffer: an element-wise deep equality of 100 KB takes seconds on a busy machine.
    expect(Buffer.from(base64ToBytes(text)).equals(Buffer.from(bytes))).toBe(true);
  });

  test('no conversion step receives more than one chunk of values', () => {
    const spy = vi.spyOn(String, 'fromCharCode');
    bytesToBase64(new Uint8Array(BASE64_CHUNK_BYTES * 2 + 1));
    expect(spy.mock.calls.map((args) => args.length)).toEqual([BASE64_CHUNK_BYTES, BASE64_CHUNK_BYTES, 1]);
    spy.mockRestore();
  });

  test.each(['%%%', 'JVBER', 'JVBERi0=x'])('invalid text %s throws', (text) => {
    expect(() => base64ToBytes(text)).toThrow();
  });
});

test('without a window there is no shell', () => {
  expect(typeof window).toBe('undefined');
  expect(isDesktopShell()).toBe(false);
});
