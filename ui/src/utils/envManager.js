// The build-time settings of ui/.env, compiled in by Vite and read once into
// one grouped, typed object. Nothing here changes at run time.

const PLACEHOLDER_ORIGIN = 'https://api.example.com'

const LEADING_INTEGER = /^\s*([+-]?\d+)/

export class EnvManager {
  constructor(table = import.meta.env) {
    this.table = table
    this.config = this.loadConfig()
  }

  getString(key, fallback) {
    const value = this.table[key]
    return typeof value === 'string' && value !== '' ? value : fallback
  }

  getNumber(key, fallback) {
    const value = this.table[key]
    if (value === undefined || value === null || value === '') return fallback
    const match = LEADING_INTEGER.exec(String(value))
    return match ? Number.parseInt(match[1], 10) : fallback
  }

  // a list written as words separated by white space
  getList(key) {
    return this.getString(key, '').split(/\s+/).filter(Boolean)
  }

  getBoolean(key, fallback) {
    const value = this.table[key]
    if (value === undefined) return fallback
    return String(value).toLowerCase() === 'true'
  }

  loadConfig() {
    return {
      app: {
        name: this.getString('VITE_APP_NAME', 'Orvane'),
        version: this.getString('VITE_APP_VERSION', '1.0.0'),
        description: this.getString('VITE_APP_DESCRIPTION', '桌面端UI生成工具')
      },
      api: {
        update: {
          baseUrl: this.getString('VITE_UPDATE_API_BASE_URL', PLACEHOLDER_ORIGIN),
          checkEndpoint: this.getString('VITE_UPDATE_CHECK_ENDPOINT', '/api/v1/version/check'),
          downloadEndpoint: this.getString('VITE_UPDATE_DOWNLOAD_ENDPOINT', '/api/v1/version/download'),
          updateExeDownloadUrl: this.getString('VITE_UPDATE_EXE_DOWNLOAD', '')
        },
        image: {
          baseUrl: this.getString('VITE_IMAGE_API_BASE_URL', PLACEHOLDER_ORIGIN),
          uploadEndpoint: this.getString('VITE_IMAGE_UPLOAD_ENDPOINT', '/api/v1/images/upload'),
          deleteEndpoint: this.getString('VITE_IMAGE_DELETE_ENDPOINT', '/api/v1/images/delete'),
          listEndpoint: this.getString('VITE_IMAGE_LIST_ENDPOINT', '/api/v1/images/list')
        },
        project: {
          baseUrl: this.getString('VITE_PROJECT_API_BASE_URL', PLACEHOLDER_ORIGIN),
          saveEndpoint: this.getString('VITE_PROJECT_SAVE_ENDPOINT', '/api/v1/projects/save'),
          loadEndpoint: this.getString('VITE_PROJECT_LOAD_ENDPOINT', '/api/v1/projects/load'),
          listEndpoint: this.getString('VITE_PROJECT_LIST_ENDPOINT', '/api/v1/projects/list')
        },
        timeout: this.getNumber('VITE_API_TIMEOUT', 30000),
        maxRetryAttempts: this.getNumber('VITE_API_MAX_RETRY_ATTEMPTS', 3),
        retryDelay: this.getNumber('VITE_API_RETRY_DELAY', 1000)
      },
      autoUpdate: {
        enabled: this.getBoolean('VITE_AUTO_UPDATE_ENABLED', true),
        checkInterval: this.getNumber('VITE_AUTO_UPDATE_CHECK_INTERVAL', 3600000),
        autoDownload: this.getBoolean('VITE_AUTO_UPDATE_AUTO_DOWNLOAD', false),
        includePrerelease: this.getBoolean('VITE_AUTO_UPDATE_INCLUDE_PRERELEASE', false),
        forceUpdate: this.getBoolean('VITE_AUTO_UPDATE_FORCE_UPDATE', false)
      },
      development: {
        simulateUpdate: this.getBoolean('VITE_DEV_SIMULATE_UPDATE', false),
        simulateDownloadSpeed: this.getNumber('VITE_DEV_SIMULATE_DOWNLOAD_SPEED', 1048576)
      },
      cache: {
        enabled: this.getBoolean('VITE_CACHE_ENABLED', true),
        maxSize: this.getNumber('VITE_CACHE_MAX_SIZE', 104857600),
        expireTime: this.getNumber('VITE_CACHE_EXPIRE_TIME', 86400000),
        imageRelays: this.getList('VITE_CACHE_IMAGE_RELAYS')
      },
      theme: {
        default: this.getString('VITE_DEFAULT_THEME', 'light'),
        autoSwitch: this.getBoolean('VITE_THEME_AUTO_SWITCH', true)
      },
      logging: {
        level: this.getString('VITE_LOG_LEVEL', 'info'),
        toFile: this.getBoolean('VITE_LOG_TO_FILE', true),
        maxFiles: this.getNumber('VITE_LOG_MAX_FILES', 10)
      },
      userExperience: {
        showWelcomeDialog: this.getBoolean('VITE_SHOW_WELCOME_DIALOG', true),
        autoSaveInterval: this.getNumber('VITE_AUTO_SAVE_INTERVAL', 300000),
        backupEnabled: this.getBoolean('VITE_BACKUP_ENABLED', true),
        backupMaxCount: this.getNumber('VITE_BACKUP_MAX_COUNT', 5)
      },
      community: {
        chatGroupNumber: this.getString('VITE_CHAT_GROUP_NUMBER', ''),
        chatGroupInviteUrl: this.getString('VITE_CHAT_GROUP_INVITE_URL', ''),
        issueTrackerUrl: this.getString('VITE_ISSUE_TRACKER_URL', '')
      },
      performance: {
        lazyLoading: this.getBoolean('VITE_LAZY_LOADING', true),
        imageCompression: this.getBoolean('VITE_IMAGE_COMPRESSION', true),
        imageMaxSize: this.getNumber('VITE_IMAGE_MAX_SIZE', 5242880),
        debounceDelay: this.getNumber('VITE_DEBOUNCE_DELAY', 300)
      },
      errorReporting: {
        enabled: this.getBoolean('VITE_ERROR_REPORTING', false),
        reportUrl: this.getString('VITE_ERROR_REPORT_URL', `${PLACEHOLDER_ORIGIN}/api/v1/errors/report`),
        anonymous: this.getBoolean('VITE_ANONYMOUS_REPORTING', true)
      }
    }
  }

  getConfig() { return this.config }
  getAppConfig() { return this.config.app }
  getApiConfig() { return this.config.api }
  getAutoUpdateConfig() { return this.config.autoUpdate }
  getDevelopmentConfig() { return this.config.development }
  getCacheConfig() { return this.config.cache }
  getThemeConfig() { return this.config.theme }
  getLoggingConfig() { return this.config.logging }
  getUserExperienceConfig() { return this.config.userExperience }
  getCommunityConfig() { return this.config.community }
  getPerformanceConfig() { return this.config.performance }
  getErrorReportingConfig() { return this.config.errorReporting }

  // Endpoints begin with "/" and base addresses end without one.
  getUpdateApiUrl(endpoint) {
    const { baseUrl, checkEndpoint } = this.config.api.update
    return baseUrl + (endpoint || checkEndpoint)
  }

  getImageApiUrl(endpoint) {
    const { baseUrl, uploadEndpoint } = this.config.api.image
    return baseUrl + (endpoint || uploadEndpoint)
  }

  getProjectApiUrl(endpoint) {
    const { baseUrl, saveEndpoint } = this.config.api.project
    return baseUrl + (endpoint || saveEndpoint)
  }

  isDevelopment() { return import.meta.env.DEV }
  isProduction() { return import.meta.env.PROD }

  getDebugInfo() {
    return {
      isDev: this.isDevelopment(),
      isProd: this.isProduction(),
      mode: import.meta.env.MODE,
      config: this.config
    }
  }
}

export const envManager = new EnvManager()

export default envManager
