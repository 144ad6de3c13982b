import { createRouter, createWebHashHistory } from 'vue-router'

// The editor at "/" is drawn by App itself; the route only has to match.
const EditorRoute = { name: 'EditorRoute', render: () => null }

export const routes = [
  { path: '/', name: 'home', component: EditorRoute }
]

export const router = createRouter({ history: createWebHashHistory(), routes })
