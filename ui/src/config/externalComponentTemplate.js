// The files of a new component in the development folder: what
// "创建示例组件" writes, in this order.

const CONFIG_JS = `/**
 * 自定义组件配置
 */
export default {
  // 组件标识，必须以 ov- 开头
  // 必须与 index.vue 中的 name 一致，且不能与其他组件重复
  component: 'ov-customcomponent',
  // 属性编辑器名称，必须与 editor.vue 中的 name 一致
  style: 'customcomponentstyle',
  // 在设计器组件面板中显示的名称
  text: '按钮',
  // 组件描述
  description: '这个是一个有特效的按钮组件，适用于黑夜模式',
  // 版本号，格式为 x.x.x
  version: '1.0.0',
  // 预览图地址，建议使用完整的网络地址
  preview_image: 'https://example.com/images/ov-customcomponent.png',
  // 组件唯一标识，不能与其他组件重复
  unique_id: '3f9a2c7e5b1d4e8fa06c92d4b7e1f035',
  // 本地 SVG 图标文件的路径，可以不填
  icon: './icon.svg',
  // 组件类型，一般不需要修改
  type: '1-1',
  // 是否启用，一般不需要修改
  active: true,
  // 是否为服务组件：服务组件不在画布上绘制，只在导出时包含
  isServiceComponent: false,
  // 服务面板中显示的信息
  // 分类：feedback（反馈）、notification（通知）、loading（加载）、custom（自定义）
  serviceInfo: {
    icon: 'MessageBox',
    description: '提供自定义功能服务',
    category: 'custom'
  },
  // 是否可以容纳其他组件
  isContainer: false,
  // 拖入画布时的默认大小
  defaultSize: {
    width: 200,
    height: 80
  },
  // 默认属性值
  // componentName 为必填项，外部系统通过它访问组件实例
  setStyle: {
    componentName: '',
    text: '标题',
    disabled: false,
    width: '100%',
    height: '100%',
    backgroundColor: '',
    textColor: ''
  }
}
`

const INDEX_VUE = `<template>
  <div class="custom-component" ref="componentRef">
    <button :style="customColor" @click="handleClick">测试显示: {{ datas.text || 'Button' }}</button>
  </div>
</template>

<script>
import { ref, computed, watch } from 'vue'
import { useComponentBridge, createEventHandlers } from '@/composables/useComponentBridge'

export default {
  name: 'ov-customcomponent',
  props: {
    datas: {
      type: Object,
      required: true
    }
  },
  setup(props) {
    const componentRef = ref(null)

    // 外部系统可以调用的方法
    const callbacks = {
      setText: (text) => {
        props.datas.text = text
      },
      getText: () => props.datas.text || '',
      click: () => {
        if (!props.datas.disabled) componentRef.value?.querySelector('button')?.click()
      }
    }

    const { sendMessage } = useComponentBridge({
      datas: props.datas,
      componentRef,
      config: {
        callbacks,
        messageCallbacks: {
          setText: (message) => callbacks.setText(message.data)
        }
      }
    })

    const handleClick = () => {
      console.log('自定义组件被点击')
      sendMessage('click', { data: '自定义消息' })
    }

    return { componentRef, handleClick }
  },
  computed: {
    customColor() {
      return {
        backgroundColor: this.datas.backgroundColor || '#F56C6C',
        color: this.datas.textColor || 'white'
      }
    }
  }
}
</script>

<style scoped>
.custom-component {
  width: 100%;
  height: 100%;
}

.custom-component button {
  width: 100%;
  height: 100%;
  background: #F56C6C;
  color: white;
  border: none;
  border-radius: 4px;
  cursor: pointer;
}

.custom-component button:hover {
  background: black;
}
</style>
`

const EDITOR_VUE = `<template>
  <el-form label-position="left" label-width="90px" size="small">
    <el-divider content-position="left">基本属性</el-divider>
    <el-form-item label="组件名称">
      <el-input v-model="datas.componentName" placeholder="用于外部交互识别，留空则使用组件ID" />
      <div class="form-tip">设置组件名称后，外部系统可通过此名称访问组件</div>
    </el-form-item>
    <el-form-item label="显示文本">
      <el-input v-model="datas.text" placeholder="请输入显示文本" />
    </el-form-item>

    <el-divider content-position="left">状态配置</el-divider>
    <el-form-item label="禁用状态">
      <el-switch v-model="datas.disabled" />
    </el-form-item>

    <el-divider content-position="left">样式属性</el-divider>
    <el-form-item label="自定义颜色">
      <el-switch v-model="customColor" />
    </el-form-item>
    <template v-if="customColor">
      <el-form-item label="背景颜色">
        <el-color-picker v-model="datas.backgroundColor" />
      </el-form-item>
      <el-form-item label="文字颜色">
        <el-color-picker v-model="datas.textColor" />
      </el-form-item>
    </template>
  </el-form>
</template>

<script>
export default {
  name: 'customcomponentstyle',
  props: {
    datas: {
      type: Object,
      required: true
    }
  },
  data() {
    return {
      customColor: false
    }
  },
  created() {
    if (!this.datas.text) this.datas.text = '自定义组件'
  },
  watch: {
    customColor(enabled) {
      if (enabled) {
        if (!this.datas.backgroundColor) this.datas.backgroundColor = '#409EFF'
        if (!this.datas.textColor) this.datas.textColor = '#FFFFFF'
      } else {
        this.datas.backgroundColor = ''
        this.datas.textColor = ''
      }
      this.updateData()
    }
  },
  methods: {
    updateData() {
      console.log('属性已更新', this.datas)
    }
  }
}
</script>

<style scoped>
.form-tip {
  font-size: 12px;
  color: #909399;
}

:deep(.el-form-item__content) {
  display: flex;
  flex-wrap: wrap;
  gap: 10px;
}
</style>
`

const README_MD = `# 自定义组件 (ov-customcomponent)

## 简介

一个可以自定义文字和颜色的按钮组件，演示外部开发组件的写法：组件代码、属性编辑器、配置和图标。

## 功能特点

- 显示可配置的文本
- 支持禁用状态
- 支持自定义背景颜色和文字颜色
- 点击时向外部系统发送 click 事件
- 提供可被外部系统调用的方法

## 属性说明

| 属性 | 类型 | 默认值 | 说明 |
|------|------|--------|------|
| componentName | String | '' | 组件名称，外部系统通过它访问组件 |
| text | String | '标题' | 按钮上显示的文本 |
| disabled | Boolean | false | 是否禁用 |
| backgroundColor | String | '' | 背景颜色，留空使用 #F56C6C |
| textColor | String | '' | 文字颜色，留空使用 white |

## 事件

| 事件 | 说明 |
|------|------|
| click | 按钮被点击时触发，数据为 { data: '自定义消息' } |

## 方法

| 方法 | 说明 |
|------|------|
| setText(text) | 设置显示文本 |
| getText() | 获取显示文本 |
| setDisabled(disabled) | 设置禁用状态 |
| getDisabled() | 获取禁用状态 |
| click() | 模拟点击按钮 |

## 调用方法例子

\`\`\`javascript
// 通过组件名称获取组件
const button = window.OrvaneAPI.getComponent('myButton')
button.setText('新的文本')

// 通过组件ID获取组件
const sameButton = window.OrvaneAPI.getComponent('component_1700000000000')
console.log(sameButton.getText())
\`\`\`

## 开发说明

1. config.js 中的 component 必须与 index.vue 中的 name 一致，并以 ov- 开头
2. config.js 中的 style 必须与 editor.vue 中的 name 一致
3. 修改文件后在调试画布中刷新即可看到效果
4. unique_id 必须唯一，上传到组件市场前请确认没有与其他组件重复
`

const ICON_SVG = `<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 1024 1024">
  <path d="M224 0h576a224 224 0 0 1 224 224v576a224 224 0 0 1-224 224H224A224 224 0 0 1 0 800V224A224 224 0 0 1 224 0z" fill="#9BDAC5"/>
  <path d="M296 448h80v320h-80a24 24 0 0 1-24-24V472a24 24 0 0 1 24-24z m128 0l104-184a56 56 0 0 1 104 32l-24 128h144a64 64 0 0 1 62 80l-56 208a64 64 0 0 1-62 56H424z" fill="#FFFFFF"/>
</svg>
`

export const EXTERNAL_COMPONENT_TEMPLATE = Object.freeze({
  name: '基础组件',
  type: 'basic',
  files: Object.freeze({
    'index.vue': INDEX_VUE,
    'editor.vue': EDITOR_VUE,
    'config.js': CONFIG_JS,
    'readme.md': README_MD,
    'icon.svg': ICON_SVG
  })
})
