// Imported first by the export tests: the local component database and the
// bridge service start on import, so they get a database, and their logs land
// before the file's environment closes.
import 'fake-indexeddb/auto'
import { afterAll } from 'vitest'
import { componentDatabaseService } from '@/services/registry/componentDatabaseService.js'

afterAll(() => componentDatabaseService.initialize())
