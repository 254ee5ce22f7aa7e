import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import { defineConfig, globalIgnores } from 'eslint/config';
import globals from 'globals';
import { readdirSync } from 'node:fs';
import tseslint from 'typescript-eslint';

const features = readdirSync(new URL('./src/features', import.meta.url), { withFileTypes: true })
  .filter((entry) => entry.isDirectory())
  .map((entry) => entry.name);

const restrict = (patterns) => ({ 'no-restricted-imports': ['error', { patterns }] });

// Imports flow one way: shared code (components, lib, stores, types, utils) → features
// → app. A feature reaches shared code through "@/" and never another feature.
export default defineConfig([
  globalIgnores(['dist']),
  {
    files: ['**/*.{ts,tsx}'],
    extends: [js.configs.recommended, tseslint.configs.recommended, reactHooks.configs.flat.recommended],
    languageOptions: { globals: globals.browser },
    rules: {
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_' }],
    },
  },
  {
    files: ['src/{components,lib,stores,types,utils}/**'],
    rules: restrict([
      { group: ['@/app/*', '@/features/*'], message: 'Shared code imports nothing from features or the app.' },
    ]),
  },
  ...features.map((feature) => ({
    files: [`src/features/${feature}/**`],
    rules: restrict([
      { group: ['@/app/*'], message: 'Features do not import the app.' },
      { group: ['@/features/*', `!@/features/${feature}`], message: 'Features do not import each other.' },
      { group: ['../../*'], message: 'Reach shared code through "@/".' },
    ]),
  })),
]);
