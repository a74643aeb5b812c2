// Components rendered in jsdom wait for effects, workers and timers; on a busy machine that takes
// longer than the library's one-second default, which made green tests fail under load.
// Only files with a document render components: the others do not load the library at all.
export {};
if (typeof document !== 'undefined') {
  const { configure } = await import('@testing-library/dom');
  configure({ asyncUtilTimeout: 10_000 });
}

// jsdom lays nothing out and has no scrolling calls on elements; the editor scrolls its lists by
// the heights it knows, so a component test needs them to exist (they change nothing there).
if (typeof HTMLElement !== 'undefined' && typeof HTMLElement.prototype.scrollTo !== 'function') {
  HTMLElement.prototype.scrollTo = function scrollTo() {} as HTMLElement['scrollTo'];
}
