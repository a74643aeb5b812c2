/** Only drags that carry files are ours; the thumbnails' reorder drags carry "text/plain" alone. */
export function carriesFiles(types: readonly string[] | DOMStringList | null | undefined): boolean {
  if (!types) return false;
  return Array.from(types as ArrayLike<string>).includes('Files');
}
