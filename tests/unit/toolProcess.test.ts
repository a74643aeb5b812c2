import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { expect, test } from 'vitest';
import { runInToolProcess } from '../support/toolProcess.ts';

// The browser layer's judges (qpdf --check, the decompressed search) rely on a failing tool
// failing, with its exit code, and on its output: the small process must answer as execFile does.
const started = (run: typeof runInToolProcess, file: string, args: string[]) =>
  run(file, args).then(
    ({ stdout, stderr }) => ({ stdout, stderr }),
    (failure: { code?: unknown; stdout?: string; stderr?: string }) => ({ code: failure.code, stdout: failure.stdout, stderr: failure.stderr }),
  );

test.each([
  ['output on both streams', 'sh', ['-c', 'printf "ä 1\\n"; printf warn >&2']],
  ['an exit code past a written output', 'sh', ['-c', 'printf teilweise; exit 3']],
  ['a tool that is not there', 'kein-solches-werkzeug', []],
])('%s: as execFile gives it', async (_, file, args) => {
  const here = await started(promisify(execFile), file, args);
  expect(await started(runInToolProcess, file, args)).toEqual(here);
});

test('tools run side by side each get their own answer', async () => {
  const answers = await Promise.all(Array.from({ length: 12 }, (_, index) => runInToolProcess('sh', ['-c', `sleep 0.0${index % 3}; echo ${index}`])));
  expect(answers.map(({ stdout }) => stdout)).toEqual(Array.from({ length: 12 }, (_, index) => `${index}\n`));
});
