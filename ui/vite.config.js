import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'
import { fileURLToPath, URL } from 'node:url'

export default defineConfig({
  base: './',
  plugins: [vue()],
  resolve: {
    alias: {
      '@': fileURLToPath(new URL('./src', import.meta.url)),
      // user-made components and string templates are compiled in the page
      vue: 'vue/dist/vue.esm-bundler.js'
    }
  },
  define: {
    __VUE_OPTIONS_API__: true,
    __VUE_PROD_DEVTOOLS__: false,
    __VUE_PROD_HYDRATION_MISMATCH_DETAILS__: false
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    chunkSizeWarningLimit: 4096,
    rolldownOptions: {
      output: {
        // the UI library is a module of its own, preloaded beside the entry
        codeSplitting: { groups: [{ name: 'element-plus', test: /node_modules[\\/]element-plus/ }] }
      }
    }
  },
  test: {
    environment: 'happy-dom',
    include: ['tests/unit/**/*.test.js', 'src/**/*.test.js'],
    setupFiles: ['tests/unit/support/loopbackOnly.js', 'tests/unit/support/settleDeferredNotices.js'],
    // a machine busy with builds makes a file's first imports slow; a test
    // waits for its states, never for the clock
    testTimeout: 300000
  }
})
