// Files far longer than any parameter file, opened as a person opens them: a
// file of 200,000 short lines and 5 MB of binary bytes. The page answers
// within a few seconds (it costs a pass over the bytes, not a stall per line),
// shows the file read-only by the lines in view, says that it is no parameter
// file, and its form still edits it. Each time is reported as a diagnostic.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { keepScreenshot, launchBrowser, openPage } from "./browser.mjs";

// Generous for a CI machine of two cores; the page needs well under a second
// on a desktop.
const ANSWER_MS = 10000;

let browser;
let folder;
before(async () => {
  browser = await launchBrowser();
  folder = fs.mkdtempSync(path.join(os.tmpdir(), "quilar-long-files-"));
});
after(async () => {
  await browser?.close();
  fs.rmSync(folder, { recursive: true, force: true });
});

function manyLines(count) {
  const file = path.join(folder, "many_lines.dat");
  const lines = Array.from({ length: count }, (_, i) => `x${i} ${i % 97}\n`);
  fs.writeFileSync(file, lines.join(""), "latin1");
  return file;
}

// Bytes of a fixed pseudo-random sequence (the same on every run).
function binary(size) {
  const file = path.join(folder, "binary.dat");
  const bytes = Buffer.alloc(size);
  let x = 0x9e3779b9;
  for (let i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    bytes[i] = x & 0xff;
  }
  fs.writeFileSync(file, bytes);
  return file;
}

// Opens the file and waits until the page has shown it and draws its next
// frame: the time a person waits before the page answers again.
async function openAndTime(page, file) {
  const started = Date.now();
  await page.setInputFiles("#file-input", file);
  await page.waitForFunction((name) => document.getElementById("file-name").textContent === name &&
                                       !document.getElementById("raw-note").hidden,
                             path.basename(file), { timeout: 600000 });
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))));
  return Date.now() - started;
}

// The longest the page's main thread was busy at a stretch since `since`.
function longestTask(page) {
  return page.evaluate(() => Math.max(0, ...window.longTasks.map((t) => t.duration)));
}

async function watchLongTasks(page) {
  await page.evaluate(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => window.longTasks.push(...list.getEntries()))
      .observe({ type: "longtask" });
  });
}

test("200,000 lines: the page answers at once, shows the file read-only, and its form edits it", async (t) => {
  const { page, context, problems } = await openPage(browser);
  await watchLongTasks(page);
  const ms = await openAndTime(page, manyLines(200000));
  t.diagnostic(`opened 200,000 lines in ${ms} ms; the longest stall ${Math.round(await longestTask(page))} ms`);
  assert.ok(ms < ANSWER_MS, `the page answered after ${ms} ms`);
  assert.match(await page.textContent("#raw-note"), /^200,000 lines, 2,068,270 bytes: too long to edit here/);
  assert.match(await page.textContent("#file-notice"),
               /^many_lines\.dat is not a parameter file: no record of it answers any key/);
  // The lines in view, and a line further down from the checker's warning
  // about it (the checker keeps its first 1000).
  assert.deepEqual(await page.$$eval(".line-view .line", (rows) => rows.slice(0, 2).map((r) => r.textContent)),
                   ["1x0 0", "2x1 1"]);
  await page.click('#warnings a:text-is("line 1000")');
  assert.equal(await page.textContent(".line-view .line.selected"), "1000x999 29");

  // The form edits the file: IMAX is appended by the program's writer.
  await page.evaluate(() => { window.longTasks = []; });
  const edited = Date.now();
  await page.fill('input[name="IMAX"]', "3.0E-7");
  await page.press('input[name="IMAX"]', "Enter");
  await page.waitForFunction(() => window.quilarPage.state.bytes.endsWith("\nIMAX     3.E-7\n"));
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))));
  const editMs = Date.now() - edited;
  t.diagnostic(`an edit in the form in ${editMs} ms; the longest stall ${Math.round(await longestTask(page))} ms`);
  assert.ok(editMs < ANSWER_MS, `the edit was answered after ${editMs} ms`);
  assert.match(await page.textContent("#raw-note"), /^200,001 lines/);
  await keepScreenshot(page, "many-lines");
  assert.deepEqual(problems, []);
  await context.close();
});

test("5 MB of binary bytes: the page answers at once and says it is no parameter file", async (t) => {
  const { page, context, problems } = await openPage(browser);
  await watchLongTasks(page);
  const ms = await openAndTime(page, binary(5 * 1024 * 1024));
  t.diagnostic(`opened 5 MB of binary bytes in ${ms} ms; the longest stall ${Math.round(await longestTask(page))} ms`);
  assert.ok(ms < ANSWER_MS, `the page answered after ${ms} ms`);
  assert.match(await page.textContent("#file-notice"),
               /^binary\.dat is not a parameter file: [\d,]+ of its 5,242,880 bytes are control characters: it is binary, not text/);
  // Control characters are shown by their signs, a long line by its start.
  const first = await page.textContent(".line-view .line");
  assert.match(first, /[\u2400-\u2421]/);
  assert.ok(first.length < 500);
  // The run reads it as the program would, in the worker, and ends.
  await page.waitForFunction(() => window.quilarPage.timings.length > 1, null, { timeout: 60000 });
  assert.equal(await page.isHidden("#outcome"), false);
  await keepScreenshot(page, "binary-file");

  // The example again: a text to edit, and a parameter file.
  await page.click("#load-example");
  assert.match(await page.inputValue("#raw-file"), /^FILE     potassium\.r\nINC      10\n/);
  assert.equal(await page.isHidden(".line-view"), true);
  assert.equal(await page.isHidden("#raw-note"), true);
  assert.equal(await page.isHidden("#file-notice"), true);
  assert.deepEqual(problems, []);
  await context.close();
});
