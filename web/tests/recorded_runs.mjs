// The recorded runs of tests/data (conformance and cases) as requests to the
// page's engine, and the comparison of an answer with the record: every byte
// of the console (the banner's credit lines masked), the exit status, whether
// standard error has a report, and the result file. Runs that are about the
// program's command line (an option, two arguments) are no business of the
// page. As tests/library/recorded_runs.cpp does for the library.

import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const dataFolder = path.resolve(path.dirname(fileURLToPath(import.meta.url)),
                                       "../../tests/data");

const latin1 = (buffer) => buffer.toString("latin1");

function readIf(file) {
  return fs.existsSync(file) ? fs.readFileSync(file) : null;
}

function commandLineOnly(folder) {
  const args = readIf(path.join(folder, "args"));
  if (!args) return false;
  const text = latin1(args);
  return text.startsWith("-") || (text.match(/\n/g) || []).length > 1;
}

// Every recorded run, by name ("conformance/c0001"). A request holds latin-1
// texts: { source, bytes, argument, answers }.
export function recordedRuns(sets = ["conformance", "cases"]) {
  const runs = [];
  for (const set of sets) {
    const root = path.join(dataFolder, set);
    for (const entry of fs.readdirSync(root).sort()) {
      const folder = path.join(root, entry);
      const expected = path.join(folder, "expected");
      if (!fs.existsSync(expected) || commandLineOnly(folder)) continue;
      const note = latin1(readIf(path.join(folder, "NOTE")) || Buffer.alloc(0)).trim();
      const quifile = readIf(path.join(folder, "Quifile.dat"));
      const args = readIf(path.join(folder, "args"));
      const stdin = readIf(path.join(folder, "stdin"));
      const request = {
        source: note === "directory" ? "folder" : quifile ? "bytes" : "none",
        bytes: quifile ? latin1(quifile) : "",
        argument: args ? latin1(args).split("\n")[0] : null,
        answers: stdin ? latin1(stdin) : null,
      };
      const files = {};
      const filesFolder = path.join(expected, "files");
      if (fs.existsSync(filesFolder)) {
        for (const name of fs.readdirSync(filesFolder)) {
          files[name] = latin1(fs.readFileSync(path.join(filesFolder, name)));
        }
      }
      const contains = readIf(path.join(expected, "stderr_contains"));
      runs.push({
        name: `${set}/${entry}`,
        note,
        request,
        expected: {
          exit: Number(latin1(fs.readFileSync(path.join(expected, "exit"))).trim()),
          stdout: latin1(fs.readFileSync(path.join(expected, "stdout"))),
          stderr: latin1(fs.readFileSync(path.join(expected, "stderr_nonempty"))).trim() === "yes",
          stderrContains: contains ? latin1(contains).trim() : null,
          files,
        },
      });
    }
  }
  return runs;
}

// The nine credit lines of the banner, whose wording is free, as the records
// hold them.
export function maskCredits(console) {
  const lines = console.split("\n");
  const dashes = "-".repeat(39) + "\r";
  if (lines.length > 21 && lines[3] === dashes && lines[10] === dashes && lines[20] === dashes) {
    for (let i = 11; i < 20; ++i) lines[i] = "<credits>\r";
  }
  return lines.join("\n");
}

function firstDifference(got, want) {
  let at = 0;
  while (at < got.length && at < want.length && got[at] === want[at]) ++at;
  const line = got.slice(0, at).split("\n").length;
  return `line ${line} (byte ${at}): ${JSON.stringify(got.slice(at, at + 40))}, ` +
         `expected ${JSON.stringify(want.slice(at, at + 40))}`;
}

// What differs between an answer of the engine (console, stderr, exit_status,
// result_name, result_file as latin-1 texts) and the record; empty when
// nothing does.
export function compareWithRecord(run, answer) {
  const problems = [];
  const want = run.expected;
  if (answer.exit_status !== want.exit) {
    problems.push(`exit ${answer.exit_status}, expected ${want.exit} (${answer.message})`);
  }
  const console = maskCredits(answer.console);
  if (console !== want.stdout) problems.push(`console differs at ${firstDifference(console, want.stdout)}`);
  // Warning lines may come on any run: a standard error of them alone is empty.
  const reported = answer.stderr.split("\n").filter((line) => line !== "" && !line.startsWith("quilar: warning: "));
  if ((reported.length > 0) !== want.stderr) {
    problems.push(`standard error ${JSON.stringify(answer.stderr)}, expected ${want.stderr ? "a report" : "nothing"}`);
  }
  if (want.stderrContains && !answer.stderr.includes(want.stderrContains)) {
    problems.push(`standard error ${JSON.stringify(answer.stderr)} lacks ${JSON.stringify(want.stderrContains)}`);
  }
  const files = answer.result_file !== null ? [answer.result_name] : [];
  const wantFiles = Object.keys(want.files);
  if (JSON.stringify(files) !== JSON.stringify(wantFiles)) {
    problems.push(`result files ${JSON.stringify(files)}, expected ${JSON.stringify(wantFiles)}`);
  } else if (files.length && answer.result_file !== want.files[files[0]]) {
    problems.push(`result file differs at ${firstDifference(answer.result_file, want.files[files[0]])}`);
  }
  return problems;
}
