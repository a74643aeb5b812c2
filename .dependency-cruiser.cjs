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
  ],
  options: {
    doNotFollow: { path: 'node_modules' },
    exclude: { path: '^(dist|build)/' },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: 'tsconfig.json' },
    combinedDependencies: false,
  },
};
