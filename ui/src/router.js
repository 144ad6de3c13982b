import { createRouter, createWebHashHistory } from 'vue-router'

// The editor at "/" is drawn by App itself; the route only has to match. Every other
// page is one row here, its component loaded with import() on the first visit; the
// toolbar and the welcome dialog offer a page only once its row exists.
const EditorRoute = { name: 'EditorRoute', render: () => null }

// An address no row answers leads back to the editor, never to an empty
// frameless window; it stays the last row.
const UNKNOWN_ROUTE = { path: '/:unknown(.*)*', redirect: '/' }

export const routes = [
  { path: '/', name: 'home', component: EditorRoute },
  { path: '/documentation', name: 'documentation', component: () => import('@/views/DocumentationView/DocumentationView.vue') },
  { path: '/resource-manager', name: 'resourceManager', component: () => import('@/views/ResourceManager/ResourceManager.vue') },
  { path: '/component-manager', name: 'componentManager', component: () => import('@/views/ComponentManager/ComponentManager.vue') },
  { path: '/external-dev-canvas', name: 'externalDevCanvas', component: () => import('@/views/ExternalDevCanvas/ExternalDevCanvas.vue') },
  { path: '/image-cache-manager', name: 'imageCacheManager', component: () => import('@/views/ImageCacheManager/ImageCacheManager.vue') },
  UNKNOWN_ROUTE
]

export const router = createRouter({ history: createWebHashHistory(), routes })
