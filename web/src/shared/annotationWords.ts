/** The word for an annotation's kind in status texts; an unknown kind reads as a redaction, the strictest. */
export function annotationKindWord(kind: string): string {
  switch (kind) {
    case 'text':
      return 'Text';
    case 'signature':
      return 'Unterschrift';
    case 'highlight':
      return 'Markierung';
    default:
      return 'Schwärzung';
  }
}
