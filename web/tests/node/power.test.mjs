// The model's power function in the WebAssembly build gives the C library's
// bits (its build with fused multiply-adds, made natively) on the special
// pairs and a sample of the drawn ones, NaNs included: the page's engine is
// built from the same core with the same flags. The long run of the same is
// web/tests/power_check.mjs.

import test from "node:test";
import assert from "node:assert/strict";
import { comparePower } from "../power_pairs.mjs";

test("Power in WebAssembly gives the C library's bits", async (t) => {
  const count = 1_000_000;
  const outcome = await comparePower({ count });
  if (outcome.skipped) {
    t.skip(outcome.skipped);
    return;
  }
  assert.equal(outcome.checked, count);
  assert.deepEqual(outcome.examples, []);
  assert.equal(outcome.differences, 0);
});
