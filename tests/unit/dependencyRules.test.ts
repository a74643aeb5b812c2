// The import rules of .dependency-cruiser.cjs, run by the same command as `make test` on a small
// tree laid out like the repository: each forbidden import must be reported under its rule, and
// the imports the layering allows must pass.
import { execFile } from 'node:child_process';
import { mkdir, symlink, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { expect, test } from 'vitest';
import { inTemporaryFolder } from '../support/pdfTools.ts';

const repoRoot = path.resolve(import.meta.dirname, '../..');
const depcruise = path.join(repoRoot, 'node_modules/dependency-cruiser/bin/dependency-cruise.mjs');

/** File → its source: one import each, named after what it shows. */
const tree: Record<string, string> = {
  'web/src/main.tsx': "import { App } from './app/App';\nimport { view } from './editor/view';\nexport const root = [App, view];\n",
  'web/src/app/App.tsx': "import { Welcome } from '../screens/Welcome';\nimport { rules } from '../state/rules';\nexport const App = [Welcome, rules];\n",
  'web/src/screens/Welcome.tsx':
    "import type { Operations } from '../operations';\nimport type { Record } from '../preferences/record';\nexport const Welcome = {} as Record & Operations;\n",
  'web/src/screens/ReadsState.tsx': "import type { Seen } from '../state/readsEditor';\nexport const seen = 1 as Seen;\n",
  'web/src/operations/index.ts': "import type { model } from '../engine/model';\nexport type Operations = { select(page: typeof model): void };\n",
  'web/src/operations/readsState.ts': "import type { Seen } from '../state/readsEditor';\nexport type Again = Seen;\n",
  'web/src/screens/UsesRoot.tsx': "import { App } from '../app/App';\nexport const again = App;\n",
  'web/src/editor/view.ts': "export const view = 1;\n",
  'web/src/screens/ReusesEditor.tsx': "import { view } from '../editor/view';\nimport { thumbnail } from '../pageViews/thumbnail';\nexport const reused = [view, thumbnail];\n",
  'web/src/pageViews/thumbnail.ts': "import { model } from '../engine/model';\nexport const thumbnail = model;\n",
  'web/src/pageViews/readsEditor.ts': "import { view } from '../editor/view';\nexport const seen = view;\n",
  'web/src/editor/rules.ts': "import type { Shape } from './shape';\nexport const rules = (shape: Shape) => shape;\n",
  'web/src/editor/shape.ts': "import type { rules } from './rules';\nexport type Shape = Parameters<typeof rules>[0] | number;\n",
  'web/src/editor/asksShell.ts': "import { bridge } from '../shell/bridge';\nexport const asked = bridge;\n",
  'web/src/screens/ShowsShellText.tsx': "import type { Texts } from '../shell/bridge';\nexport const texts = {} as Texts;\n",
  'web/src/shell/bridge.ts': "export const bridge = 1;\nexport type Texts = { line: string };\n",
  'web/src/app/wiring.ts': "import { bridge } from '../shell/bridge';\nexport const wired = bridge;\n",
  'web/src/editor/usesRules.ts': "import { rules } from '../state/rules';\nexport const used = rules;\n",
  'web/src/state/rules.ts':
    "import { model } from '../engine/model';\nimport type { Operations } from '../operations';\nimport type { Record } from '../preferences/record';\nexport const rules = [model] as unknown as (Record & Operations)[];\n",
  'web/src/state/showsScreen.ts': "import { Welcome } from '../screens/Welcome';\nexport const shown = Welcome;\n",
  'web/src/state/readsEditor.ts': "import type { view } from '../editor/view';\nexport type Seen = typeof view;\n",
  'web/src/state/usesReact.ts': "import { useState } from 'react';\nexport const hook = useState;\n",
  'web/src/state/usesRoot.ts': "import { App } from '../app/App';\nexport const root = App;\n",
  'web/src/engine/model.ts': "export const model = 1;\n",
  'web/src/engine/usesReact.ts': "import { createElement } from 'react';\nexport const make = createElement;\n",
  'web/src/engine/readsState.ts': "import { rules } from '../state/rules';\nexport const up = rules;\n",
  'web/src/preferences/record.ts': "import type { model } from '../engine/model';\nexport type Record = { zoom: typeof model };\n",
  'web/src/preferences/readsState.ts': "import { rules } from '../state/rules';\nexport const up = rules;\n",
  'web/src/shell/usesFake.ts': "import { fake } from '../../../tests/support/fake';\nexport const shell = fake;\n",
  'web/src/shell/readsPreferences.ts': "import type { Record } from '../preferences/record';\nexport const kept = {} as Record;\n",
  'web/src/shell/bridge.test.ts': "import { fake } from '../../../tests/support/fake';\nexport const tested = fake;\n",
  'tests/support/fake.ts': "import { model } from '../../web/src/engine/model';\nexport const fake = model;\n",
};

test('every forbidden import is reported under its rule, and nothing else', async () => {
  const violations = await inTemporaryFolder(async (folder) => {
    for (const [file, source] of Object.entries(tree)) {
      await mkdir(path.dirname(path.join(folder, file)), { recursive: true });
      await writeFile(path.join(folder, file), source);
    }
    await writeFile(path.join(folder, 'tsconfig.json'), JSON.stringify({ compilerOptions: { jsx: 'react-jsx', strict: true } }));
    await symlink(path.join(repoRoot, 'node_modules'), path.join(folder, 'node_modules'));
    const args = [depcruise, '--config', path.join(repoRoot, '.dependency-cruiser.cjs'), '--output-type', 'json', 'web', 'tests'];
    // The command fails when it finds a violation; its report is the same either way.
    const report = await promisify(execFile)(process.execPath, args, { cwd: folder, maxBuffer: 16 << 20 }).catch(
      (failure: { stdout?: string }) => ({ stdout: failure.stdout ?? '' }),
    );
    const summary = JSON.parse(report.stdout).summary as { violations: { from: string; to: string; rule: { name: string } }[] };
    // The linked package folder resolves to its real place outside the tree.
    const shown = (module: string) => module.replace(/^.*\/node_modules\//, 'node_modules/');
    return summary.violations.map(({ from, to, rule }) => `${from} → ${shown(to)}: ${rule.name}`).sort();
  });

  expect(violations).toEqual(
    [
      'web/src/editor/usesRules.ts → web/src/state/rules.ts: screens-and-editor-receive-operations',
      'web/src/editor/asksShell.ts → web/src/shell/bridge.ts: screens-and-editor-never-use-the-shell',
      'web/src/editor/rules.ts → web/src/editor/shape.ts: no-circular',
      'web/src/main.tsx → web/src/editor/view.ts: the-entry-only-starts-the-application',
      'web/src/pageViews/readsEditor.ts → web/src/editor/view.ts: page-views-below-the-screens',
      'web/src/screens/ReusesEditor.tsx → web/src/editor/view.ts: screens-and-editor-stay-apart',
      'web/src/screens/ShowsShellText.tsx → web/src/shell/bridge.ts: screens-and-editor-never-use-the-shell',
      'web/src/engine/readsState.ts → web/src/state/rules.ts: engine-is-the-bottom',
      'web/src/operations/readsState.ts → web/src/state/readsEditor.ts: operations-are-a-contract',
      'web/src/engine/usesReact.ts → node_modules/react/index.js: engine-knows-no-react',
      'web/src/preferences/readsState.ts → web/src/state/rules.ts: preferences-below-the-application',
      'web/src/screens/ReadsState.tsx → web/src/state/readsEditor.ts: screens-and-editor-receive-operations',
      'web/src/screens/UsesRoot.tsx → web/src/app/App.tsx: only-the-entry-uses-the-application-root',
      'web/src/screens/UsesRoot.tsx → web/src/app/App.tsx: screens-and-editor-receive-operations',
      'web/src/shell/readsPreferences.ts → web/src/preferences/record.ts: shell-below-the-application',
      'web/src/shell/usesFake.ts → tests/support/fake.ts: production-imports-no-test-support',
      'web/src/state/readsEditor.ts → web/src/editor/view.ts: state-is-plain-rules',
      'web/src/state/showsScreen.ts → web/src/screens/Welcome.tsx: state-is-plain-rules',
      'web/src/state/usesReact.ts → node_modules/react/index.js: state-is-plain-rules',
      'web/src/state/usesRoot.ts → web/src/app/App.tsx: only-the-entry-uses-the-application-root',
      'web/src/state/usesRoot.ts → web/src/app/App.tsx: state-is-plain-rules',
    ].sort(),
  );
});
