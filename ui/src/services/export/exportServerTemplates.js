// The optional express skeleton of an exported project: what its manifests
// list and its three files. Like every file of an export these texts are a
// format: every character counts.

// What the optional express skeleton needs, in the server's own manifest and
// appended to the project's.
export const SERVER_DEPENDENCIES = Object.freeze({
  express: '^4.18.2',
  cors: '^2.8.5',
  'body-parser': '^1.20.2'
})

export const SERVER_SCRIPTS = Object.freeze({
  server: 'cd server && npm install && node index.js',
  'dev:full': 'concurrently "npm run dev" "npm run server"'
})

export const SERVER_DEV_DEPENDENCIES = Object.freeze({
  concurrently: '^8.2.1'
})

export const SERVER_INDEX_JS = `import express from 'express';
import cors from 'cors';
import bodyParser from 'body-parser';
import apiRoutes from './routes/api.js';

const app = express();
const PORT = 3001;
const HOST = '127.0.0.1';

// 中间件
app.use(cors());
app.use(bodyParser.json());
app.use(bodyParser.urlencoded({ extended: true }));

// API路由
app.use('/api', apiRoutes);

app.listen(PORT, HOST, () => {
  console.log(\`服务器运行在 http://\${HOST}:\${PORT}\`);
});`

export const API_ROUTE_JS = `import express from 'express';
import {
  getAllData,
  getDataById,
  createData,
  updateData,
  deleteData
} from '../controllers/dataController.js';

const router = express.Router();

router.get('/data', getAllData);
router.get('/data/:id', getDataById);
router.post('/data', createData);
router.put('/data/:id', updateData);
router.delete('/data/:id', deleteData);

export default router;`

export const DATA_CONTROLLER_JS = `// 内存数据存储（示例）
let dataStore = [
  { id: 1, name: '示例项目1', description: '这是第一个示例项目' },
  { id: 2, name: '示例项目2', description: '这是第二个示例项目' }
];

const notFound = (res) => res.status(404).json({ success: false, message: '找不到指定ID的数据' });

export const getAllData = (req, res) => {
  res.json({ success: true, data: dataStore });
};

export const getDataById = (req, res) => {
  const id = parseInt(req.params.id, 10);
  const item = dataStore.find((entry) => entry.id === id);
  if (!item) {
    return notFound(res);
  }
  res.json({ success: true, data: item });
};

export const createData = (req, res) => {
  const { name, description } = req.body;
  if (!name) {
    return res.status(400).json({ success: false, message: '名称字段是必需的' });
  }
  const id = dataStore.reduce((largest, entry) => Math.max(largest, entry.id), 0) + 1;
  const item = { id, name, description: description || '' };
  dataStore.push(item);
  res.status(201).json({ success: true, data: item });
};

export const updateData = (req, res) => {
  const id = parseInt(req.params.id, 10);
  const item = dataStore.find((entry) => entry.id === id);
  if (!item) {
    return notFound(res);
  }
  const { name, description } = req.body;
  if (name) {
    item.name = name;
  }
  if (description) {
    item.description = description;
  }
  res.json({ success: true, data: item });
};

export const deleteData = (req, res) => {
  const id = parseInt(req.params.id, 10);
  const before = dataStore.length;
  dataStore = dataStore.filter((entry) => entry.id !== id);
  if (dataStore.length === before) {
    return notFound(res);
  }
  res.json({ success: true, message: '数据已成功删除' });
};`
