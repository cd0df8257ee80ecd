// What the page shows of a run, as a person reads it: the legends with values
// before any hover, the units with their signs as quilar-report writes them,
// the uptake and its rate in two charts over one time axis, no chart of what a
// failed run did not produce, and a run with pools below zero told by an amber
// warning, not a green "Finished".

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { keepScreenshot, launchBrowser, nextRun, openPage } from "./browser.mjs";
import { checkout } from "../built_files.mjs";

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

const recordedCase = (name) => path.join(checkout, "tests", "data", "cases", name, "Quifile.dat");
const runCount = (page) => page.evaluate(() => window.quilarPage.timings.length);

// The legend items of a panel as "label: value" texts, as shown (uPlot's
// style puts the colon after the label).
function legends(page, panel) {
  return page.$$eval(`#panel-${panel} .u-legend .u-series`, (items) =>
    items.filter((item) => item.offsetParent !== null).map((item) =>
      `${item.querySelector(".u-label").textContent}: ${item.querySelector(".u-value").textContent}`));
}

async function setField(page, key, value) {
  const runs = await runCount(page);
  await page.fill(`input[name="${key}"]`, value);
  await page.press(`input[name="${key}"]`, "Enter");
  return nextRun(page, runs);
}

// The engine's answer of the page's last run.
function lastAnswer(page) {
  return page.evaluate(() => {
    const { warnings, strict_end, exit_status, console, outcome } = window.quilarPage.state.run;
    return { warnings, strict_end, exit_status, console, outcome };
  });
}

async function openFile(page, file) {
  const runs = await runCount(page);
  await page.setInputFiles("#file-input", file);
  return nextRun(page, runs);
}

describe("the example's results", () => {
  test("legends give the values at the last print time before any hover, with the report's units", async () => {
    const { page, context, problems } = await openPage(browser);
    // The example's final uptake TOTRT is 0.00245831 µmol (the summary's six digits).
    assert.deepEqual(await legends(page, "uptake"), [
      "TOTRT (µmol): 0.002458",
      "time (h): 24",
      "UXR(10) (µmol/s): 2.82e-8",
    ]);
    // The profile's legend, where no cursor is, is at the root surface.
    const profile = await legends(page, "profile");
    assert.equal(profile.length, 3);
    assert.match(profile[0], /^DISLAY \(cm\): 0\.0\d+$/);
    assert.equal(profile[1], "XLC at the start: 0.05");
    assert.match(profile[2], /^XLC at t = 24 h \(µmol\/cm³\): 0\.04\d+$/);
    const balance = await legends(page, "balance");
    assert.equal(balance.length, 4);
    for (const item of balance) assert.doesNotMatch(item, /–|: $/, item);
    assert.equal(balance[3], "RATIOA's rounding band: ±8.0e-15");

    // Units with their signs, wherever the page writes one.
    const unit = (key) => page.textContent(`tr[data-key="${key}"] .unit`);
    assert.equal(await unit("CLI"), "µmol/cm³");
    assert.equal(await unit("DL"), "cm²/s");
    assert.equal(await unit("IMAX"), "µmol/(cm² s)");
    assert.equal(await unit("V"), "cm³");
    assert.match(await page.textContent("#outcome"), /TOTRT = 0\.002458 µmol\./);
    const shown = await page.evaluate(() =>
      ["#parameter-form", "#outcome", "#result-panels"].map((s) => document.querySelector(s).innerText).join("\n"));
    assert.doesNotMatch(shown, /umol|cm[23]/);
    assert.match(shown, /µmol\/cm³/);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test("the uptake and its rate: two charts over one time axis, their cursors together", async () => {
    const { page, context, problems } = await openPage(browser);
    const plots = await page.$$eval("#panel-uptake .u-over", (overs) =>
      overs.map((o) => { const r = o.getBoundingClientRect(); return { left: r.left, width: r.width, top: r.top }; }));
    assert.equal(plots.length, 2);
    assert.equal(plots[0].left, plots[1].left);
    assert.equal(plots[0].width, plots[1].width);
    assert.ok(plots[0].top < plots[1].top);
    // Hovering the rate at the first print time moves the uptake's cursor there:
    // nothing taken up yet.
    const lower = (await page.$$("#panel-uptake .u-over"))[1];
    await lower.scrollIntoViewIfNeeded();
    const box = await lower.boundingBox();
    await page.mouse.move(box.x + 1, box.y + box.height / 2, { steps: 4 });
    await page.waitForTimeout(100);
    assert.deepEqual(await legends(page, "uptake"), [
      "TOTRT (µmol): 0",
      "time (h): 0",
      "UXR(10) (µmol/s): 2.87e-8",
    ]);
    // Away from the charts, the last print time again.
    await page.mouse.move(5, 5, { steps: 4 });
    await page.waitForTimeout(100);
    assert.equal((await legends(page, "uptake"))[0], "TOTRT (µmol): 0.002458");
    assert.deepEqual(problems, []);
    await context.close();
  });
});

describe("runs that do not give plain results", () => {
  test("pools below zero (R < 0): an amber warning above the charts, not a green Finished", async () => {
    const { page, context, problems } = await openPage(browser);
    const run = await setField(page, "R", "-0.02");
    assert.equal(run.outcome, "normal end");
    assert.equal(await page.getAttribute("#outcome", "class"), "outcome warned");
    assert.equal(await page.textContent("#outcome h3"), "Finished, with 2 warnings");
    // The run's own warnings, as quilar prints them on standard error.
    assert.deepEqual(await page.$$eval("#outcome .run-warnings li", (items) => items.map((i) => i.textContent)), [
      "Quifile.dat line 19: R -0.02 is not above 0: the root has no radius",
      "864 reports of pools below zero from TIMED 0.00116: the results are not physical",
    ]);
    assert.deepEqual((await lastAnswer(page)).warnings.map((w) => [w.line, w.key]), [[19, "R"], [0, ""]]);
    const colour = await page.$eval("#outcome", (box) => getComputedStyle(box).backgroundColor);
    assert.equal(colour, "rgb(255, 245, 220)"); // page.css's --warn-soft
    const [outcomeBottom, resultsTop] = await page.evaluate(() => [
      document.getElementById("outcome").getBoundingClientRect().bottom,
      document.getElementById("result-panels").getBoundingClientRect().top,
    ]);
    assert.ok(outcomeBottom < resultsTop, "the warning is not above the charts");
    await keepScreenshot(page, "pools-below-zero");

    // The plain example again: green, no warning.
    await setField(page, "R", "0.02");
    assert.equal(await page.getAttribute("#outcome", "class"), "outcome normal");
    assert.equal(await page.$$eval("#outcome .run-warnings", (lists) => lists.length), 0);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test("strict: a warning stops the run before it starts, and nothing is drawn", async () => {
    const { page, context, problems } = await openPage(browser);
    let runs = await runCount(page);
    await page.check("#strict");
    assert.equal((await nextRun(page, runs)).outcome, "normal end"); // the example has no warning
    assert.equal((await lastAnswer(page)).strict_end, false);
    assert.equal((await setField(page, "IMAX", "-3e-7")).outcome, "error stop");
    const run = await lastAnswer(page);
    assert.equal(run.strict_end, true);
    assert.equal(run.exit_status, 2);
    assert.equal(run.console, "");
    assert.equal(await page.getAttribute("#outcome", "class"), "outcome stop");
    assert.equal(await page.textContent("#outcome h3"), "Not run: the file has a warning, and the run is strict");
    assert.deepEqual(await page.$$eval("#outcome .run-warnings li", (items) => items.map((i) => i.textContent)), [
      "Quifile.dat line 21: IMAX -3e-07 is below 0: the root would give off nutrient where it takes it up",
    ]);
    assert.match(await page.textContent("#outcome pre"),
                 /^quilar: warning: .*\nquilar: Quifile.dat: 1 warning, and a strict run does not start with any$/);
    assert.equal(await page.$$eval("#result-panels canvas", (canvases) => canvases.length), 0);
    assert.equal(await page.textContent("#console"), "");
    await keepScreenshot(page, "strict-stop");
    // Unchecked, the same file runs as the program runs it, with its warning.
    runs = await runCount(page);
    await page.uncheck("#strict");
    const again = await nextRun(page, runs);
    assert.equal(again.outcome, "normal end");
    assert.equal(await page.textContent("#outcome h3"), "Finished, with 2 warnings"); // IMAX, pools
    assert.deepEqual(problems, []);
    await context.close();
  });

  test("a failed run draws no chart; one print time draws no course over time", async () => {
    const { page, context, problems } = await openPage(browser);
    const charts = () => page.$$eval("#result-panels canvas", (canvases) => canvases.length);
    const notes = () => page.$$eval("#result-panels .empty", (items) =>
      items.filter((item) => !item.hidden).map((item) => item.textContent));
    assert.ok((await charts()) >= 3);

    // An error stop, and a fault after the first print time was recorded: no
    // chart, no profile slider, and why.
    for (const [file, outcome] of [[recordedCase("stop_malformed_age"), "error stop"],
                                   [recordedCase("fault_where_print_interval"), "arithmetic fault"]]) {
      assert.equal((await openFile(page, file)).outcome, outcome);
      assert.equal(await charts(), 0, `${outcome}: a chart is drawn`);
      assert.deepEqual(await notes(page), Array(4).fill("No result table: the run did not reach its end."));
      assert.equal(await page.isHidden("#panel-profile .slider-row"), true);
      if (outcome === "arithmetic fault") await keepScreenshot(page, "failed-run");
    }

    // FINTIM 0: one print time; the profile is drawn, the courses over time not.
    assert.equal((await openFile(page, recordedCase("one_pass"))).outcome, "normal end");
    assert.equal(await page.$$eval("#panel-profile canvas", (c) => c.length) > 0, true);
    assert.equal(await page.$$eval("#panel-uptake canvas, #panel-balance canvas", (c) => c.length), 0);
    for (const panel of ["uptake", "balance"]) {
      assert.match(await page.textContent(`#panel-${panel} .empty:not([hidden])`),
                   /^One print time only \(t = 0 h\): no course over time to draw\.$/);
    }
    assert.deepEqual(problems, []);
    await context.close();
  });
});
