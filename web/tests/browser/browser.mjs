// Debian's chromium, headless, driven by playwright-core; never a browser of
// the test tool's own. The page is opened from file://, as a user opens the
// built folder. CHROMIUM names another chromium; else the one on PATH.

import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";
import { artifactFolder, pageFolder } from "../built_files.mjs";

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
    } catch {
      // not on PATH under this name
    }
  }
  throw new Error("no chromium on PATH (scripts/setup.sh web installs Debian's), or set CHROMIUM");
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: chromiumPath(),
    // Chromium's sandbox does not start for root; everyone else keeps it.
    chromiumSandbox: process.getuid?.() !== 0,
    args: [
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

export const pageUrl = () => {
  const index = path.join(pageFolder, "index.html");
  if (!fs.existsSync(index)) throw new Error(`${index} is missing: run web/build.sh first`);
  return pathToFileURL(index).href;
};

// A fresh page of the built folder, its first run (the example) finished.
export async function openPage(browser) {
  const context = await browser.newContext({ viewport: { width: 1480, height: 1000 }, acceptDownloads: true });
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  await page.goto(pageUrl());
  await page.waitForFunction(() => window.quilarPage && window.quilarPage.timings.length > 0);
  return { page, context, problems };
}

// The page's runs so far; resolves when one more has been shown.
export async function nextRun(page, before) {
  await page.waitForFunction((n) => window.quilarPage.timings.length > n, before);
  return page.evaluate(() => window.quilarPage.timings.at(-1));
}

// A screenshot of the whole page kept as an artifact (build-web/artifacts/NAME.png).
export async function keepScreenshot(page, name) {
  fs.mkdirSync(artifactFolder, { recursive: true });
  const file = path.join(artifactFolder, `${name}.png`);
  await page.screenshot({ path: file, fullPage: true });
  return file;
}
