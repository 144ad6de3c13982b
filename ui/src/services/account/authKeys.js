// Keys of the browser-side key-value store that hold the sign-in.
export const TOKEN_KEY = 'access_token'
export const REFRESH_TOKEN_KEY = 'refresh_token'
export const USER_INFO_KEY = 'user_info'

export const AUTH_KEYS = Object.freeze([TOKEN_KEY, REFRESH_TOKEN_KEY, USER_INFO_KEY])
