// The native program and quilar-table, run in a fresh folder, for the
// comparisons of the page's bytes with the program's.

import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { nativeAccuracy, nativeQuilar, nativeTable } from "./built_files.mjs";

// Runs quilar on the parameter file's bytes (a Buffer); returns its exit
// status, console, standard error and the files it wrote, by name.
export function runNative(quifile) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "quilar-web-"));
  try {
    fs.writeFileSync(path.join(folder, "Quifile.dat"), quifile);
    const run = spawnSync(nativeQuilar(), [], { cwd: folder, input: "" });
    const files = {};
    for (const name of fs.readdirSync(folder)) {
      if (name !== "Quifile.dat") files[name] = fs.readFileSync(path.join(folder, name));
    }
    return { status: run.status, stdout: run.stdout, stderr: run.stderr, files };
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// quilar-table's wide CSV of a result file's bytes.
export function tableCsv(resultFile) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "quilar-web-"));
  try {
    const file = path.join(folder, "result");
    fs.writeFileSync(file, resultFile);
    return execFileSync(nativeTable(), [file]);
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// quilar-accuracy's report on the parameter file's bytes (a Buffer), as text.
export function accuracyReport(quifile) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "quilar-web-"));
  try {
    const file = path.join(folder, "Quifile.dat");
    fs.writeFileSync(file, quifile);
    return spawnSync(nativeAccuracy(), ["--jobs", "1", file]).stdout.toString("latin1");
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}
