// The model's power function in the WebAssembly build (power_check.js) against
// the bits of the C library's pow, made natively by power_reference
// (tests/power/power_reference.cpp) and read from its standard output as it
// goes: records of x, y and pow(x, y), 24 bytes each.

import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import { nativePowerReference, powerCheckFile } from "./built_files.mjs";

const kRecord = 24;
const kBatch = 1 << 16;

const hex = (bits) => bits.toString(16).padStart(16, "0");

// Compares the pairs of indices first to first + count - 1 of seed. Resolves
// to { skipped } where the native pow is not the C library's build with fused
// multiply-adds, else to { checked, differences, examples } (the first ten
// differences as text).
export async function comparePower({ count, seed = 1, first = 0 }) {
  const module = await createRequire(import.meta.url)(powerCheckFile)();
  const records = module._malloc(kBatch * kRecord);
  const differing = module._malloc(10 * 4);
  const bits = module._malloc(8);
  const reference = spawn(nativePowerReference(), [String(count), String(seed), String(first)],
                          { stdio: ["ignore", "pipe", "pipe"] });
  let stderr = "";
  reference.stderr.on("data", (data) => (stderr += data));
  const exited = new Promise((resolve) => reference.on("close", (status) => resolve(status)));

  let checked = 0;
  let differences = 0;
  const examples = [];
  let pending = Buffer.alloc(0);
  const compare = (bytes) => {
    const n = bytes.length / kRecord;
    module.HEAPU8.set(bytes, records);
    const found = module._CountPowerDifferences(records, n, differing, 10);
    for (let k = 0; k < Math.min(found, 10) && examples.length < 10; ++k) {
      const i = module.HEAP32[differing / 4 + k];
      const view = new DataView(bytes.buffer, bytes.byteOffset + i * kRecord, kRecord);
      const x = view.getFloat64(0, true);
      const y = view.getFloat64(8, true);
      module._PowerBits(x, y, bits);
      const actual = new DataView(module.HEAPU8.buffer, bits, 8).getBigUint64(0, true);
      examples.push(`pair ${first + checked + i}: pow(${hex(view.getBigUint64(0, true))}, ` +
                    `${hex(view.getBigUint64(8, true))}) = ${hex(view.getBigUint64(16, true))}, ` +
                    `Power gives ${hex(actual)}`);
    }
    differences += found;
    checked += n;
  };
  for await (const chunk of reference.stdout) {
    pending = pending.length ? Buffer.concat([pending, chunk]) : chunk;
    const whole = pending.length - (pending.length % kRecord);
    for (let at = 0; at < whole; at += kBatch * kRecord) {
      compare(pending.subarray(at, Math.min(whole, at + kBatch * kRecord)));
    }
    pending = pending.subarray(whole);
  }
  const status = await exited;
  if (status === 77) return { skipped: stderr.trim() };
  if (status !== 0) throw new Error(`power_reference failed (${status}): ${stderr}`);
  if (pending.length !== 0 || checked !== count) {
    throw new Error(`power_reference wrote ${checked} whole records of ${count}`);
  }
  return { checked, differences, examples };
}
