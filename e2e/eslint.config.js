import js from '@eslint/js';
import { defineConfig } from 'eslint/config';
import globals from 'globals';

// The Node scripts of e2e/, tools/ and bench/, linted from the repository root (npm run lint does).
export default defineConfig([
  {
    files: ['**/*.{js,mjs}'],
    extends: [js.configs.recommended],
    languageOptions: { globals: globals.node },
  },
  {
    // The browser tests and benches hand functions to page.evaluate, which run in the page.
    files: ['e2e/**', 'bench/**'],
    languageOptions: { globals: globals.browser },
  },
]);
