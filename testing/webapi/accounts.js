import crypto from 'node:crypto'
import { promisify } from 'node:util'
import { badRequest, invalid, requireText, unauthorized } from './errors.js'

const scrypt = promisify(crypto.scrypt)
const KEY_LENGTH = 64
const MIN_PASSWORD = 6

async function hashPassword(password, salt = crypto.randomBytes(16)) {
  return { salt, hash: await scrypt(password, salt, KEY_LENGTH) }
}

// Tokens are kept only as digests, so the tables never hold a usable secret.
const digest = (token) => crypto.createHash('sha256').update(token).digest('hex')
const newToken = () => crypto.randomBytes(32).toString('base64url')

function publicUser(user) {
  const { passwordHash, salt, ...rest } = user
  return rest
}

export class Accounts {
  constructor({ accessTokenTtl = 900, refreshTokenTtl = 7 * 24 * 3600, now = Date.now } = {}) {
    this.accessTokenTtl = accessTokenTtl
    this.refreshTokenTtl = refreshTokenTtl
    this.now = now
    this.users = new Map()
    this.accessTokens = new Map()
    this.refreshTokens = new Map()
    this.nextId = 1
  }

  findByLogin(login) {
    const key = login.toLowerCase()
    for (const user of this.users.values()) {
      if (user.username.toLowerCase() === key || user.email.toLowerCase() === key) return user
    }
    return null
  }

  async register({ username, email, password, nickname } = {}) {
    const name = requireText(username, '用户名不能为空')
    const mail = requireText(email, '邮箱不能为空')
    if (!mail.includes('@')) throw invalid('邮箱格式不正确')
    if (typeof password !== 'string' || password.length < MIN_PASSWORD) throw invalid('密码长度不能少于6位')
    for (const user of this.users.values()) {
      if (user.username.toLowerCase() === name.toLowerCase()) throw badRequest('用户名已存在')
      if (user.email.toLowerCase() === mail.toLowerCase()) throw badRequest('邮箱已被注册')
    }
    const { salt, hash } = await hashPassword(password)
    const user = {
      id: this.nextId++,
      username: name,
      email: mail,
      full_name: typeof nickname === 'string' && nickname.trim() ? nickname.trim() : name,
      phone: '',
      avatar_url: '',
      role: 'user',
      created_at: new Date(this.now()).toISOString(),
      salt,
      passwordHash: hash
    }
    this.users.set(user.id, user)
    return publicUser(user)
  }

  async checkPassword(user, password) {
    if (typeof password !== 'string') return false
    const { hash } = await hashPassword(password, user.salt)
    return crypto.timingSafeEqual(hash, user.passwordHash)
  }

  async login({ username, password } = {}) {
    const user = typeof username === 'string' ? this.findByLogin(username.trim()) : null
    if (!user || !(await this.checkPassword(user, password))) throw unauthorized('用户名或密码错误')
    return { ...this.issueTokens(user.id), user: publicUser(user) }
  }

  issueTokens(userId) {
    const access = newToken()
    const refresh = newToken()
    const now = this.now()
    this.refreshTokens.set(digest(refresh), { userId, expiresAt: now + this.refreshTokenTtl * 1000 })
    this.accessTokens.set(digest(access), {
      userId, expiresAt: now + this.accessTokenTtl * 1000, refresh: digest(refresh)
    })
    return { access_token: access, token_type: 'bearer', expires_in: this.accessTokenTtl, refresh_token: refresh }
  }

  // A refresh token is spent by its use: the reply carries a new pair.
  refresh({ refresh_token: token } = {}) {
    const key = typeof token === 'string' ? digest(token) : ''
    const entry = this.refreshTokens.get(key)
    this.refreshTokens.delete(key)
    if (!entry || entry.expiresAt <= this.now() || !this.users.has(entry.userId)) {
      throw unauthorized('刷新令牌无效或已过期')
    }
    for (const [access, value] of this.accessTokens) {
      if (value.refresh === key) this.accessTokens.delete(access)
    }
    return this.issueTokens(entry.userId)
  }

  authenticate(authorization) {
    const match = /^Bearer (.+)$/.exec(authorization || '')
    if (!match) return null
    const entry = this.accessTokens.get(digest(match[1]))
    if (!entry || entry.expiresAt <= this.now()) return null
    const user = this.users.get(entry.userId)
    return user ? { ...publicUser(user), token: digest(match[1]) } : null
  }

  logout(user) {
    const entry = this.accessTokens.get(user.token)
    if (entry) this.refreshTokens.delete(entry.refresh)
    this.accessTokens.delete(user.token)
  }

  expireAccessTokens() {
    for (const entry of this.accessTokens.values()) entry.expiresAt = 0
  }

  profile(userId) {
    return publicUser(this.users.get(userId))
  }

  updateProfile(userId, { full_name, email, phone } = {}) {
    const user = this.users.get(userId)
    if (email !== undefined) {
      const mail = requireText(email, '邮箱不能为空')
      if (!mail.includes('@')) throw invalid('邮箱格式不正确')
      for (const other of this.users.values()) {
        if (other.id !== userId && other.email.toLowerCase() === mail.toLowerCase()) throw badRequest('邮箱已被注册')
      }
      user.email = mail
    }
    if (typeof full_name === 'string') user.full_name = full_name.trim()
    if (typeof phone === 'string') user.phone = phone.trim()
    return publicUser(user)
  }

  async changePassword(userId, { old_password, new_password } = {}) {
    const user = this.users.get(userId)
    if (!(await this.checkPassword(user, old_password))) throw badRequest('原密码错误')
    if (typeof new_password !== 'string' || new_password.length < MIN_PASSWORD) throw invalid('密码长度不能少于6位')
    const { salt, hash } = await hashPassword(new_password)
    user.salt = salt
    user.passwordHash = hash
  }

  setAvatar(userId, url) {
    this.users.get(userId).avatar_url = url
  }
}
