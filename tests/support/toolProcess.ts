/**
 * The PDF tools of the browser layer's commands, started by one small Node process. Starting a
 * process copies the page tables of the one that starts it: vitest's main process is large, and
 * each of the few hundred tool runs of the browser layer cost it several times what it costs a
 * small one.
 */
import { spawn, type ChildProcess } from 'node:child_process';
import type { ToolRunner } from './pdfTools.ts';

// Plain CommonJS for `node -e`: each message names a tool and its arguments, each answer
// carries what execFile gave.
const TOOL_PROCESS = `
const { execFile } = require('node:child_process');
process.on('message', ({ id, file, args }) => {
  execFile(file, args, (error, stdout, stderr) => {
    const failure = error && { message: error.message, code: error.code, signal: error.signal };
    process.send({ id, stdout, stderr, failure });
  });
});
process.on('disconnect', () => process.exit(0));
`;

interface Answer {
  id: number;
  stdout: string;
  stderr: string;
  failure: { message: string; code?: number | string; signal?: string } | null;
}

let toolProcess: ChildProcess | null = null;
let nextId = 1;
const waiting = new Map<number, { resolve: (output: { stdout: string; stderr: string }) => void; reject: (failure: Error) => void }>();

function started(): ChildProcess {
  if (toolProcess) return toolProcess;
  const child = spawn(process.execPath, ['-e', TOOL_PROCESS], { stdio: ['ignore', 'inherit', 'inherit', 'ipc'] });
  child.on('message', ({ id, stdout, stderr, failure }: Answer) => {
    const job = waiting.get(id);
    if (!job) return;
    waiting.delete(id);
    // Shaped as execFile's own failure: the exit code (or the error's), signal and output.
    if (failure) job.reject(Object.assign(new Error(failure.message), { code: failure.code, signal: failure.signal, stdout, stderr }));
    else job.resolve({ stdout, stderr });
  });
  // Ended or never started: what waits on it fails, and the next run starts another.
  const ended = (reason: string) => {
    if (toolProcess === child) toolProcess = null;
    for (const job of waiting.values()) job.reject(new Error(`the tool process ${reason}`));
    waiting.clear();
  };
  child.on('error', (error) => ended(`failed: ${error.message}`));
  child.on('exit', (code, signal) => ended(`ended (${signal ?? code})`));
  // It must not keep vitest running once the tests are done.
  child.unref();
  child.channel?.unref();
  toolProcess = child;
  return child;
}

/** Runs one tool in the small process; resolves or rejects as execFile does. */
export const runInToolProcess: ToolRunner = (file, args) =>
  new Promise((resolve, reject) => {
    const id = nextId++;
    waiting.set(id, { resolve, reject });
    started().send({ id, file, args });
  });
