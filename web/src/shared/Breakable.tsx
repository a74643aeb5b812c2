import type { ReactNode } from 'react';

/** Shows as a hyphen only where a word breaks at it. */
export const SOFT_HYPHEN = '\u00AD';

/**
 * Long words of the interface that a narrow box at the largest font may have to break, split
 * where a German reader expects the break. Without it the browser breaks them anywhere
 * ("Werkzeu" / "ge"): hyphenation dictionaries are not available in every browser.
 */
const SYLLABLE_BREAKS: Readonly<Record<string, readonly [head: string, tail: string]>> = {
  Voreinstellungen: ['Vorein', 'stellungen'],
  Unterschriften: ['Unter', 'schriften'],
  Werkzeuge: ['Werk', 'zeuge'],
  Speichern: ['Spei', 'chern'],
  Unterschreiben: ['Unter', 'schreiben'],
  zusammenfügen: ['zusammen', 'fügen'],
  bearbeiten: ['bear', 'beiten'],
  verkleinern: ['ver', 'kleinern'],
  Senden: ['Sen', 'den'],
  Nutzungsbedingungen: ['Nutzungs', 'bedingungen'],
};

/**
 * The label with a soft hyphen in its long word: it breaks there, with a hyphen, only when it
 * must. The soft hyphen is hidden from assistive technology, so the name stays the label.
 */
export function breakable(label: string): ReactNode {
  const word = Object.keys(SYLLABLE_BREAKS).find((candidate) => label.includes(candidate));
  if (!word) return label;
  const [head, tail] = SYLLABLE_BREAKS[word];
  const at = label.indexOf(word);
  return (
    <>
      {label.slice(0, at)}
      {head}
      <span aria-hidden="true">{SOFT_HYPHEN}</span>
      {tail}
      {label.slice(at + word.length)}
    </>
  );
}
