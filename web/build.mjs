// Builds the page into a folder of plain files (default build-web/page):
//
//   index.html  the page
//   page.css    its style, uPlot's included
//   page.js     the page's code with uPlot, the worker's code and the example
//   engine.js   the WebAssembly engine (one file, the module inside) wrapped
//               in a function, so that the page can start it and hand its
//               source to the worker
//
// Nothing is fetched: the folder opens from file:// or any static host.
//
//   node web/build.mjs ENGINE_JS OUT_FOLDER

import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import * as esbuild from "esbuild";

const here = path.dirname(fileURLToPath(import.meta.url));
const [engineFile, outFolder] = process.argv.slice(2);
if (!engineFile || !outFolder) {
  console.error("usage: node web/build.mjs ENGINE_JS OUT_FOLDER");
  process.exit(2);
}
const example = fs.readFileSync(path.join(here, "../examples/potassium/Quifile.dat"), "latin1");

async function bundle(entry, define = {}) {
  const result = await esbuild.build({
    entryPoints: [path.join(here, "src", entry)],
    bundle: true,
    format: "iife",
    target: "es2020",
    minify: true,
    legalComments: "inline",
    write: false,
    define,
  });
  return result.outputFiles[0].text;
}

const worker = await bundle("worker.js");
const page = await bundle("main.js", {
  QUILAR_WORKER_SOURCE: JSON.stringify(worker),
  QUILAR_EXAMPLE: JSON.stringify(example),
});
const engine = fs.readFileSync(engineFile, "utf8");

fs.rmSync(outFolder, { recursive: true, force: true });
fs.mkdirSync(outFolder, { recursive: true });
fs.writeFileSync(path.join(outFolder, "index.html"), fs.readFileSync(path.join(here, "src/index.html")));
fs.writeFileSync(
  path.join(outFolder, "page.css"),
  fs.readFileSync(path.join(here, "node_modules/uplot/dist/uPlot.min.css"), "utf8") + "\n" +
    fs.readFileSync(path.join(here, "src/page.css"), "utf8"),
);
fs.writeFileSync(path.join(outFolder, "page.js"), page);
fs.writeFileSync(
  path.join(outFolder, "engine.js"),
  `// QUILAR's engine: the program's core compiled to WebAssembly.\n` +
    `function quilarEngineFactory() {\n${engine}\nreturn QuilarEngine;\n}\n`,
);
console.log(`page: ${outFolder}`);
