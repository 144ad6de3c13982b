// Generic property rows of the plain element types: what the property panel
// offers for them and which defaults a new node of the type receives.
import {
  ElButton, ElInput, ElSelect, ElOption, ElSwitch, ElCheckbox, ElRadio,
  ElTable, ElTableColumn, ElTag, ElCard
} from 'element-plus'

// 100 x 100 placeholder for a new image node; inline so it needs no network.
export const PLACEHOLDER_IMAGE_SRC =
  'data:image/svg+xml;charset=utf-8,' +
  encodeURIComponent(
    '<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">' +
      '<rect width="100" height="100" fill="#f0f2f5"/>' +
      '<path d="M20 72l18-22 14 16 10-12 18 18z" fill="#c0c4cc"/>' +
      '<circle cx="68" cy="32" r="8" fill="#c0c4cc"/></svg>'
  )

const row = (key, label, editor, category, extra = {}) =>
  Object.freeze({ key, label, editor, category, ...extra })

const SIZES = ['large', 'default', 'small']
const BORDER_STYLES = ['none', 'solid', 'dashed', 'dotted', 'double']
const sizeRow = () => row('size', '尺寸', 'select', 'props', { options: SIZES, defaultValue: 'default' })
const switchRow = (key, label, defaultValue = false) => row(key, label, 'switch', 'props', { defaultValue })
const widthRow = (defaultValue) => row('width', 'Width (px)', 'number', 'style', { min: 1, defaultValue })
const heightRow = (defaultValue) => row('height', 'Height (px)', 'number', 'style', { min: 1, defaultValue })
const optionsRow = () => row('children', '选项管理', 'options', 'props', { hasOptions: true })

export const baseRootConfig = [
  row('name', '组件名称', 'text', 'root'),
  row('visible', '可见性', 'switch', 'root')
]

export const baseStyleConfig = [
  row('left', 'Left (px)', 'number', 'style'),
  row('top', 'Top (px)', 'number', 'style'),
  widthRow('100px'),
  heightRow('32px'),
  row('zIndex', '层级 (z-index)', 'number', 'style'),
  row('backgroundColor', '背景色', 'color', 'style'),
  row('color', '字体颜色', 'color', 'style'),
  row('borderWidth', '边框宽度 (px)', 'number', 'style', { min: 0 }),
  row('borderStyle', '边框样式', 'select', 'style', { options: BORDER_STYLES }),
  row('borderColor', '边框颜色', 'color', 'style'),
  row('paddingTop', '内边距-上 (px)', 'number', 'style', { min: 0, defaultValue: '0px' }),
  row('paddingRight', '内边距-右 (px)', 'number', 'style', { min: 0, defaultValue: '0px' }),
  row('paddingBottom', '内边距-下 (px)', 'number', 'style', { min: 0, defaultValue: '0px' }),
  row('paddingLeft', '内边距-左 (px)', 'number', 'style', { min: 0, defaultValue: '0px' })
]

export const allComponentTypes = [
  'el-button', 'el-input', 'span', 'el-radio-group', 'el-checkbox-group', 'el-select', 'el-row', 'div',
  'el-radio', 'el-checkbox', 'el-switch', 'el-slider', 'el-rate', 'el-progress', 'el-card', 'el-image',
  'el-tag', 'el-divider'
]

export const componentSpecificProps = {
  'el-button': [
    row('type', '类型', 'select', 'props', {
      options: ['primary', 'success', 'warning', 'danger', 'info', 'text'], defaultValue: 'primary'
    }),
    sizeRow(),
    switchRow('plain', '朴素按钮'),
    switchRow('round', '圆角按钮'),
    switchRow('circle', '圆形按钮'),
    switchRow('disabled', '禁用'),
    row('buttonText', '按钮文字', 'text', 'props', { defaultValue: 'Button' })
  ],
  'el-input': [
    row('placeholder', '占位文本', 'text', 'props', { defaultValue: '请输入' }),
    row('type', '类型', 'select', 'props', { options: ['text', 'textarea', 'password', 'number'], defaultValue: 'text' }),
    sizeRow(),
    switchRow('disabled', '禁用'),
    switchRow('clearable', '可清空'),
    switchRow('show-password', '显示密码')
  ],
  span: [row('textContent', '文本内容', 'text', 'props', { defaultValue: '默认文本' })],
  'el-select': [
    row('placeholder', '占位文本', 'text', 'props', { defaultValue: '请选择' }),
    switchRow('multiple', '多选'),
    switchRow('disabled', '禁用'),
    switchRow('clearable', '可清空'),
    switchRow('filterable', '可搜索'),
    sizeRow(),
    row('options', '选项数据', 'text', 'props', {
      defaultValue: [
        { label: '选项1', value: 'option1' },
        { label: '选项2', value: 'option2' },
        { label: '选项3', value: 'option3' }
      ]
    })
  ],
  'el-radio': [
    row('label', '标签值(值)', 'text', 'props', { defaultValue: '选项1' }),
    row('textContent', '显示文本', 'text', 'props', { defaultValue: '选项文本1' }),
    switchRow('disabled', '禁用'),
    switchRow('border', '显示边框'),
    sizeRow()
  ],
  'el-radio-group': [
    row('modelValue', '绑定值 (v-model)', 'text', 'props', { defaultValue: '' }),
    switchRow('disabled', '禁用'),
    sizeRow(),
    widthRow('250px'),
    heightRow('80px'),
    optionsRow()
  ],
  'el-checkbox': [
    row('label', '标签名(显示)', 'text', 'props', { defaultValue: '选项1' }),
    row('textContent', '显示文本(优先)', 'text', 'props', { defaultValue: '选项文本1' }),
    row('true-label', '选中时的值', 'text', 'props'),
    row('false-label', '未选中时的值', 'text', 'props'),
    switchRow('disabled', '禁用'),
    switchRow('border', '显示边框'),
    sizeRow(),
    switchRow('indeterminate', '不确定状态')
  ],
  'el-checkbox-group': [
    row('modelValue', '绑定值 (v-model)', 'text', 'props', { defaultValue: [] }),
    switchRow('disabled', '禁用'),
    sizeRow(),
    row('min', '最小选中数', 'number', 'props', { min: 0 }),
    row('max', '最大选中数', 'number', 'props', { min: 0 }),
    widthRow('250px'),
    heightRow('80px'),
    optionsRow()
  ],
  div: [
    widthRow('200px'),
    heightRow('100px'),
    row('display', 'Display', 'select', 'style', {
      options: ['block', 'flex', 'inline-block', 'inline', 'none'], defaultValue: 'block'
    }),
    row('flexDirection', 'Flex Direction', 'select', 'style', {
      options: ['row', 'row-reverse', 'column', 'column-reverse'], defaultValue: 'column'
    }),
    row('justifyContent', 'Justify Content', 'select', 'style', {
      options: ['flex-start', 'flex-end', 'center', 'space-between', 'space-around', 'space-evenly'],
      defaultValue: 'flex-start'
    }),
    row('alignItems', 'Align Items', 'select', 'style', {
      options: ['stretch', 'flex-start', 'flex-end', 'center', 'baseline'], defaultValue: 'stretch'
    })
  ],
  'el-row': [
    widthRow('200px'),
    heightRow('100px'),
    row('justify', '水平排列方式', 'select', 'props', {
      options: ['start', 'end', 'center', 'space-around', 'space-between', 'space-evenly'], defaultValue: 'start'
    }),
    row('align', '垂直排列方式', 'select', 'props', { options: ['top', 'middle', 'bottom'], defaultValue: 'top' }),
    row('gutter', '栅格间隔', 'number', 'props', { min: 0, defaultValue: 0 })
  ],
  'el-switch': [
    switchRow('modelValue', '绑定值 (v-model)'),
    switchRow('disabled', '禁用'),
    switchRow('loading', '加载中'),
    row('width', '宽度(px)', 'number', 'props', { min: 20, defaultValue: 40 }),
    row('active-text', '打开时文字', 'text', 'props'),
    row('inactive-text', '关闭时文字', 'text', 'props'),
    row('active-color', '打开背景色', 'color', 'props', { defaultValue: '#409EFF' }),
    row('inactive-color', '关闭背景色', 'color', 'props', { defaultValue: '#C0CCDA' })
  ],
  'el-slider': [
    row('modelValue', '绑定值 (v-model)', 'number', 'props', { defaultValue: 0 }),
    row('min', '最小值', 'number', 'props', { defaultValue: 0 }),
    row('max', '最大值', 'number', 'props', { defaultValue: 100 }),
    row('step', '步长', 'number', 'props', { min: 1, defaultValue: 1 }),
    switchRow('disabled', '禁用'),
    switchRow('show-input', '显示输入框'),
    switchRow('show-stops', '显示间断点'),
    switchRow('range', '范围选择'),
    switchRow('vertical', '垂直模式'),
    row('height', '高度(垂直模式)', 'number', 'props', { min: 100, defaultValue: 200 })
  ],
  'el-rate': [
    row('modelValue', '绑定值 (v-model)', 'number', 'props', { defaultValue: 0 }),
    row('max', '最大分值', 'number', 'props', { min: 1, defaultValue: 5 }),
    switchRow('disabled', '禁用'),
    switchRow('allow-half', '允许半选'),
    switchRow('show-text', '显示辅助文字'),
    switchRow('show-score', '显示分数'),
    row('texts', '辅助文字数组', 'text', 'props', { defaultValue: "['极差', '失望', '一般', '满意', '惊喜']" }),
    row('score-template', '分数显示模板', 'text', 'props', { defaultValue: '{value}' }),
    row('colors', '图标颜色', 'text', 'props', { defaultValue: '#F7BA2A' }),
    row('void-color', '未选中颜色', 'color', 'props', { defaultValue: '#C6D1DE' })
  ],
  'el-progress': [
    row('percentage', '百分比', 'number', 'props', { min: 0, max: 100, defaultValue: 50 }),
    row('type', '类型', 'select', 'props', { options: ['line', 'circle', 'dashboard'], defaultValue: 'line' }),
    row('stroke-width', '进度条宽度', 'number', 'props', { min: 1, defaultValue: 6 }),
    row('status', '状态', 'select', 'props', { options: ['', 'success', 'exception', 'warning'], defaultValue: '' }),
    row('color', '进度条颜色', 'color', 'props', { defaultValue: '#409EFF' }),
    switchRow('show-text', '显示文字', true),
    row('stroke-linecap', '线条样式', 'select', 'props', { options: ['butt', 'round', 'square'], defaultValue: 'round' }),
    row('width', '环形进度条尺寸', 'number', 'props', { min: 50, defaultValue: 126 })
  ],
  'el-card': [
    row('header', '卡片标题', 'text', 'props', { defaultValue: '标题' }),
    row('shadow', '阴影显示时机', 'select', 'props', { options: ['always', 'hover', 'never'], defaultValue: 'always' }),
    row('body-style', '内容区域样式', 'text', 'props', { defaultValue: 'padding: 20px' }),
    row('textContent', '卡片内容', 'text', 'props', { defaultValue: '卡片内容' }),
    widthRow('300px'),
    heightRow('200px')
  ],
  'el-image': [
    row('src', '图片地址', 'text', 'props', { defaultValue: PLACEHOLDER_IMAGE_SRC }),
    row('fit', '适应容器方式', 'select', 'props', {
      options: ['fill', 'contain', 'cover', 'none', 'scale-down'], defaultValue: 'fill'
    }),
    row('alt', '替代文本', 'text', 'props', { defaultValue: 'image' }),
    switchRow('lazy', '懒加载'),
    row('preview-src-list', '预览图片列表', 'text', 'props'),
    row('z-index', '预览时z-index', 'number', 'props', { defaultValue: 2000 }),
    widthRow('100px'),
    heightRow('100px')
  ],
  'el-tag': [
    row('type', '类型', 'select', 'props', { options: ['', 'success', 'warning', 'info', 'danger'], defaultValue: '' }),
    switchRow('closable', '可关闭'),
    switchRow('disable-transitions', '禁用渐变动画'),
    switchRow('hit', '有边框描边'),
    row('color', '背景色', 'color', 'props'),
    row('size', '尺寸', 'select', 'props', { options: ['', ...SIZES], defaultValue: 'default' }),
    row('effect', '主题', 'select', 'props', { options: ['light', 'dark', 'plain'], defaultValue: 'light' }),
    switchRow('round', '圆角'),
    row('textContent', '标签文本', 'text', 'props', { defaultValue: '标签文本' })
  ],
  'el-divider': [
    row('direction', '方向', 'select', 'props', { options: ['horizontal', 'vertical'], defaultValue: 'horizontal' }),
    row('content-position', '文本位置', 'select', 'props', { options: ['left', 'right', 'center'], defaultValue: 'center' }),
    row('border-style', '分割线样式', 'select', 'props', { options: ['solid', 'dashed', 'dotted'], defaultValue: 'solid' }),
    row('textContent', '文本内容', 'text', 'props', { defaultValue: '' }),
    widthRow('100%')
  ],
  'el-table': [
    switchRow('border', '带边框', true),
    switchRow('stripe', '斑马纹'),
    sizeRow(),
    switchRow('show-header', '显示表头', true),
    row('height', '高度(px)', 'number', 'props'),
    row('max-height', '最大高度(px)', 'number', 'props'),
    row('empty-text', '空数据提示文本', 'text', 'props', { defaultValue: '暂无数据' }),
    switchRow('highlight-current-row', '高亮当前行'),
    row('row-key', '行标识键名', 'text', 'props', { defaultValue: 'id' }),
    row('columns', '列配置', 'text', 'props', {
      defaultValue: [
        { label: 'ID', prop: 'id', width: 100, align: 'center' },
        { label: '名称', prop: 'name', width: 200, align: 'left' }
      ]
    }),
    row('data', '表格数据', 'text', 'props', {
      defaultValue: [
        { id: 1, name: '数据1' },
        { id: 2, name: '数据2' },
        { id: 3, name: '数据3' }
      ]
    }),
    widthRow('600px'),
    heightRow('300px')
  ]
}

export const canvasConfig = [
  row('width', '宽度 (px)', 'number', 'props', { min: 100, defaultValue: 800 }),
  row('height', '高度 (px)', 'number', 'props', { min: 100, defaultValue: 600 }),
  row('backgroundColor', '背景颜色', 'color', 'props', { defaultValue: '#ffffff' }),
  row('borderWidth', '边框宽度 (px)', 'number', 'props', { min: 0, defaultValue: 1 }),
  row('borderStyle', '边框样式', 'select', 'props', { options: BORDER_STYLES, defaultValue: 'solid' }),
  row('borderColor', '边框颜色', 'color', 'props', { defaultValue: '#cccccc' }),
  row('borderRadius', '圆角半径 (px)', 'number', 'props', { min: 0, defaultValue: 4 }),
  row('boxShadow', '阴影', 'text', 'props', { defaultValue: '0 4px 12px rgba(0, 0, 0, 0.1)' })
]

export const editorComponentMap = {
  text: 'el-input',
  number: 'el-input-number',
  color: 'el-color-picker',
  switch: 'el-switch',
  select: 'el-select',
  options: 'OptionsEditor'
}

export const elementPlusComponents = {
  'el-button': ElButton,
  'el-input': ElInput,
  'el-select': ElSelect,
  'el-option': ElOption,
  'el-switch': ElSwitch,
  'el-checkbox': ElCheckbox,
  'el-radio': ElRadio,
  'el-table': ElTable,
  'el-table-column': ElTableColumn,
  'el-tag': ElTag,
  'el-card': ElCard
}

export const htmlElements = Object.fromEntries(['div', 'span', 'p', 'h1', 'h2', 'h3'].map((tag) => [tag, tag]))

function buildPropertyPanelConfig() {
  const config = { canvas: canvasConfig }
  for (const type of allComponentTypes) config[type] = [...baseRootConfig, ...baseStyleConfig]
  for (const [type, rows] of Object.entries(componentSpecificProps)) {
    const list = config[type]
    if (!list) {
      config[type] = [...rows]
      continue
    }
    for (const own of rows) {
      const at = list.findIndex((r) => r.key === own.key && r.category === own.category)
      if (at === -1) {
        list.push(own)
        continue
      }
      list[at] = own
      if (own.key === 'height') console.debug(`[Config] 覆盖组件 ${type} 的默认样式属性`)
    }
  }
  for (const list of Object.values(config)) Object.freeze(list)
  return Object.freeze(config)
}

export const propertyPanelConfig = buildPropertyPanelConfig()

const NO_ROWS = Object.freeze([])

export function getComponentConfig(type) {
  return Object.hasOwn(propertyPanelConfig, type) ? propertyPanelConfig[type] : NO_ROWS
}
