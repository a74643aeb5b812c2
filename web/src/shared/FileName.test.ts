import { expect, test } from 'vitest';
import { splitFileName } from './FileName';

test.each([
  ['Steuererklaerung_2024_final.pdf', 'Steuererklaerung_20', '24_final.pdf'],
  ['Kurz.pdf', '', 'Kurz.pdf'],
  ['123456789012.pdf', '1234', '56789012.pdf'],
  // A character outside the basic plane is never split in two.
  ['Bericht 📄 Seite-1.pdf', 'Bericht 📄', ' Seite-1.pdf'],
])('%s keeps "%s" in front of the tail "%s"', (name, start, tail) => {
  expect(splitFileName(name)).toEqual({ start, tail });
  expect(start + tail).toBe(name);
});
