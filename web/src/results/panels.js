// The panels of the results, in the order they are shown. A panel is
//
//   { id, title, about, create(body, page, runner) -> { update(table, answer) } }
//
// where `body` is the panel's element, `page` the PageState, `runner` the
// page's worker (run_worker.js), `table` the run's result table
// (run_table.js; null when the run recorded none) and `answer` the engine's
// answer. Each file under results/ adds its panel; a
// new panel is one more file and one more import in main.js.

const panels = [];

export function addResultPanel(panel) {
  panels.push(panel);
}

export function resultPanels() {
  return panels;
}
