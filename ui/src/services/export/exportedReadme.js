// The README of an exported project, below its title line; part of the
// export's format, character for character, like the other fixed files.

export const README_BODY = `这是使用 Orvane 设计器导出的Vue项目。

## 项目设置

\`\`\`bash
# 安装依赖
npm install

# 开发模式启动
npm run dev

# 构建生产版本
npm run build
\`\`\`

## 项目结构

- \`src/views/MainPage.vue\`: 导出的主页面组件
- \`src/components/\`: 导出的组件库
- \`src/components/basic/\`: 基础组件，如按钮、输入框等
- \`src/router/index.js\`: 路由配置
- \`src/stores/index.js\`: Pinia 状态管理

## 组件使用方式

所有组件均保持与原始Orvane设计器中相同的功能和属性结构，使用时只需传递datas对象。

### 按钮组件 (OvButton)

\`\`\`vue
<OvButton
  :datas="{
    buttonText: '按钮文本',
    type: 'primary',
    size: 'default',
    plain: false,
    round: false,
    circle: false,
    disabled: false,
    icon: 'Edit',
    iconPosition: 'left',
    width: '100%',
    height: '100%'
  }"
/>
\`\`\`

### 输入框组件 (OvInput)

\`\`\`vue
<OvInput
  :datas="{
    placeholder: '请输入内容',
    value: '',
    type: 'text',
    maxlength: '',
    disabled: false,
    clearable: true,
    showPassword: false,
    prefixIcon: '',
    suffixIcon: '',
    rows: 2,
    width: '100%',
    height: '100%',
    labelWidth: '80px',
    required: false
  }"
/>
\`\`\`

## 自定义与扩展

### 添加新组件

如需添加新的组件，只需在 \`src/components/basic/\` 目录下创建新的 Vue 组件文件，并在 \`src/components/index.js\` 中注册即可。

### 修改现有组件

所有组件都设计为可扩展的，您可以直接修改组件文件来满足特定需求。

## 注意事项

- 该项目是由 Orvane 自动生成的，可以根据需要进行修改和扩展。
- 更多组件会在后续版本中添加。
`
