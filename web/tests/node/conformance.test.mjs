// Every recorded run through the single-file WebAssembly build under node
// (the inner loop of the page's engine, without a browser), and the CSV of
// every run that ends normally against quilar-table's of the recorded result
// file, byte for byte; the run's warnings are the native program's, line for
// line.

import test from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { bytesOf, engineApi, Source } from "../../src/engine_api.js";
import { compareWithRecord, recordedRuns } from "../recorded_runs.mjs";
import { engineFile } from "../built_files.mjs";
import { runNative, tableCsv } from "../native_runs.mjs";

const warningLines = (text) => text.split("\n").filter((line) => line.startsWith("quilar: warning: "));

const require = createRequire(import.meta.url);
const engine = engineApi(await require(engineFile)());

for (const run of recordedRuns()) {
  test(run.name, () => {
    const r = run.request;
    const answer = engine.run({
      source: Source[r.source],
      bytes: bytesOf(r.bytes),
      argument: r.argument === null ? null : bytesOf(r.argument),
      answers: r.answers === null ? null : bytesOf(r.answers),
    });
    assert.deepEqual(compareWithRecord(run, answer), []);
    if (r.source === "bytes") {
      const native = runNative(Buffer.from(r.bytes, "latin1"));
      assert.deepEqual(warningLines(answer.stderr), warningLines(native.stderr.toString("latin1")));
    }
    if (answer.result_file !== null) {
      const expected = tableCsv(Buffer.from(answer.result_file, "latin1")).toString("latin1");
      assert.ok(answer.csv === expected, `the CSV differs from quilar-table's`);
    }
  });
}
