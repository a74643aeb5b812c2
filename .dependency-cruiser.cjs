// Which folder of the web application may use which. `npm run check-dependencies` (part of
// `make test`) fails on any import below that breaks a rule; type-only imports count too.
const testFile = '\\.(browser\\.)?test\\.tsx?$';
const reactPackages = '(^|/)node_modules/(react|react-dom|lucide-react)/';

/** @type {import('dependency-cruiser').IConfiguration} */
module.exports = {
  forbidden: [
    {
      name: 'production-imports-no-test-support',
      comment: 'Fakes, PDF makers and judges live in tests/ and serve tests only; the shipped code never reaches them.',
      severity: 'error',
      from: { path: ['^web/', '^vite\\.config\\.ts$'], pathNot: testFile },
      to: { path: ['^tests/', testFile] },
    },
    {
      name: 'engine-knows-no-react',
      comment: 'The document engine is plain TypeScript: testable in Node or Chromium without rendering anything.',
      severity: 'error',
      from: { path: '^web/src/engine/', pathNot: testFile },
      to: { path: ['\\.tsx$', reactPackages] },
    },
    {
      name: 'engine-is-the-bottom',
      comment: 'The engine uses only the shared helpers; everything else builds on it.',
      severity: 'error',
      from: { path: '^web/src/engine/', pathNot: testFile },
      to: { path: '^web/src/', pathNot: '^web/src/(engine|shared)/' },
    },
    {
      name: 'state-is-plain-rules',
      comment: 'The application state holds rules, flows and storage only: no React, no component, no screen or editor.',
      severity: 'error',
      from: { path: '^web/src/state/' },
      to: { path: ['^web/src/(app|screens|editor|signatures)/', '\\.tsx$', reactPackages] },
    },
    {
      name: 'preferences-below-the-application',
      comment: 'The settings record and the saved signatures are read by state, screens and editor alike, so they use none of them.',
      severity: 'error',
      from: { path: '^web/src/preferences/', pathNot: testFile },
      to: { path: ['^web/src/(app|state|screens|editor|signatures|shell)/', '\\.tsx$', reactPackages] },
    },
    {
      name: 'shell-below-the-application',
      comment: 'The way out of the page (bridge, delivery, link interception) knows nothing of the application that uses it.',
      severity: 'error',
      from: { path: '^web/src/shell/', pathNot: testFile },
      to: { path: '^web/src/(app|state|operations|preferences|screens|editor|signatures)/' },
    },
    {
      name: 'operations-are-a-contract',
      comment: 'The operation slices are types only, shared by the state that makes them and the screens that call them.',
      severity: 'error',
      from: { path: '^web/src/operations/' },
      to: { path: ['^web/src/(app|state|screens|editor|signatures|shell)/', '\\.tsx$', reactPackages] },
    },
    {
      name: 'screens-and-editor-receive-operations',
      comment: 'Screens and editor get data and operation slices as props; they never reach into the state or the root.',
      severity: 'error',
      from: { path: '^web/src/(screens|editor|signatures)/' },
      to: { path: '^web/src/(state|app)/' },
    },
    {
      name: 'screens-and-editor-never-use-the-shell',
      comment: 'What leaves the page goes through the operations, whose state reaches the shell through its port; a screen test needs no fake desktop program.',
      severity: 'error',
      from: { path: '^web/src/(screens|editor|signatures)/' },
      to: { path: '^web/src/shell/' },
    },
    {
      name: 'page-views-below-the-screens',
      comment: 'Page thumbnails, their drawing zones and page dragging serve the editor and the organizer alike, so they use neither.',
      severity: 'error',
      from: { path: '^web/src/pageViews/', pathNot: testFile },
      to: { path: '^web/src/(app|state|operations|screens|editor|signatures|shell)/' },
    },
    {
      name: 'screens-and-editor-stay-apart',
      comment: 'The screens and the editor share page views through web/src/pageViews, never each other\'s modules.',
      severity: 'error',
      from: { path: '^web/src/screens/' },
      to: { path: '^web/src/editor/' },
    },
    {
      name: 'no-circular',
      comment: 'Modules that import each other, even for types only, can be understood and changed only together.',
      severity: 'error',
      from: {},
      to: { circular: true },
    },
    {
      name: 'the-entry-only-starts-the-application',
      comment: 'The entry module hands the page to the composition root and its style sheet; what starts and in which order lives in web/src/app.',
      severity: 'error',
      from: { path: '^web/src/main\\.tsx$' },
      to: { path: '^web/src/', pathNot: '^web/src/(app|styles)/' },
    },
    {
      name: 'only-the-entry-uses-the-application-root',
      comment: 'web/src/app is the composition root: it wires everything and nothing but the entry module builds on it.',
      severity: 'error',
      from: { path: '^web/src/', pathNot: ['^web/src/app/', '^web/src/main\\.tsx$'] },
      to: { path: '^web/src/app/' },
    },
  ],
  options: {
    doNotFollow: { path: 'node_modules' },
    exclude: { path: '^(dist|build)/' },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: 'tsconfig.json' },
    combinedDependencies: false,
  },
};
