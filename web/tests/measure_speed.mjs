// The page's speed on this machine, for the notes (no test asserts a time):
//
//   w1_default  a parameter edit in the form to the finished charts, the run
//               in the worker included (median of 7 edits, after a first run)
//   w3_steps    the whole run in the worker (1.8 million passes), with the
//               progress bar's width sampled while it goes on
//   native      the program on both workloads, for the ratio
//
//   node web/tests/measure_speed.mjs      (after web/build.sh; QUILAR as for
//                                          web/test.sh)

import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launchBrowser, nextRun, openPage } from "./browser/browser.mjs";
import { nativeQuilar, workload } from "./built_files.mjs";

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function nativeSeconds(name, repetitions) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "quilar-speed-"));
  fs.copyFileSync(workload(name), path.join(folder, "Quifile.dat"));
  const times = [];
  for (let i = 0; i < repetitions; ++i) {
    const started = process.hrtime.bigint();
    spawnSync(nativeQuilar(), [], { cwd: folder, stdio: "ignore" });
    times.push(Number(process.hrtime.bigint() - started) / 1e9);
  }
  fs.rmSync(folder, { recursive: true, force: true });
  return median(times);
}

const browser = await launchBrowser();
const { page } = await openPage(browser);

let runs = await page.evaluate(() => window.quilarPage.timings.length);
await page.setInputFiles("#file-input", workload("w1_default"));
await nextRun(page, runs++);
const edits = [];
const engine = [];
for (let i = 0; i < 7; ++i) {
  await page.fill('input[name="IMAX"]', i % 2 ? "3.0E-7" : "3.1E-7");
  await page.press('input[name="IMAX"]', "Enter");
  const run = await nextRun(page, runs++);
  edits.push(run.ms);
  engine.push(run.seconds * 1000);
}

await page.setInputFiles("#file-input", workload("w3_steps"));
const widths = [];
const sampler = setInterval(async () => {
  widths.push(await page.$eval("#progress-bar", (bar) => bar.style.width).catch(() => ""));
}, 1000);
const long = await nextRun(page, runs++);
clearInterval(sampler);
await browser.close();

const w1Native = nativeSeconds("w1_default", 7) * 1000;
const w3Native = nativeSeconds("w3_steps", 1);
console.log(`w1_default: edit to finished charts ${median(edits).toFixed(0)} ms (median of 7; ` +
            `the run itself ${median(engine).toFixed(1)} ms in the worker, ${w1Native.toFixed(1)} ms ` +
            `for the whole native process)`);
console.log(`w3_steps: ${long.outcome}, ${long.seconds.toFixed(2)} s in the worker, ` +
            `${(long.ms / 1000).toFixed(2)} s to the finished charts; native ${w3Native.toFixed(2)} s; ` +
            `WebAssembly / native ${(long.seconds / w3Native).toFixed(1)}`);
console.log(`progress bar, sampled each second: ${widths.join(" ")}`);
