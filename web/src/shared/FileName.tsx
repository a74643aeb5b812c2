/** Characters that stay at the end of a shortened name: the extension and a distinguishing tail. */
const TAIL_LENGTH = 12;

/** A name split where the middle may go: the start, which the stylesheet may cut, and the tail, which stays. */
export function splitFileName(name: string): { start: string; tail: string } {
  const characters = Array.from(name);
  const cut = Math.max(0, characters.length - TAIL_LENGTH);
  return { start: characters.slice(0, cut).join(''), tail: characters.slice(cut).join('') };
}

/**
 * A file name on one line that, where it does not fit, loses its middle instead of its end, so
 * that files differing only at the end stay apart. Assistive technology and the tooltip get the
 * whole name.
 */
export function FileName({ name, className }: { name: string; className?: string }) {
  const { start, tail } = splitFileName(name);
  return (
    <span className={className ? `file-name ${className}` : 'file-name'} title={name}>
      <span className="sr-only">{name}</span>
      <span className="file-name-start" aria-hidden="true">
        {start}
      </span>
      <span className="file-name-tail" aria-hidden="true">
        {tail}
      </span>
    </span>
  );
}
