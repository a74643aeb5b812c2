import { readFileSync } from 'node:fs';
import { expect, test } from 'vitest';
import * as product from './product';

/** The string constants of the desktop program's header, by name. */
function headerValues(): Record<string, string> {
  const header = readFileSync(new URL('../../../src/lib/product.hpp', import.meta.url), 'utf8');
  return Object.fromEntries([...header.matchAll(/constexpr std::string_view (\w+) = "([^"]*)";/g)].map((match) => [match[1], match[2]]));
}

test('every value the page shares with the desktop program is the one the program uses', () => {
  // The version is package.json's on both sides: the build hands it to the program.
  const { APP_VERSION: _fromPackage, ...shared } = product;
  const program = headerValues();
  expect(Object.keys(shared).length).toBeGreaterThan(0);
  expect(Object.fromEntries(Object.keys(shared).map((name) => [name, program[name]]))).toEqual(shared);
});
