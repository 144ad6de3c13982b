// Where users without Node.js are sent: the official download page, which
// offers the Linux builds beside the others.
export const NODEJS_DOWNLOAD_URL = 'https://nodejs.org/en/download'
