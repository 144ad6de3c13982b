// The account forms' field rules, checked when a field loses focus.
const onBlur = (rule) => ({ trigger: 'blur', ...rule })
const required = (message) => onBlur({ required: true, message })
const length = (min, max, message) => onBlur({ min, max, message })
const pattern = (regex, message) => onBlur({ pattern: regex, message })
const sameAs = (read, message) =>
  onBlur({ validator: (_rule, value, callback) => (value === read() ? callback() : callback(new Error(message))) })

const EMAIL = { type: 'email', message: '请输入有效的邮箱地址', trigger: 'blur' }

export const loginRules = {
  username: [required('请输入用户名或邮箱'), length(3, 50, '长度为3-50个字符')],
  password: [required('请输入密码'), onBlur({ min: 6, message: '密码长度不能少于6个字符' })]
}

export const registerRules = (form) => ({
  username: [
    required('请输入用户名'),
    length(3, 20, '用户名长度为3-20个字符'),
    pattern(/^[A-Za-z0-9_]+$/, '用户名只能包含字母、数字和下划线')
  ],
  email: [required('请输入邮箱地址'), EMAIL],
  password: [
    required('请输入密码'),
    length(6, 20, '密码长度为6-20个字符'),
    pattern(/^(?=.*[A-Za-z])(?=.*\d).+$/, '密码必须包含字母和数字')
  ],
  confirmPassword: [required('请确认密码'), sameAs(() => form.password, '两次输入的密码不一致')]
})

export const profileRules = {
  full_name: [onBlur({ min: 2, max: 20, message: '昵称长度为2-20个字符' })],
  email: [required('请输入邮箱地址'), EMAIL]
}

export const passwordRules = (form) => ({
  old_password: [required('请输入原密码')],
  new_password: [required('请输入新密码'), onBlur({ min: 6, message: '密码长度不能少于6个字符' })],
  confirm_password: [required('请确认新密码'), sameAs(() => form.new_password, '两次输入的密码不一致')]
})

// Avatars are checked before anything is sent.
export const AVATAR_LIMIT_MB = 5

export function avatarProblem(file) {
  if (typeof file?.type !== 'string' || !file.type.startsWith('image/')) return '只能上传图片文件'
  if (file.size / 1024 / 1024 >= AVATAR_LIMIT_MB) return '图片大小不能超过5MB'
  return null
}

// The profile form has no phone field: an empty number is left out rather
// than sent over the one the account already holds.
export function profileChanges({ full_name, email, phone }) {
  return phone ? { full_name, email, phone } : { full_name, email }
}

// Whether an account form passes its rules; a form not mounted yet does not.
export const formIsValid = (form) => form?.validate().then(() => true, () => false) ?? Promise.resolve(false)
