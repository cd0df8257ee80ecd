// The long run of web/tests/node/power.test.mjs, by hand: the model's power
// function in the WebAssembly build against the C library's bits on the first
// COUNT pairs (default 10^8) of power_against_libm's order for SEED (default
// 1): the special pairs, then the drawn ones. In WORKERS threads (default 8),
// each with its own module and its own native power_reference. 10^8 pairs take about a minute in 8 threads of this
// build's machine. Exit status 1 on a difference, 77 where the native pow is
// not the C library's build with fused multiply-adds.
//
//   node web/tests/power_check.mjs [COUNT [SEED [WORKERS]]]   (after web/build.sh)

import { isMainThread, parentPort, Worker, workerData } from "node:worker_threads";
import { comparePower } from "./power_pairs.mjs";

if (isMainThread) {
  const count = Number(process.argv[2] || 100_000_000);
  const seed = Number(process.argv[3] || 1);
  const workers = Number(process.argv[4] || 8);
  const started = Date.now();
  const share = Math.ceil(count / workers);
  const outcomes = await Promise.all(
    Array.from({ length: workers }, (_, w) => {
      const first = w * share;
      const part = { count: Math.max(0, Math.min(count, first + share) - first), seed, first };
      return new Promise((resolve, reject) => {
        const worker = new Worker(new URL(import.meta.url), { workerData: part });
        worker.on("message", resolve);
        worker.on("error", reject);
      });
    }));
  if (outcomes.some((o) => o.skipped)) {
    console.log(outcomes.find((o) => o.skipped).skipped);
    process.exit(77);
  }
  const checked = outcomes.reduce((sum, o) => sum + o.checked, 0);
  const differences = outcomes.reduce((sum, o) => sum + o.differences, 0);
  for (const o of outcomes) for (const e of o.examples) console.log(e);
  console.log(`${checked} pairs (seed ${seed}) in ${(Date.now() - started) / 1000} s on ` +
              `${workers} threads: ${differences} differences`);
  process.exit(differences === 0 && checked === count ? 0 : 1);
} else {
  parentPort.postMessage(workerData.count ? await comparePower(workerData)
                                          : { checked: 0, differences: 0, examples: [] });
}
