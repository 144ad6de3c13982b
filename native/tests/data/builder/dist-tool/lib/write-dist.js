const fs = require('node:fs');
const path = require('node:path');

exports.writeDist = (root) => {
  fs.mkdirSync(path.join(root, 'dist'), { recursive: true });
  fs.writeFileSync(path.join(root, 'dist', 'index.html'), `<p>${process.env.NODE_ENV}</p>\n`);
};
