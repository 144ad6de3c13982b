import {
  ref, reactive, computed, watch, toRef, toRefs, nextTick,
  onMounted, onUnmounted, onBeforeMount, onBeforeUnmount, onActivated, onDeactivated, onUpdated
} from 'vue'
import componentBridgeService from './ComponentBridgeService.js'
import { componentManager } from '../registry/ComponentManagerService.js'
import { componentDatabaseService } from '../registry/componentDatabaseService.js'
import { createComponentStorage, indexedDBStorage } from '../project/indexedDBStorage.js'
import { autoComponentLoader } from '@/utils/autoComponentLoader.js'
import { useComponentBridge, createEventHandlers } from '@/composables/useComponentBridge'
import { vueProjectFileUtils } from '../export/vueProjectFileUtils.js'
import { vueProjectComponentProcessor } from '../export/vueProjectComponentProcessor.js'

// What run-time-compiled components and the debug canvas reach through window.
// The functions answer failure objects instead of throwing into user code.
function designerAPI() {
  return {
    ref, reactive, computed, watch, toRef, toRefs, nextTick,
    onMounted, onUnmounted, onBeforeMount, onBeforeUnmount, onActivated, onDeactivated, onUpdated,
    persistentStorage: createComponentStorage(indexedDBStorage),
    async enableWebSocket(port) {
      try {
        return await componentBridgeService.enableWebSocketTransport(port)
      } catch (error) {
        console.error('[OrvaneAPI] 启用WebSocket失败:', error)
        return { success: false, error: error?.message ?? String(error) }
      }
    },
    async disableWebSocket() {
      try {
        await componentBridgeService.disableWebSocketTransport()
        return { success: true }
      } catch (error) {
        console.error('[OrvaneAPI] 禁用WebSocket失败:', error)
        return { success: false }
      }
    },
    getTransportStatus() {
      try {
        return componentBridgeService.getTransportStatus()
      } catch (error) {
        console.warn('[OrvaneAPI] 获取传输状态失败:', error)
        return { websocket: false, webview: false }
      }
    },
    getAvailableTransports() {
      try {
        return window.OrvaneAPI.getAvailableTransports()
      } catch (error) {
        console.warn('[OrvaneAPI] 获取可用传输方式失败:', error)
        return []
      }
    },
    version: '1.0.0',
    isCustomComponent: true
  }
}

export function registerGlobalComponentAPI() {
  Object.assign(window, {
    Orvane: designerAPI(),
    OrvaneBridge: { useComponentBridge, createEventHandlers },
    autoComponentLoader,
    componentManager,
    componentDatabaseService,
    vueProjectFileUtils,
    vueProjectComponentProcessor
  })
  indexedDBStorage.init().then(
    () => console.log('[GlobalComponentAPI] IndexedDB存储初始化成功'),
    (error) => console.error('[GlobalComponentAPI] IndexedDB存储初始化失败:', error)
  )
  console.log('[GlobalComponentAPI] 已注册全局组件API: Orvane')
  console.log('[GlobalComponentAPI] 已注册全局桥接系统: OrvaneBridge')
}
