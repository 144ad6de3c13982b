import { createApp } from 'vue'
import { createPinia } from 'pinia'
import ElementPlus, { ElForm, ElSelect } from 'element-plus'
import zhCn from 'element-plus/es/locale/lang/zh-cn'
import * as ElementPlusIcons from '@element-plus/icons-vue'
import 'element-plus/dist/index.css'
import 'element-plus/theme-chalk/dark/css-vars.css'
import './styles/global.css'
import './styles/sections.css'
import './styles/lightSurface.css'
import './styles/stillWaiting.css'
import App from './App.vue'
import { router } from './router.js'
import { initializeApp } from './services/editor/appStartup.js'

const app = createApp(App)
const pinia = createPinia()

for (const [name, icon] of Object.entries(ElementPlusIcons)) {
  app.component(name, icon)
}

app.use(pinia)
app.use(ElementPlus, { locale: zhCn })
// A select draws its list when it opens. Kept drawn while closed, the lists of
// the dozens of selects in a property editor each set up a positioned popup
// whenever another node was selected.
app.component('ElSelect', { ...ElSelect, props: { ...ElSelect.props, persistent: { ...ElSelect.props.persistent, default: false } } })
// The editor's forms are read by script and never submitted, so they draw a
// plain block instead of a <form>. The web view reports every field that
// joins a form to the host's page API and keeps each one alive for the life
// of the page: the properties panel, set up anew for each selected node, grew
// the page by hundreds of kilobytes a selection over a long session.
app.component('ElForm', {
  ...ElForm,
  setup(props, context) {
    const render = ElForm.setup(props, context)
    return (...args) => Object.assign(render(...args), { type: 'div' })
  }
})
app.use(router)

// Enter in the lone field of a form that a custom component brings would
// otherwise submit it natively and reload the page, design and all.
document.addEventListener('submit', (event) => event.preventDefault())

window.__DESIGN_MODE__ = true
window.__VITE_DESIGN_MODE__ = true
console.log('[Main] 设置设计器模式全局标识')

initializeApp(app)
