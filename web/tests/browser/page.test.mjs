// The page in a real browser: every recorded run through the page's worker,
// and a user's path through the page (edit, run, charts, downloads, a stop,
// Cancel), ending with a screenshot kept as an artifact.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { launchBrowser, nextRun, openPage } from "./browser.mjs";
import { compareWithRecord, recordedRuns } from "../recorded_runs.mjs";
import { artifactFolder, workload } from "../built_files.mjs";
import { accuracyReport, runNative, tableCsv } from "../native_runs.mjs";

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

async function download(page, button) {
  const [file] = await Promise.all([page.waitForEvent("download"), page.click(button)]);
  return fs.readFileSync(await file.path());
}

// The uptake chart as drawn, to tell whether it changed.
const uptakePixels = (page) => page.$eval("#panel-uptake canvas", (canvas) => canvas.toDataURL());

describe("recorded runs through the page's worker", () => {
  test("every run gives the recorded console, outcome and result file", async () => {
    const { page, context, problems } = await openPage(browser);
    const failures = [];
    for (const run of recordedRuns()) {
      const answer = await page.evaluate((request) => window.quilarPage.runRequest(request), run.request);
      const found = compareWithRecord(run, answer);
      if (found.length) failures.push(`${run.name}: ${found.join("; ")}`);
    }
    assert.deepEqual(failures, []);
    assert.deepEqual(problems, []);
    await context.close();
  });
});

describe("a user's path through the page", () => {
  test("an edit of IMAX in the form reruns the example; the downloads are the program's", async () => {
    const { page, context, problems } = await openPage(browser);
    const chartBefore = await uptakePixels(page);
    const runs = await page.evaluate(() => window.quilarPage.timings.length);

    await page.fill('input[name="IMAX"]', "6.0E-7");
    await page.press('input[name="IMAX"]', "Enter");
    const run = await nextRun(page, runs);
    assert.equal(run.outcome, "normal end");
    assert.match(await page.inputValue("#raw-file"), /^IMAX     6\.E-7$/m);
    assert.equal(await page.inputValue('input[name="IMAX"]'), "6.E-7");
    // Leaving the field starts no second run.
    await page.focus('input[name="KM"]');
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => window.quilarPage.timings.length), runs + 1);
    assert.notEqual(await uptakePixels(page), chartBefore, "the uptake chart did not change");

    const quifile = await download(page, "#download-quifile");
    const result = await download(page, "#download-result");
    const csv = await download(page, "#download-csv");
    assert.match(quifile.toString("latin1"), /\nIMAX     6\.E-7\n/);
    const native = runNative(quifile);
    assert.equal(native.status, 0);
    assert.deepEqual(Object.keys(native.files), ["potassium.r"]);
    assert.ok(result.equals(native.files["potassium.r"]), "the result file differs from the program's");
    assert.ok(csv.equals(tableCsv(result)), "the CSV differs from quilar-table's");

    // The balance differences as shares of TOTALL, each against its rounding
    // band for 10 layers ((7 x 10 + 2) and 2 units of roundoff).
    const balance = await page.textContent("#panel-balance .balance-facts");
    assert.match(balance, /RATIOA: at most \S+ of TOTALL, inside its rounding band ±8\.0e-15: nothing is lost/);
    assert.match(balance, /RATIOB: at most \S+ of TOTALL, inside its rounding band ±2\.2e-16: nothing is lost/);

    // The checker's notes on the model's conventions, with the file's values.
    await page.click(".conventions summary");
    const conventions = await page.textContent("#conventions");
    assert.match(conventions, /^DE {6}multiplies the gradient of the concentration in solution XLC/);
    assert.match(conventions, /here: DE = 2\.621e-07 cm2\/s; DL x T x FL = 1\.782e-06 cm2\/s, B = 6\.8 times more/);
    assert.match(conventions, /"15E3" reads 1\.5/);

    // The profile's slider moves over the print times.
    await page.$eval('#panel-profile input[type="range"]', (slider) => {
      slider.value = "3";
      slider.dispatchEvent(new Event("input"));
    });
    assert.match(await page.textContent("#panel-profile output"), /print time 4 of 25/);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test("a malformed value stops the run with a message that names the key and line", async () => {
    const { page, context, problems } = await openPage(browser);
    const runs = await page.evaluate(() => window.quilarPage.timings.length);
    const text = (await page.inputValue("#raw-file")).replace(/^SWC      7$/m, "SWC      1.5");
    await page.fill("#raw-file", text);
    await page.click("#run");
    const run = await nextRun(page, runs);
    assert.equal(run.outcome, "error stop");
    const message = await page.textContent("#outcome");
    assert.match(message, /stopped at SWC, line 6/);
    assert.match(message, /FORMAT OF INPUT FILE NOT OK/);
    assert.equal(await page.getAttribute('tr[data-key="SWC"]', "class"), "parameter stopped");
    assert.match(await page.textContent('tr[data-key="SWC"]'), /1\.5/);

    // A fault is told by its kind and where it came.
    const faulty = text.replace(/^SWC      1\.5$/m, "SWC      7").replace(/^LI       1\.0$/m, "LI       0.0");
    await page.fill("#raw-file", faulty);
    await page.click("#run");
    assert.equal((await nextRun(page, runs + 1)).outcome, "arithmetic fault");
    const fault = await page.textContent("#outcome");
    assert.match(fault, /arithmetic fault: division by zero/);
    assert.match(fault, /layer grid.*LI is 0/);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test("Cancel ends a long run within a second, after its progress bar has moved", async () => {
    const { page, context, problems } = await openPage(browser);
    const runs = await page.evaluate(() => window.quilarPage.timings.length);
    await page.setInputFiles("#file-input", workload("w3_steps"));
    const width = () => page.$eval("#progress-bar", (bar) => parseFloat(bar.style.width));
    await page.waitForFunction(() => parseFloat(document.getElementById("progress-bar").style.width) > 0);
    const first = await width();
    await page.waitForFunction((w) => parseFloat(document.getElementById("progress-bar").style.width) > w, first);
    const workers = await page.evaluate(() => window.quilarPage.workersStarted());
    const cancelled = await page.evaluate(async (n) => {
      const started = performance.now();
      document.getElementById("cancel").click();
      while (window.quilarPage.timings.length <= n) await new Promise((r) => setTimeout(r, 5));
      return { ms: performance.now() - started, outcome: window.quilarPage.timings.at(-1).outcome };
    }, runs);
    assert.equal(cancelled.outcome, "error");
    assert.ok(cancelled.ms < 1000, `Cancel took ${cancelled.ms} ms`);
    assert.match(await page.textContent("#outcome"), /Cancelled/);
    // The worker of the long run was ended and a fresh one started.
    assert.equal(await page.evaluate(() => window.quilarPage.workersStarted()), workers + 1);
    // The next run has a worker again; a file dropped on the page opens.
    const dropped = fs.readFileSync(workload("w1_default")).toString("latin1");
    await page.evaluate((bytes) => {
      const file = new File([Uint8Array.from(bytes, (c) => c.charCodeAt(0))], "Quifile.dat");
      const transfer = new DataTransfer();
      transfer.items.add(file);
      window.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, cancelable: true }));
    }, dropped);
    const again = await nextRun(page, runs + 1);
    assert.equal(again.outcome, "normal end");
    assert.equal(await page.evaluate(() => window.quilarPage.state.bytes), dropped);
    assert.match(await page.textContent("#outcome"), /"w1\.out"/);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test("the accuracy study of the example tells its grid's error as quilar-accuracy does", async () => {
    const { page, context, problems } = await openPage(browser);
    await page.click("#accuracy-start");
    await page.waitForSelector("#accuracy-verdict:not([hidden])", { timeout: 60000 });
    assert.match(await page.textContent("#accuracy-verdict"),
                 /^estimated error \+16 % on 10 layers .*not within 1 %$/);
    // The same study as the program's: its convergence lines are the same
    // (the report's times are not).
    const native = accuracyReport(Buffer.from(await page.evaluate(() => window.quilarPage.state.bytes), "latin1"));
    const orders = (text) => text.split("\n").filter((line) => /observed order|extrapolat|estimated error of/.test(line));
    const shown = await page.textContent("#panel-accuracy .accuracy-report");
    assert.ok(orders(native).length >= 5);
    assert.deepEqual(orders(shown), orders(native));
    // Every grid of the native study, then the two step checks, one row each.
    const grids = (native.match(/^ +\d+ +\d\.\d+e[-+]\d+ /gm) || []).length;
    assert.ok(grids >= 3);
    assert.equal(await page.$$eval("#panel-accuracy .accuracy-runs tr", (rows) => rows.length), 1 + grids + 2);

    // A new run makes the study of the file before it go.
    const runs = await page.evaluate(() => window.quilarPage.timings.length);
    await page.click("#run");
    await nextRun(page, runs);
    assert.equal(await page.isHidden("#accuracy-verdict"), true);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test("the finished page, as a screenshot", async () => {
    const { page, context } = await openPage(browser);
    await page.click("#accuracy-start");
    await page.waitForSelector("#accuracy-verdict:not([hidden])", { timeout: 60000 });
    fs.mkdirSync(artifactFolder, { recursive: true });
    const file = path.join(artifactFolder, "page.png");
    await page.screenshot({ path: file, fullPage: true });
    assert.ok(fs.statSync(file).size > 10000);
    await context.close();
  });
});
