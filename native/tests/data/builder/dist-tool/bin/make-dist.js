#!/usr/bin/env node
// Reached through node_modules/.bin: the relative require only resolves when
// that entry is still a link into the package.
const { writeDist } = require('../lib/write-dist.js');
writeDist(process.cwd());
console.log('dist written');
