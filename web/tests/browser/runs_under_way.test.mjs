// A run under way, as a person meets it: a long run (w3_steps, seconds in the
// page's engine) replaced by an edit while "Run again after each change" is
// on, Cancel on the run that replaced it, and Cancel at once, while the fresh
// worker is still starting. The outcome box says what runs; the results of
// the run before are greyed and said to be so.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { keepScreenshot, launchBrowser, openPage } from "./browser.mjs";
import { workload } from "../built_files.mjs";

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

const progress = (page) => page.$eval("#progress-bar", (bar) => parseFloat(bar.style.width));
const outcomeText = (page) => page.textContent("#outcome");
const runCount = (page) => page.evaluate(() => window.quilarPage.timings.length);

// The run under way has moved its progress bar.
async function underWay(page) {
  await page.waitForFunction(() => parseFloat(document.getElementById("progress-bar").style.width) > 0);
}

// Sets a field of the form as a person does: the value, then Enter.
async function setField(page, key, value) {
  await page.fill(`input[name="${key}"]`, value);
  await page.press(`input[name="${key}"]`, "Enter");
}

test("an edit during a long run replaces it; Cancel ends every run under way", async () => {
  const { page, context, problems } = await openPage(browser);
  const runs = await runCount(page);
  await page.setInputFiles("#file-input", workload("w3_steps"));
  await underWay(page);

  // The box says what runs; the example's results are greyed, and said to be
  // of the run before.
  await page.waitForSelector("#outcome.running");
  assert.match(await outcomeText(page), /^Running Quifile\.dat…Started by opening Quifile\.dat\. Cancel stops it\.Pass [\d,]+, TIME = /);
  assert.equal(await page.isEnabled("#cancel"), true);
  assert.match(await page.textContent("#results-note"), /A run is under way: these are the results of the run before it/);
  await page.waitForFunction(() =>
    Number(getComputedStyle(document.querySelector(".result-panels")).opacity) < 0.5);

  // An edit starts a new run in its place: Cancel stays for it, the box tells
  // of it, and the run replaced is never shown as cancelled.
  await setField(page, "PRDELH", "2.0");
  await page.waitForFunction(() => /your change to PRDELH/.test(document.getElementById("outcome").textContent));
  await underWay(page);
  await page.waitForTimeout(300);
  const outcome = await outcomeText(page);
  assert.match(outcome, /^Running Quifile\.dat…Started by your change to PRDELH; the run before it was stopped\./);
  assert.doesNotMatch(outcome, /Cancelled/);
  assert.equal(await page.isEnabled("#cancel"), true);
  assert.doesNotMatch(await page.textContent("#run-status"), /Cancelled/);
  assert.equal(await runCount(page), runs, "the replaced run was shown");
  await keepScreenshot(page, "run-under-way");

  const ms = await page.evaluate(async (n) => {
    const started = performance.now();
    document.getElementById("cancel").click();
    while (window.quilarPage.timings.length <= n) await new Promise((r) => setTimeout(r, 5));
    return performance.now() - started;
  }, runs);
  assert.ok(ms < 1000, `Cancel took ${ms} ms`);
  assert.match(await outcomeText(page), /^CancelledThe run of Quifile\.dat was stopped at pass [\d,]+, TIME = .* h, before its end/);
  assert.equal(await page.isEnabled("#cancel"), false);
  assert.equal(await page.isEnabled("#run"), true);
  assert.equal(await page.textContent("#run-status"), "Cancelled");
  // The example's results stay, greyed: the file has changed since.
  assert.match(await page.textContent("#results-note"), /The file has changed since this run/);

  // Run again; an edit replaces it, and Cancel at once (while the fresh
  // worker is still starting) ends the run waiting for it: nothing runs on.
  await page.click("#run");
  await underWay(page);
  const before = await runCount(page);
  const cancelledAtOnce = await page.evaluate(() => {
    const field = document.querySelector('input[name="PRDELH"]');
    field.value = "3.0";
    field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    const cancel = document.getElementById("cancel");
    const enabled = !cancel.disabled;
    cancel.click();
    return enabled;
  });
  assert.equal(cancelledAtOnce, true, "Cancel was disabled for the run that replaced the first");
  await page.waitForFunction((n) => window.quilarPage.timings.length > n, before);
  await page.waitForTimeout(1000);
  assert.equal(await page.textContent("#run-status"), "Cancelled");
  assert.equal(await progress(page), 0, "a cancelled run went on");
  assert.equal(await page.isEnabled("#cancel"), false);
  assert.match(await outcomeText(page), /^Cancelled/);
  assert.equal(await runCount(page), before + 1);
  await keepScreenshot(page, "run-cancelled");
  assert.deepEqual(problems, []);
  await context.close();
});
