// Boots DOSBox-X, as the npm package `emulators` builds it to WebAssembly,
// with the configuration CONF and every file of the folder DRIVE on its C:
// drive, waits until the batch file that the configuration runs has written
// ENDED.TXT, and copies every dump (*.DMP) back into DRIVE. Then, and only
// then, it prints END_MARKER: a run without it, or with a non-zero exit,
// crashed or hung inside the emulator.
//   node play_dosbox_x.mjs EMULATORS_PACKAGE CONF DRIVE
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";

const END_MARKER = "play_dosbox_x: every case ran";
const RUN_LIMIT_MS = 40000;
const POLL_MS = 50;

const [packageDirectory, confFile, drive] = process.argv.slice(2).map((given) => path.resolve(given));
if (drive === undefined) {
  console.error("usage: node play_dosbox_x.mjs EMULATORS_PACKAGE CONF DRIVE");
  process.exit(2);
}

// The package's screenshot support asks for the browser's ImageData; the
// cases never take a screenshot, but the package looks it up.
globalThis.ImageData = class {
  constructor(data, width, height) {
    this.data = data;
    this.width = width;
    this.height = height;
  }
};
const require = createRequire(import.meta.url);
require(path.join(packageDirectory, "dist", "emulators.js"));
const { emulators } = globalThis;
emulators.pathPrefix = path.join(packageDirectory, "dist") + "/";

const files = readdirSync(drive).map((name) => ({
  path: name,
  contents: new Uint8Array(readFileSync(path.join(drive, name))),
}));
const config = { dosboxConf: readFileSync(confFile, "utf8"), jsdosConf: { version: emulators.version } };
const machine = await emulators.dosboxXNode([config, ...files]);

const started = Date.now();
const ended = async () => (await machine.fsTree()).nodes.some((node) => node.name === "ENDED.TXT");
while (!(await ended())) {
  if (Date.now() - started > RUN_LIMIT_MS) {
    console.error(`play_dosbox_x: the batch file did not end within ${RUN_LIMIT_MS} ms`);
    process.exit(1);
  }
  await new Promise((resolve) => setTimeout(resolve, POLL_MS));
}
for (const node of (await machine.fsTree()).nodes) {
  if (node.name.endsWith(".DMP"))
    writeFileSync(path.join(drive, node.name), await machine.fsReadFile(node.name));
}
console.log(END_MARKER);
process.exit(0);
