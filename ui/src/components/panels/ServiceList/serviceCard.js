// What a card of the services tab shows for a service node, by its type.
import { Bell, ChatDotRound, Document, Loading } from '@element-plus/icons-vue'

const BY_TYPE = {
  messagebox: { icon: ChatDotRound, name: '信息框', kind: '消息框服务' },
  notification: { icon: Bell, name: '通知框', kind: '通知服务' },
  loading: { icon: Loading, name: '加载指示器', kind: '加载服务' }
}

export function serviceCardOf(node) {
  const known = Object.hasOwn(BY_TYPE, node.type) ? BY_TYPE[node.type] : null
  return {
    icon: known?.icon ?? Document,
    name: node.props?.datas?.text || known?.name || node.type,
    kind: known?.kind ?? '服务组件'
  }
}
