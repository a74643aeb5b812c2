/** The pen colours of the drawing pad, in the order they are offered. */
export const signaturePenColors: readonly { label: string; value: string }[] = [
  { label: 'Dunkelblau', value: '#13203b' },
  { label: 'Kuli-Blau', value: '#1449a8' },
  { label: 'Schwarz', value: '#111111' },
];
