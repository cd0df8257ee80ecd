// The WebAssembly module's answers (web/wasm/page_interface.cpp) as
// JavaScript values. Works alike in the page, in its worker and under node.
//
// Bytes: the program's texts are 8-bit; the module's JSON carries each byte as
// the character of the same code, and bytesOf/textOf convert between those
// texts and Uint8Array.

export function bytesOf(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xff;
  return bytes;
}

export function textOf(bytes) {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return text;
}

// Where the parameter file of a run comes from (page_interface.cpp's Source).
export const Source = { bytes: 0, none: 1, folder: 2 };

export function engineApi(module) {
  // Copies bytes into the module's memory; the caller releases them.
  function put(bytes) {
    const at = module._qw_alloc(bytes.length);
    module.HEAPU8.set(bytes, at);
    return at;
  }

  function take(reply) {
    const at = module._qw_reply_text(reply);
    const size = module._qw_reply_text_size(reply);
    const answer = JSON.parse(textOf(module.HEAPU8.subarray(at, at + size)));
    const count = module._qw_reply_value_count(reply);
    const values = module._qw_reply_values(reply);
    answer.values = new Float32Array(module.HEAPF32.buffer, values, count).slice();
    module._qw_reply_free(reply);
    return answer;
  }

  function withBytes(list, call) {
    const places = list.map((bytes) => (bytes ? put(bytes) : 0));
    try {
      return call(places);
    } finally {
      for (const at of places) if (at) module._qw_release(at);
    }
  }

  return {
    // The parameter table and the version.
    describe() {
      return take(module._qw_describe());
    },
    // How the run would read the parameter file (Uint8Array): every
    // parameter, the warnings by line, how its start-up ends.
    check(bytes) {
      return withBytes([bytes], ([at]) => take(module._qw_check(at, bytes.length)));
    },
    // The file `bytes` with parameter `key` set to the value the text stands
    // for, by the program's exact writer: { ok, bytes, field, line, appended,
    // message, below, above } (texts as latin-1).
    set(bytes, key, text) {
      const keyBytes = bytesOf(key);
      const textBytes = bytesOf(text);
      return withBytes([bytes, keyBytes, textBytes], ([at, k, t]) =>
        take(module._qw_set(at, bytes.length, k, keyBytes.length, t, textBytes.length)));
    },
    // The estimated error of the grid of the parameter file (Uint8Array) for a
    // relative tolerance: { exit_status, within_tolerance, summary, report,
    // runs: [{ role, layers, ftd, delta, outcome, seconds, passes, thickness,
    // root_radius, totrt }] } (quilar-accuracy's study, one run at a time).
    accuracy(bytes, tolerance) {
      return withBytes([bytes], ([at]) => take(module._qw_accuracy(at, bytes.length, tolerance)));
    },
    // A run: { source, bytes, argument, answers, strict } with bytes, argument
    // and answers as Uint8Array (argument and answers may be null); strict as
    // quilar --strict. The module calls onProgress(passes, time, finalTime,
    // consoleBytes) while it runs.
    run({ source = Source.bytes, bytes = new Uint8Array(0), argument = null, answers = null,
          strict = false }, onProgress = null) {
      module.onRunProgress = onProgress;
      try {
        return withBytes([bytes, argument, answers], ([at, name, input]) =>
          take(module._qw_run(source, at, bytes.length, name, argument ? argument.length : -1,
                              input, answers ? answers.length : -1, strict ? 1 : 0)));
      } finally {
        module.onRunProgress = null;
      }
    },
  };
}
