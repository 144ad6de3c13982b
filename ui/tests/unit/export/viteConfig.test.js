// @vitest-environment node
import { describe, it, expect, beforeAll, afterAll } from 'vitest'
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { loadConfigFromFile } from 'vite'
import { vueProjectTemplateGenerator as generator } from '@/services/export/vueProjectTemplateGenerator.js'

// The generated configuration read the way Vite reads it.
describe('vite.config.js', () => {
  let folder
  let config

  beforeAll(async () => {
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-vite-config-'))
    fs.writeFileSync(path.join(folder, 'package.json'), '{"type": "module"}')
    // the editor's own Vite and Vue plug-in stand in for the project's
    fs.symlinkSync(fileURLToPath(new URL('../../../node_modules', import.meta.url)), path.join(folder, 'node_modules'))
    fs.writeFileSync(path.join(folder, 'vite.config.js'), generator.generateViteConfigJs())
    const loaded = await loadConfigFromFile({ command: 'build', mode: 'production' }, path.join(folder, 'vite.config.js'), folder, 'silent')
    config = loaded.config
  })
  afterAll(() => fs.rmSync(folder, { recursive: true, force: true }))

  it('has one Vue plug-in and "@" pointing at the project\'s src folder', () => {
    expect(config.plugins.flat().filter(Boolean).map((plugin) => plugin.name)).toContain('vite:vue')
    expect(config.resolve.alias['@']).toBe(path.join(folder, 'src'))
  })

  it('builds into dist with terser, keeping console output', () => {
    expect(config.build).toMatchObject({
      outDir: 'dist', assetsDir: 'assets', assetsInlineLimit: 4096, minify: 'terser',
      terserOptions: { compress: { drop_console: false, drop_debugger: true } }
    })
    expect(config.build.rollupOptions.output).toMatchObject({
      chunkFileNames: 'assets/js/[name]-[hash].js', entryFileNames: 'assets/js/[name]-[hash].js'
    })
  })

  it.each([
    ['logo.PNG', 'assets/images/[name]-[hash].[ext]'],
    ['photo.jpeg', 'assets/images/[name]-[hash].[ext]'],
    ['icon.svg', 'assets/images/[name]-[hash].[ext]'],
    ['favicon.ico', 'assets/images/[name]-[hash].[ext]'],
    ['index.css', 'assets/[name]-[hash].[ext]'],
    ['font.woff2', 'assets/[name]-[hash].[ext]'],
    [undefined, 'assets/[name]-[hash].[ext]']
  ])('asset %j goes to %j', (name, fileName) => {
    expect(config.build.rollupOptions.output.assetFileNames({ name })).toBe(fileName)
  })

  it('serves on port 3000 of the loopback interface without opening a browser', () => {
    const { cors, ...server } = config.server
    expect(server).toEqual({ host: '127.0.0.1', port: 3000, open: false, strictPort: false })
    expect(Object.keys(cors)).toEqual(['origin'])
  })

  it.each([
    ['http://127.0.0.1:5173', true],
    ['http://localhost:3000', true],
    ['http://[::1]:8080', true],
    ['https://localhost', true],
    ['orvane://localhost', false],
    ['http://example.org', false],
    ['http://localhost.example.org', false],
    ['http://127.0.0.1.example.org', false]
  ])('answers cross-origin requests from %s: %s', (origin, allowed) => {
    expect(config.server.cors.origin.test(origin)).toBe(allowed)
  })
})
