import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { mount, flushPromises } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import ElementPlus, { ElMessage } from 'element-plus'
import AuthDialog from '@/components/account/AuthDialog/AuthDialog.vue'
import UserProfile from '@/components/account/UserProfile/UserProfile.vue'
import { useAuthStore } from '@/stores/auth.js'
import { confirmAction } from '@/services/editor/confirmAction.js'

vi.mock('@/services/editor/confirmAction.js', () => ({ confirmAction: vi.fn() }))
vi.setConfig({ testTimeout: 60000 })

let wrapper
let auth
let success

beforeEach(() => {
  localStorage.clear()
  setActivePinia(createPinia())
  auth = useAuthStore()
  success = vi.spyOn(ElMessage, 'success').mockImplementation(() => {})
  vi.spyOn(ElMessage, 'warning').mockImplementation(() => {})
})

afterEach(() => {
  wrapper?.unmount()
  document.body.innerHTML = ''
  vi.restoreAllMocks()
})

const dialog = () => document.body.querySelector('.auth-dialog')
const toasts = () => success.mock.calls.map(([text]) => text)

async function mountIn(component, props = {}) {
  wrapper = mount(component, { props, global: { plugins: [ElementPlus] }, attachTo: document.body })
  await flushPromises()
}

async function fill(input, value) {
  input.value = value
  input.dispatchEvent(new Event('input'))
  await flushPromises()
}

async function click(element) {
  element.click()
  await flushPromises()
}

describe('AuthDialog', () => {
  it('shows the account error in a closable alert; closing it clears the error', async () => {
    await mountIn(AuthDialog, { modelValue: true })
    auth.error = '用户名或密码错误'
    await flushPromises()
    const alert = dialog().querySelector('.el-alert')
    expect(alert.textContent).toContain('用户名或密码错误')
    await click(alert.querySelector('.el-alert__close-btn'))
    expect(auth.error).toBeNull()
    expect(dialog().querySelector('.el-alert')).toBeNull()
  })

  it('tells a completed sign-in and a completed registration in its own toasts', async () => {
    auth.login = vi.fn(async () => true)
    auth.register = vi.fn(async () => true)
    await mountIn(AuthDialog, { modelValue: true })
    const [name, password] = dialog().querySelectorAll('.login-form input')
    await fill(name, 'ana_user')
    await fill(password, 'secret1')
    await click(dialog().querySelector('.login-form .submit-button'))
    expect(toasts()).toEqual(['登录成功！'])

    await wrapper.setProps({ defaultMode: 'register' })
    await flushPromises()
    const [username, , email, newPassword, confirmation] = dialog().querySelectorAll('.register-form input')
    await fill(username, 'ana_user')
    await fill(email, 'ana@example.org')
    await fill(newPassword, 'secret1')
    await fill(confirmation, 'secret1')
    await click(dialog().querySelector('.register-form .el-checkbox'))
    await click(dialog().querySelector('.register-form .submit-button'))
    expect(auth.register).toHaveBeenCalled()
    expect(toasts()).toEqual(['登录成功！', '注册成功！请登录您的账户'])
  })

  it('a waiting submit button is disabled and shows a mark that stands still', async () => {
    await mountIn(AuthDialog, { modelValue: true })
    auth.loading = true
    await flushPromises()
    const button = dialog().querySelector('.login-form .submit-button')
    expect(button.disabled).toBe(true)
    expect(button.textContent).toContain('登录中...')
    expect(button.querySelector('.el-icon')).not.toBeNull()
    expect(button.querySelector('.is-loading')).toBeNull()
  })
})

describe('UserProfile', () => {
  const actions = () => document.body.querySelectorAll('.profile-actions button')
  const footerButton = (title) =>
    [...document.body.querySelectorAll('.el-dialog')].find((box) => box.textContent.includes(title)).querySelector('.el-dialog__footer .el-button--primary')

  it('tells a saved profile, a changed password, a new avatar and a sign-out in its own toasts', async () => {
    auth.user = { username: 'ana', full_name: 'Ana', email: 'ana@example.org', role: 'user' }
    auth.updateProfile = vi.fn(async () => true)
    auth.changePassword = vi.fn(async () => true)
    auth.uploadAvatar = vi.fn(async () => true)
    auth.logout = vi.fn(async () => {})
    confirmAction.mockResolvedValue(true)
    await mountIn(UserProfile)

    await click(actions()[0])
    await click(footerButton('编辑资料'))
    expect(auth.updateProfile).toHaveBeenCalled()

    await click(actions()[1])
    const box = [...document.body.querySelectorAll('.el-dialog')].find((element) => element.textContent.includes('原密码'))
    const [old, fresh, again] = box.querySelectorAll('input')
    await fill(old, 'secret1')
    await fill(fresh, 'secret2')
    await fill(again, 'secret2')
    await click(footerButton('原密码'))
    expect(auth.changePassword).toHaveBeenCalled()

    const picture = new File([new Uint8Array(16)], 'me.png', { type: 'image/png' })
    const chooser = document.body.querySelector('.avatar-upload input[type=file]')
    Object.defineProperty(chooser, 'files', { value: [picture] })
    chooser.dispatchEvent(new Event('change'))
    await flushPromises()
    expect(auth.uploadAvatar).toHaveBeenCalled()

    await click(actions()[2])
    expect(wrapper.emitted('logout')).toHaveLength(1)
    expect(toasts()).toEqual(['资料更新成功', '密码修改成功', '头像更新成功', '已安全退出'])
  })

  it('a failed save tells nothing of its own', async () => {
    auth.user = { username: 'ana', full_name: 'Ana', email: 'ana@example.org', role: 'user' }
    auth.updateProfile = vi.fn(async () => false)
    await mountIn(UserProfile)
    await click(actions()[0])
    await click(footerButton('编辑资料'))
    expect(auth.updateProfile).toHaveBeenCalled()
    expect(toasts()).toEqual([])
  })
})
