// @vitest-environment jsdom
import { afterEach, expect, test } from 'vitest';
import { installDesktopLinkInterception } from './linkInterception';
import { installFakeShell, type FakeShell } from '../../../tests/support/fakeShell';

let shell: FakeShell | undefined;
let remove: (() => void) | undefined;

afterEach(() => {
  remove?.();
  shell?.uninstall();
  document.body.innerHTML = '';
});

/** Clicks the element and reports whether the click kept its default (navigation). */
function click(element: Element): boolean {
  return element.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
}

// [case, link markup (the element with id "t" is clicked), handed to the program]
const CASES: [string, string, string | null][] = [
  ['the maker\'s page', '<a id="t" href="https://www.tormelbrook.example/impressum.html">Impressum</a>', 'https://www.tormelbrook.example/impressum.html'],
  ['the home page itself', '<a id="t" href="https://www.tormelbrook.example/">Start</a>', 'https://www.tormelbrook.example/'],
  ['the mail link', '<a id="t" href="mailto:kontakt@tormelbrook.example">Mail</a>', 'mailto:kontakt@tormelbrook.example'],
  ['another mail address', '<a id="t" href="mailto:jemand@example.org">Mail</a>', 'mailto:jemand@example.org'],
  ['an address with blanks around it', '<a id="t" href="  https://www.tormelbrook.example/lizenzen.html#pdf-app \n">L</a>', 'https://www.tormelbrook.example/lizenzen.html#pdf-app'],
  ['an icon inside the link', '<a href="https://www.tormelbrook.example/"><svg><path id="t"></path></svg></a>', 'https://www.tormelbrook.example/'],
  ['a span inside the link', '<a href="mailto:kontakt@tormelbrook.example"><span><b id="t">x</b></span></a>', 'mailto:kontakt@tormelbrook.example'],
  ['a relative link', '<a id="t" href="lizenzen.html">L</a>', null],
  ['another host', '<a id="t" href="https://example.org/">x</a>', null],
  ['a host that only starts like the maker\'s', '<a id="t" href="https://www.tormelbrook.example.evil/">x</a>', null],
  ['the maker\'s address over plain http', '<a id="t" href="http://www.tormelbrook.example/">x</a>', null],
  ['an anchor without an address', '<a id="t">x</a>', null],
  ['an empty address', '<a id="t" href="   ">x</a>', null],
  ['a button', '<button id="t">x</button>', null],
];

// The fake program allows no address here: a refused opening must still leave the click without effect.
test.each(CASES)('%s', async (_, markup, handed) => {
  shell = installFakeShell({ allowedUrls: [] });
  remove = installDesktopLinkInterception();
  document.body.innerHTML = markup;
  const keptDefault = click(document.getElementById('t')!);
  await Promise.resolve();
  expect(keptDefault).toBe(handed === null);
  expect(shell.calls).toEqual(handed === null ? [] : [{ command: 'open_external_url', args: { url: handed } }]);
});

test('after removal clicks navigate as usual', () => {
  shell = installFakeShell();
  installDesktopLinkInterception()();
  document.body.innerHTML = '<a id="t" href="https://www.tormelbrook.example/">x</a>';
  expect(click(document.getElementById('t')!)).toBe(true);
  expect(shell.calls).toEqual([]);
});
