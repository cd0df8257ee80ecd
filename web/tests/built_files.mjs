// Where the tests find what the builds made: the single-file engine and the
// page's folder (QUILAR_WEB_BUILD, default build-web of the checkout), and the
// native programs to compare with (QUILAR, QUILAR_TABLE, QUILAR_ACCURACY and
// QUILAR_POWER_REFERENCE, default those of
// the test command's build, build-test), and where the artifacts go
// (QUILAR_WEB_ARTIFACTS, default build-web/artifacts).

import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const checkout = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const buildFolder = path.resolve(process.env.QUILAR_WEB_BUILD || path.join(checkout, "build-web"));
export const engineFile = path.join(buildFolder, "wasm", "quilar_web.js");
export const powerCheckFile = path.join(buildFolder, "wasm", "power_check.js");
export const pageFolder = path.join(buildFolder, "page");
export const artifactFolder = path.resolve(process.env.QUILAR_WEB_ARTIFACTS ||
                                           path.join(buildFolder, "artifacts"));

function program(variable, relative) {
  const file = path.resolve(process.env[variable] || path.join(checkout, "build-test", relative));
  if (!fs.existsSync(file)) {
    throw new Error(`${file} is missing: build it, or set ${variable} to the program`);
  }
  return file;
}

export const nativeQuilar = () => program("QUILAR", "bin/quilar");
export const nativeTable = () => program("QUILAR_TABLE", "bin/quilar-table");
export const nativeAccuracy = () => program("QUILAR_ACCURACY", "bin/quilar-accuracy");
export const nativePowerReference = () =>
  program("QUILAR_POWER_REFERENCE", "tests/power/power_reference");
export const workload = (name) => path.join(checkout, "bench", "workloads", name, "Quifile.dat");
