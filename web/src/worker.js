// The page's worker: the WebAssembly engine runs here, so that the page stays
// responsive during a long run. It starts from a Blob (run_worker.js puts the
// engine's source in front of this code), answers { type: "run", id, request }
// with "progress" messages while the run goes on and one "done" at its end,
// and { type: "accuracy", id, request: { bytes, tolerance } } with one "done".

import { engineApi } from "./engine_api.js";

const engineReady = QuilarEngine().then((module) => engineApi(module));

engineReady.then(
  () => postMessage({ type: "ready" }),
  (error) => postMessage({ type: "failed", message: String(error && error.message || error) }),
);

self.onmessage = async (event) => {
  const { type, id, request } = event.data;
  if (type !== "run" && type !== "accuracy") return;
  const engine = await engineReady;
  try {
    const answer = type === "accuracy"
      ? engine.accuracy(request.bytes, request.tolerance)
      : engine.run(request, (passes, time, finalTime, console) => {
        postMessage({ type: "progress", id, passes, time, finalTime, console }, [console.buffer]);
      });
    postMessage({ type: "done", id, answer }, [answer.values.buffer]);
  } catch (error) {
    postMessage({ type: "error", id, message: String(error && error.message || error) });
  }
};
