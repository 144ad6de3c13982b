import './support.js'
import { it, expect, vi, afterEach } from 'vitest'
import JSZip from 'jszip'
import { VueProjectExportService } from '@/services/export/vueProjectExportService'
import { VueProjectComponentProcessor } from '@/services/export/vueProjectComponentProcessor'
import { VueProjectFileUtils } from '@/services/export/vueProjectFileUtils'

afterEach(() => vi.restoreAllMocks())

// Every file of the export of one design, byte for byte: speed work on the
// export must leave the project it writes as it was. The carried sources are
// fixed here, so a change to a library component does not move this record.

const LIBRARY = {
  '/src/components/library/basic/button/index.vue': [
    '<template><button class="ov-button"><slot /></button></template>',
    '<script>',
    '// 请不要修改下面的代码，导出时使用！',
    "//import { useComponentBridge } from '../../../composables/useComponentBridge';",
    'export default {',
    "  name: 'OvButtonEditor',",
    "  props: { datas: { type: Object, default: () => ({ name: 'keep me' }) } }",
    '}',
    '</script>'
  ].join('\n'),
  '/src/components/library/basic/card/index.vue': [
    '<template><div class="ov-card"><slot name="header" /><slot /></div></template>',
    '<script setup>',
    "defineOptions({ name: 'card' })",
    '</script>'
  ].join('\n'),
  '/src/components/library/basic/input/index.vue': [
    '<template><input /></template>',
    '<script>',
    'export default {',
    '  setup(props) {',
    "    import { ref } from 'vue';",
    '    const value = ref(props.datas?.value);',
    '    return { value };',
    '  }',
    '}',
    '</script>'
  ].join('\n'),
  '/src/components/library/service/timer/index.vue': '<template><span /></template>\n<script>\nexport default { name: "timer" }\n</script>'
}

const USER_MADE = {
  id: 'rec-1',
  name: '我的组件',
  config_js: "export default { component: 'ov-mywidget' }",
  index_vue: [
    '<template><div>{{ text }}</div></template>',
    '<script>',
    '// 使用全局Orvane API',
    'const { ref, watch: watchValue } = window.Orvane;',
    "import helper from '@/services/helper';",
    'export default {',
    "  name: 'mywidget',",
    '  setup() {',
    "    const text = ref('');",
    '    watchValue(text, () => window.componentBridgeService.sendMessage(window.EVENT_TYPES.CHANGE, {}));',
    '    return { text, helper };',
    '  }',
    '}',
    '</script>'
  ].join('\n')
}

const registry = {
  initialized: true,
  initialize: async () => {},
  componentPaths: { 'ov-button': 'basic/button', 'ov-card': 'basic/card', 'ov-input': 'basic/input', 'ov-timer': 'service/timer' },
  componentMap: new Map([['mywidget', { component: 'ov-mywidget', _isDatabaseComponent: true }]])
}

const PIXEL = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=='
const LOGO = 'https://example.com/logo.png'
const BROKEN = 'https://example.com/gone.png'

const imageCache = {
  initialize: async () => {},
  isNetworkImage: (text) => /^https?:\/\/.+\.png$/.test(text),
  processImages: async () => ({
    success: true,
    totalImages: 2,
    successCount: 1,
    cachedCount: 1,
    downloadedCount: 0,
    images: [
      { originalUrl: LOGO, success: true, data: PIXEL, size: 68 },
      { originalUrl: BROKEN, success: false, error: '404' }
    ],
    mapping: { [LOGO]: 'images/logo.png' }
  })
}

const node = (id, type, extra = {}) => ({ id, type, name: id, props: { datas: {} }, style: { left: '10px', top: '20px' }, children: [], ...extra })

const design = () => [
  {
    id: 'c1',
    name: '主窗口',
    fileName: 'home',
    canvasStyle: { backgroundColor: '#fafafa', borderRadius: 8, borderWidth: 2, borderColor: '#333', backgroundImage: LOGO, opacity: 80 },
    components: [
      node('card-1', 'ov-card', {
        props: { datas: { title: '标题 </script><b>', useServices: ['timer'] } },
        children: [
          node('button-1', 'ov-button', { targetSectionId: 'header', content: 'a < b {{ x }}' }),
          node('button-2', 'ov-button', { targetSectionId: 'sección 2', style: {} }),
          node('input-1', 'ov-input', { props: { datas: { value: 3.5, icon: LOGO, missing: BROKEN, list: [1, null, 'x', undefined], nan: NaN } } })
        ]
      }),
      node('widget-1', 'ov-mywidget', { props: { datas: { nested: { deep: { text: "it's" } } } } }),
      node('bad" onclick="x', 'ov-button'),
      node('raw-1', 'div', { content: '纯文本', style: undefined }),
      node('el-1', 'el-button', { props: { isServiceComponent: false, datas: { type: 'primary' } } })
    ]
  },
  {
    id: 'c2',
    name: '设置',
    components: [node('timer-1', 'ov-timer', { props: { isServiceComponent: true, datas: {} } }), node('s-1', 'script')]
  },
  { id: 'c3', name: '设置', fileName: 'page_3', components: [] }
]

// "=== path (n bytes)" and the text, each file in archive order; an image as
// base64.
async function record(blob) {
  const archive = await JSZip.loadAsync(blob)
  const parts = []
  for (const entry of Object.values(archive.files)) {
    if (entry.dir) {
      parts.push(`=== ${entry.name}\n`)
      continue
    }
    const bytes = await entry.async('uint8array')
    const text = entry.name.endsWith('.png') ? await entry.async('base64') : new TextDecoder().decode(bytes)
    parts.push(`=== ${entry.name} (${bytes.length} bytes)\n${text}\n`)
  }
  return parts.join('')
}

it('writes the same project for the same design', async () => {
  for (const level of ['log', 'warn', 'error', 'info']) vi.spyOn(console, level).mockImplementation(() => {})
  vi.spyOn(Date, 'now').mockReturnValue(1700000000000)
  vi.spyOn(Math, 'random').mockReturnValue(0.5)
  const quiet = { error: vi.fn(), warning: vi.fn(), info: vi.fn(), success: vi.fn() }
  const service = new VueProjectExportService({
    registry,
    imageCache,
    processor: new VueProjectComponentProcessor({ database: { getAllComponents: async () => [USER_MADE] }, loadLibrarySources: async () => LIBRARY }),
    fileUtils: new VueProjectFileUtils({
      registry,
      loadBridgeSources: async () => ({ 'ComponentBridgeService.js': 'export const EVENT_TYPES = {}\n', 'TransportAdapter.ts': 'export {}\n' }),
      loadComposables: async () => [
        { fileName: 'useTheme.ts', text: "import { x } from '@/utils/theme'\nexport const useTheme = () => x\n" },
        { fileName: 'useAutoUpdate.ts', text: null }
      ],
      loadUtilities: async () => ({
        'escapeHtml.js': 'export const escapeHtml = (text) => text\n',
        'sanitizeMarkup.js': "import DOMPurify from 'dompurify'\nexport const sanitizeMarkup = (markup) => DOMPurify.sanitize(markup)\n"
      })
    }),
    message: quiet,
    notify: vi.fn()
  })
  service.later = () => {}
  const blob = await service.exportVueProject(design(), { projectName: 'fixture-app', saveFile: false, includeBackend: true, downloadNetworkImages: true })
  expect(quiet.error).not.toHaveBeenCalled()
  await expect(await record(blob)).toMatchFileSnapshot('./__snapshots__/exportedProject.txt')
})
