import js from '@eslint/js'
import pluginVue from 'eslint-plugin-vue'
import tseslint from 'typescript-eslint'
import globals from 'globals'

export default [
  { ignores: ['dist/**', 'test-results/**', 'public/**'] },
  js.configs.recommended,
  ...pluginVue.configs['flat/recommended'],
  {
    files: ['src/**/*.{js,ts,vue}'],
    languageOptions: { globals: globals.browser }
  },
  {
    files: ['**/*.ts'],
    languageOptions: { parser: tseslint.parser },
    plugins: { '@typescript-eslint': tseslint.plugin },
    rules: {
      ...tseslint.configs.eslintRecommended.rules,
      // a type may be named only in a signature; the TypeScript rule knows that
      'no-unused-vars': 'off',
      '@typescript-eslint/no-unused-vars': 'error'
    }
  },
  {
    files: ['tests/**/*.js', '*.config.js'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } }
  },
  {
    files: ['**/*.{js,vue}'],
    // leaving a key out of a copy is done by destructuring it away
    rules: { 'no-unused-vars': ['error', { ignoreRestSiblings: true }] }
  },
  {
    rules: {
      // How a template is laid out on the page is a matter of style, not a
      // fault; these rules would rewrite nearly every template.
      'vue/max-attributes-per-line': 'off',
      'vue/singleline-html-element-content-newline': 'off',
      'vue/multiline-html-element-content-newline': 'off',
      'vue/html-self-closing': 'off',
      'vue/first-attribute-linebreak': 'off',
      'vue/html-closing-bracket-newline': 'off',
      'vue/html-indent': 'off'
    }
  },
  {
    // A library component is named by its kind ("button", "tree"): designs and
    // exported projects refer to it by that name. Its editor panel and the
    // form sections edit the design node or form they are handed in place;
    // the design store owns that object and records each change.
    files: [
      'src/components/library/**/*.vue',
      'src/components/resources/ResourceSelector/LibraryMetaFields.vue',
      'tests/**/fixtures/**/*.vue',
      'tests/unit/panels/rightPanel.test.js'
    ],
    rules: {
      'vue/multi-word-component-names': 'off',
      'vue/component-definition-name-casing': 'off',
      'vue/no-mutating-props': 'off'
    }
  }
]
