import type { Browser } from 'playwright-core';

const MiB = 1024 * 1024;

/**
 * What Chromium's own memory accounting says its renderers hold in the compositor's image cache
 * (decoded pictures kept for drawing them again), in MiB, summed over all renderers. Read from a
 * memory dump of the browser's tracing, so it does not depend on timing or on the machine's load.
 */
export async function rendererImageCacheMiB(browser: Browser): Promise<number> {
  const session = await browser.newBrowserCDPSession();
  try {
    const events: Array<{ ph?: string; pid?: number; name?: string; args?: Record<string, unknown> }> = [];
    session.on('Tracing.dataCollected', (event: { value: typeof events }) => events.push(...event.value));
    const complete = new Promise((resolve) => session.once('Tracing.tracingComplete', resolve));
    await session.send('Tracing.start', {
      traceConfig: { includedCategories: ['disabled-by-default-memory-infra'], excludedCategories: ['*'], memoryDumpConfig: { triggers: [] } },
    } as never);
    const dump = (await session.send('Tracing.requestMemoryDump' as never, { levelOfDetail: 'detailed' } as never)) as { success: boolean };
    await session.send('Tracing.end');
    await complete;
    if (!dump.success) throw new Error('Chromium made no memory dump');
    const renderers = new Set(
      events.filter((event) => event.ph === 'M' && event.name === 'process_name' && event.args?.name === 'Renderer').map((event) => event.pid),
    );
    let bytes = 0;
    for (const event of events) {
      if (event.ph !== 'v' || !renderers.has(event.pid)) continue;
      const allocators = (event.args?.dumps as { allocators?: Record<string, { attrs?: { size?: { value: string } } }> }).allocators;
      const size = allocators?.['cc/image_memory']?.attrs?.size?.value;
      if (size) bytes += parseInt(size, 16);
    }
    return bytes / MiB;
  } finally {
    await session.detach();
  }
}
