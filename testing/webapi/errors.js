// A failed call: the status and the Chinese reason the page shows.
export class ApiError extends Error {
  constructor(status, message) {
    super(message)
    this.status = status
  }
}

export const badRequest = (message) => new ApiError(400, message)
export const unauthorized = (message = '未登录或登录已过期') => new ApiError(401, message)
export const forbidden = (message) => new ApiError(403, message)
export const notFound = (message) => new ApiError(404, message)
export const invalid = (message) => new ApiError(422, message)

export function requireText(value, message) {
  if (typeof value !== 'string' || value.trim() === '') throw invalid(message)
  return value.trim()
}
