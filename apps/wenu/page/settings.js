// The window's page: settings, history and welcome views drawn from command results.
// Texts from results go in as textContent or attribute values only.

const SVG_NS = "http://www.w3.org/2000/svg";

const palette = {
  ink: "#1a0b17",
  candy: ["#ff7ad9", "#ffd36e", "#6fd3ff"],
  glow: "#ff03b4",
  moonInk: "#bfb5ff",
};

const sprites = {
  sun: [
    ".....#.....",
    ".#...#...#.",
    "..#.....#..",
    "....###....",
    "...#####...",
    "##.#####.##",
    "...#####...",
    "....###....",
    "..#.....#..",
    ".#...#...#.",
    ".....#.....",
  ],
  moon: [
    "....####...",
    "..####.....",
    ".####......",
    ".###.......",
    "####.......",
    "####.......",
    "####.......",
    ".###.......",
    ".####......",
    "..####.....",
    "....####...",
  ],
  dot: [".####.", "######", "######", "######", "######", ".####."],
  dotRoom: [
    "..####..",
    ".######.",
    "########",
    "########",
    "########",
    "########",
    ".######.",
    "..####..",
  ],
};

const RECHECK_MS = 900;
const COPIED_MS = 1200;
const FONTS_WAIT_MS = 1500; // ready never waits longer for fonts
const CARD_MIN_HEIGHT = 44; // no entry card is shorter (one line of text and its meta)
const START_WAIT_MS = 1000; // a window that never draws a frame still gets its whole list

const params = new URLSearchParams(window.location.search);
const requested = params.get("view");

const state = {
  view: requested === "welcome" || requested === "history" ? requested : "settings",
  search: "",
  copiedId: null,
  tryText: "",
  recheck: null,
  shown: null, // what is on screen: { view, lines } | { view, items, query } | { view, page }
  drawing: 0, // count of drawings started; only the latest one may land
  menuStop: null, // key of the menu row that is the menu's Tab stop
  starting: true, // until the first frame after the window shows
  acts: 0, // count of actions started
  lastAct: null, // the latest action: { action, number, text }, text set when it failed
  labels: {
    settingsTab: "Settings",
    historyTab: "History",
    searchPlaceholder: "Search...",
    emptyHistory: "No dictations yet",
    copied: "Copied",
  },
};

function invoke(command, args = {}) {
  try {
    return Promise.resolve(window.webkit.messageHandlers.wenu.postMessage({ command, args }));
  } catch (error) {
    return Promise.reject(error);
  }
}

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined && text !== null) node.textContent = String(text);
  return node;
}

function app() {
  return document.getElementById("app");
}

function hasText(value) {
  return typeof value === "string" && value.trim() !== "";
}

function sprite(name, color, scale = 2) {
  const rows = sprites[name];
  const cols = Math.max(...rows.map((row) => row.length));
  const svg = document.createElementNS(SVG_NS, "svg");
  svg.setAttribute("width", String(cols * scale));
  svg.setAttribute("height", String(rows.length * scale));
  svg.setAttribute("viewBox", `0 0 ${cols} ${rows.length}`);
  svg.setAttribute("shape-rendering", "crispEdges");
  svg.setAttribute("aria-hidden", "true");
  rows.forEach((row, y) => {
    [...row].forEach((cell, x) => {
      if (cell !== "#") return;
      const rect = document.createElementNS(SVG_NS, "rect");
      rect.setAttribute("x", String(x));
      rect.setAttribute("y", String(y));
      rect.setAttribute("width", "1");
      rect.setAttribute("height", "1");
      rect.setAttribute("fill", color);
      svg.append(rect);
    });
  });
  return svg;
}

// In-place redraws. Every view is built afresh from the latest answers, then the
// controls on screen are updated to match it: a node that is still there stays the
// same node and only its differences are applied, so a press, a held key, the
// focus, the selection and the scroll live through a redraw. Children match by key
// (a row by its action, an entry by its id) or else, unkeyed, by place and tag.
// Handlers live in a table beside the nodes and move with an update; one listener
// per event type on the "app" element calls them, innermost first.
const keys = new WeakMap();
const handlers = new WeakMap();

function keyed(node, key) {
  keys.set(node, key);
  return node;
}

// `handler(event, node)` runs for events inside `node`; `node` is the one on screen.
function on(node, type, handler) {
  const own = handlers.get(node) ?? {};
  own[type] = handler;
  handlers.set(node, own);
  return node;
}

// Listens in the capture phase, so that events which do not bubble reach their
// handlers too.
function delegate(root, type) {
  root.addEventListener(
    type,
    (event) => {
      for (let node = event.target; node && node !== root; node = node.parentNode) {
        const handler = handlers.get(node)?.[type];
        if (handler) handler(event, node);
        if (event.cancelBubble) return;
      }
    },
    { capture: true },
  );
}

function isField(node) {
  return node instanceof HTMLInputElement || node instanceof HTMLTextAreaElement;
}

function update(live, fresh) {
  if (live.nodeType !== Node.ELEMENT_NODE) {
    if (live.nodeValue !== fresh.nodeValue) live.nodeValue = fresh.nodeValue;
    return;
  }
  for (const { name } of [...live.attributes]) {
    if (!fresh.hasAttribute(name)) live.removeAttribute(name);
  }
  for (const { name, value } of fresh.attributes) {
    if (live.getAttribute(name) !== value) live.setAttribute(name, value);
  }
  // A field's text is set only when it differs, so typing keeps its caret.
  if (isField(live) && live.value !== fresh.value) live.value = fresh.value;
  const own = handlers.get(fresh);
  if (own) handlers.set(live, own);
  else handlers.delete(live);
  updateChildren(live, [...fresh.childNodes]);
}

function sameKind(live, fresh) {
  return (
    keys.get(live) === undefined &&
    live.nodeType === fresh.nodeType &&
    live.nodeName === fresh.nodeName
  );
}

// Makes the children of `parent` match the `wanted` nodes, reusing what it can.
function updateChildren(parent, wanted) {
  const byKey = new Map();
  const wantedKeys = new Set(wanted.map((node) => keys.get(node)));
  for (const child of parent.childNodes) {
    const key = keys.get(child);
    if (key !== undefined && wantedKeys.has(key) && !byKey.has(key)) byKey.set(key, child);
  }
  let at = parent.firstChild;
  const drop = () => {
    const next = at.nextSibling;
    at.remove();
    at = next;
  };
  for (const fresh of wanted) {
    const key = keys.get(fresh);
    const match = key === undefined ? null : byKey.get(key);
    if (match) {
      byKey.delete(key);
      // What nothing wants goes first, so that the match need not move.
      while (at && at !== match && !byKey.has(keys.get(at))) drop();
      if (at === match) at = at.nextSibling;
      else parent.insertBefore(match, at);
      update(match, fresh);
    } else if (key === undefined && at && sameKind(at, fresh)) {
      update(at, fresh);
      at = at.nextSibling;
    } else {
      parent.insertBefore(fresh, at);
    }
  }
  while (at) drop();
}

// The focusable controls of the page that Tab stops at, in document order.
function tabStops() {
  return [...app().querySelectorAll("button, input, textarea, [tabindex]")].filter(
    (node) => node.tabIndex >= 0 && !node.disabled && node.getClientRects().length > 0,
  );
}

// Tab and Shift+Tab move the focus one stop from the focused control; Tab from the
// last stop goes to the first and Shift+Tab from the first to the last, so the focus
// stays in the page. The page always moves it itself: the engine starts its own move
// from where the pointer last pressed, and from a press on a control's text its
// Shift+Tab finds that same control again. Shift+Tab (ISO_Left_Tab) can come with an
// unidentified key; its code is still Tab.
function moveTab(event) {
  const tab = event.key === "Tab" || event.code === "Tab";
  if (!tab || event.altKey || event.ctrlKey || event.metaKey) return;
  const stops = tabStops();
  if (stops.length === 0) return;
  event.preventDefault();
  const from = document.activeElement ?? document.body;
  const side = event.shiftKey ? Node.DOCUMENT_POSITION_PRECEDING : Node.DOCUMENT_POSITION_FOLLOWING;
  const beyond = stops.filter((stop) => {
    const position = from.compareDocumentPosition(stop);
    return (position & side) !== 0 && (position & Node.DOCUMENT_POSITION_CONTAINS) === 0;
  });
  const ahead = beyond.length > 0 ? beyond : stops;
  ahead[event.shiftKey ? ahead.length - 1 : 0].focus({ focusVisible: true });
}

function takeLabels(page) {
  const labels = page && page.labels;
  if (!labels) return;
  for (const key of Object.keys(state.labels)) {
    if (typeof labels[key] === "string") state.labels[key] = labels[key];
  }
}

// Menu

function menuRow(row, onClick, options = {}) {
  const node = el("div", "brinn-row");
  node.setAttribute("role", "menuitem");
  const hasDetail = typeof row.detail === "string" && row.detail !== "";
  node.append(el("span", "brinn-row-check", row.checked === true ? "✓" : ""));
  node.append(el("span", "brinn-row-title", row.title));
  if (hasDetail) node.append(el("span", "brinn-row-detail", row.detail));
  if (options.accessory) {
    const cell = el("span", `brinn-row-accessory brinn-row-${options.accessory}`);
    if (options.accessory === "dot") cell.append(sprite("dot", palette.glow, 1));
    if (options.accessory === "done") cell.textContent = "✓";
    node.append(cell);
  }
  const title = String(row.title ?? "");
  node.setAttribute("aria-label", hasDetail ? `${title}, ${row.detail}` : title);
  if (row.checked === true) node.setAttribute("aria-checked", "true");
  const enabled = row.enabled === true;
  if (enabled) node.tabIndex = -1;
  else node.setAttribute("aria-disabled", "true");
  on(node, "click", (event) => {
    if (options.keepOpen) event.stopPropagation();
    if (enabled) onClick();
  });
  return node;
}

// The menu is one Tab stop (roving tabindex): the row that last had the focus, else
// the first row that can act. Up/Down, Home/End move between the rows that can act;
// Enter and Space act as a click does.
function menu(lines) {
  const node = el("div", "brinn-menu");
  node.setAttribute("role", "menu");
  const rows = [];
  const failed = failedAct();
  for (const line of lines) {
    if (line.kind === "separator") {
      const sep = el("div", "brinn-separator");
      sep.setAttribute("role", "separator");
      node.append(sep);
    } else if (line.kind === "row") {
      const row = menuRow(line, () => runAction(line.action));
      if (typeof line.action === "string") keyed(row, `row:${line.action}`);
      if (line.enabled === true) rows.push(row);
      node.append(row);
      if (failed && line.action === failed.action) node.append(failureLine(failed));
    }
  }
  const stop = rows.find((row) => keys.get(row) === state.menuStop) ?? rows[0];
  if (stop) stop.tabIndex = 0;
  on(node, "focusin", (event, live) => {
    const rows = actingRows(live);
    if (!rows.includes(event.target)) return;
    state.menuStop = keys.get(event.target);
    for (const row of rows) row.tabIndex = row === event.target ? 0 : -1;
  });
  on(node, "keydown", (event, live) => {
    const rows = actingRows(live);
    const at = rows.indexOf(event.target);
    if (at < 0 || event.altKey || event.ctrlKey || event.metaKey) return;
    const moves = {
      ArrowDown: Math.min(at + 1, rows.length - 1),
      ArrowUp: Math.max(at - 1, 0),
      Home: 0,
      End: rows.length - 1,
    };
    if (event.key in moves) {
      event.preventDefault();
      rows[moves[event.key]].focus({ focusVisible: true });
    } else if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      if (!event.repeat) event.target.click();
    }
  });
  return node;
}

function actingRows(menuNode) {
  return [...menuNode.querySelectorAll(".brinn-row:not([aria-disabled])")];
}

// Runs one action of the user's: `call` makes its command call. A failure stays on
// screen until the next action: only the latest one is kept.
function attempt(action, call) {
  const act = { action, number: ++state.acts, text: null };
  state.lastAct = act;
  return call().catch((error) => {
    act.text = error instanceof Error ? error.message : String(error);
  });
}

function failedAct() {
  return state.lastAct && hasText(state.lastAct.text) ? state.lastAct : null;
}

// Why the latest action failed, beside its control, and read out when it appears. Each
// failure gets a line of its own, so that the same failure twice is read out twice.
function failureLine(failed) {
  const line = keyed(el("div", "brinn-row-error", failed.text), `failure:${failed.number}`);
  line.setAttribute("role", "alert");
  return line;
}

// An `act` command, then the current view drawn again, whether it failed or not.
function runAction(action) {
  if (typeof action !== "string") return;
  attempt(action, () => invoke("act", { action })).then(() => draw());
}

// Tabs and the two tabbed views

function tabBar() {
  const nav = el("nav", "wenu-tabs");
  nav.setAttribute("role", "tablist");
  const tabs = [
    ["settings", state.labels.settingsTab],
    ["history", state.labels.historyTab],
  ];
  // The selected tab is the bar's Tab stop; Left and Right move, Enter, Space and a
  // click select (as a button's click).
  for (const [view, label] of tabs) {
    const tab = keyed(el("button", "wenu-tab", label), `tab:${view}`);
    tab.type = "button";
    tab.setAttribute("role", "tab");
    tab.setAttribute("aria-selected", view === state.view ? "true" : "false");
    tab.tabIndex = view === state.view ? 0 : -1;
    on(tab, "click", () => {
      if (state.view === view) return;
      state.view = view;
      draw();
    });
    nav.append(tab);
  }
  on(nav, "keydown", (event, live) => {
    if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
    const all = [...live.children];
    const at = all.indexOf(event.target);
    if (at < 0) return;
    event.preventDefault();
    const step = event.key === "ArrowRight" ? 1 : all.length - 1;
    all[(at + step) % all.length].focus({ focusVisible: true });
  });
  return nav;
}

async function drawSettings() {
  const page = await invoke("settings");
  takeLabels(page);
  return { view: "settings", lines: page.lines };
}

function settingsBody(shown) {
  return [menu(shown.lines)];
}

function entryCard(item) {
  const card = keyed(el("button", "wenu-entry"), `entry:${item.id}`);
  card.type = "button";
  const text = el("div", "wenu-entry-text", item.text);
  text.dir = "auto";
  card.append(text);
  const meta = el("div", "wenu-entry-meta");
  const copied = item.id === state.copiedId;
  const appName = el("span", "", copied ? state.labels.copied : item.app ?? "");
  appName.dir = "auto";
  meta.append(appName);
  meta.append(el("span", "", item.when));
  card.append(meta);
  on(card, "click", () => copyEntry(item.id));
  return card;
}

// Until the first frame, only the entries that can fit in the window are drawn; the
// rest follow right after it (finishStart), so the first frame paints a screenful.
function firstCards(items) {
  if (!state.starting) return items.length;
  return Math.min(items.length, Math.ceil(window.innerHeight / CARD_MIN_HEIGHT));
}

function historyList(items) {
  const list = keyed(el("div", "wenu-history"), "history");
  if (items.length === 0) {
    list.append(el("div", "wenu-empty", state.labels.emptyHistory));
    return list;
  }
  for (const item of items.slice(0, firstCards(items))) list.append(entryCard(item));
  return list;
}

// A text input in the search role rather than an input of type search: reading the
// caret offset or the selections around WebKitGTK's search field through the
// accessibility tree ends the web process. Escape and the clear button empty it as
// that field's own do.
function searchArea() {
  const wrap = el("div", "wenu-search-wrap");
  const input = keyed(el("input", "wenu-search"), "search");
  input.type = "text";
  input.setAttribute("role", "searchbox");
  input.value = state.search;
  input.placeholder = state.labels.searchPlaceholder;
  on(input, "input", (event, live) => {
    const query = live.value;
    state.search = query;
    invoke("history", { query })
      .then((answer) => showAnswer(answer, query))
      .catch(() => {});
  });
  on(input, "keydown", (event, live) => {
    if (event.key === "Escape" && live.value !== "") clearSearch(live);
  });
  // Shown while the box holds text; for the pointer only, as the search field's own.
  const clear = el("button", "wenu-search-clear", "×");
  clear.type = "button";
  clear.tabIndex = -1;
  clear.setAttribute("aria-hidden", "true");
  on(clear, "mousedown", (event) => event.preventDefault()); // the focus stays in the box
  on(clear, "click", (event, live) => clearSearch(live.previousElementSibling));
  wrap.append(input, clear);
  return wrap;
}

// Empties the search box with the one input event that its own editing sends.
function clearSearch(input) {
  input.value = "";
  input.dispatchEvent(new Event("input", { bubbles: true }));
}

function historyBody(shown) {
  return [searchArea(), historyList(shown.items)];
}

// Shows a search answer in the history view on screen; a new query starts at the top.
function showAnswer(items, query) {
  const shown = state.shown;
  if (!shown || shown.view !== "history" || !Array.isArray(items)) return;
  const moved = query !== shown.query;
  state.shown = { view: "history", items, query };
  render();
  const body = document.querySelector(".wenu-body");
  if (moved && body) body.scrollTop = 0;
}

// Redraws the history view on screen, if it is, from the answer it shows.
function refreshList() {
  if (state.shown && state.shown.view === "history") render();
}

function copyEntry(id) {
  invoke("copy_history", { id }).then(
    () => {
      state.copiedId = id;
      refreshList();
      setTimeout(() => {
        if (state.copiedId !== id) return;
        state.copiedId = null;
        refreshList();
      }, COPIED_MS);
    },
    () => {},
  );
}

async function drawHistory() {
  takeLabels(await invoke("settings"));
  const query = state.search;
  const items = await invoke("history", { query });
  if (!Array.isArray(items)) throw new TypeError("history: not a list");
  return { view: "history", items, query };
}

// Welcome view

function checkRow(isReady, title, detail, percent) {
  const ready = isReady === true;
  const row = el("div", "wenu-check-row");
  row.append(el("span", `wenu-dot ${ready ? "ready" : "pending"}`, ready ? "✓" : "•"));
  const copy = el("div", "wenu-check-copy");
  copy.append(el("div", "wenu-check-title", title));
  copy.append(el("div", "wenu-check-detail", detail));
  if (percent !== undefined && !ready) {
    const track = el("div", "wenu-progress-track");
    const fill = el("div", "wenu-progress-fill");
    const value = Number(percent);
    fill.style.width = `${Math.max(6, Math.min(100, Number.isFinite(value) ? value : 0))}%`;
    track.append(fill);
    copy.append(track);
  }
  row.append(copy);
  return row;
}

function presetButtons(shortcuts) {
  const presets = el("div", "wenu-presets");
  for (const choice of shortcuts) {
    const active = choice.active === true;
    const button = keyed(
      el("button", active ? "wenu-preset active" : "wenu-preset", choice.label),
      `preset:${choice.id}`,
    );
    button.type = "button";
    button.setAttribute("aria-pressed", active ? "true" : "false");
    on(button, "click", () => runAction(`shortcut:${choice.id}`));
    presets.append(button);
  }
  return presets;
}

// Done and Later end the welcome and the window closes; a failure shows above them.
function finishWelcome() {
  attempt("finish_welcome", () => invoke("finish_welcome")).then(render);
}

function welcomeView(page) {
  const view = el("div", "wenu-welcome");
  const failed = failedAct();

  const hero = el("div", "wenu-welcome-hero");
  hero.append(el("div", "wenu-welcome-badge", "WENU"));
  hero.append(el("h1", "wenu-welcome-title", page.title));
  hero.append(el("p", "wenu-welcome-tagline", page.tagline));
  hero.append(el("p", "wenu-welcome-sub", page.subtitle));

  const card = el("div", "wenu-welcome-card");
  card.append(checkRow(page.modelReady, page.modelTitle, page.modelDetail, page.modelPercent));
  card.append(checkRow(page.micReady, page.micTitle, page.micDetail));
  card.append(checkRow(page.shortcutReady, page.shortcutTitle, page.shortcutDetail));
  card.append(presetButtons(page.shortcuts));
  if (failed && failed.action.startsWith("shortcut:")) card.append(failureLine(failed));

  // The label and Done cheer while the try-it text holds anything but white space.
  const set = hasText(state.tryText);
  const tryCard = el("div", "wenu-try-card");
  const label = el("label", "wenu-try-label", set ? `✓ ${page.allSet}` : page.tryTitle ?? "");
  const box = keyed(el("textarea", "wenu-try-box"), "try");
  box.id = "wenu-try";
  box.dir = "auto";
  label.htmlFor = box.id;
  box.rows = 3;
  box.value = state.tryText;
  box.placeholder = page.tryPlaceholder;
  on(box, "input", (event, live) => {
    state.tryText = live.value;
    render();
  });
  tryCard.append(label, box);

  const footer = el("div", "wenu-welcome-footer");
  const later = keyed(el("button", "wenu-secondary", page.skipLabel), "later");
  const doneClass = set ? "wenu-primary cheered" : "wenu-primary";
  const done = keyed(el("button", doneClass, page.doneLabel), "done");
  for (const button of [later, done]) {
    button.type = "button";
    on(button, "click", finishWelcome);
    footer.append(button);
  }

  view.append(hero, card, tryCard);
  if (failed && failed.action === "finish_welcome") view.append(failureLine(failed));
  view.append(footer);
  return view;
}

async function drawWelcome() {
  const page = await invoke("welcome");
  return { view: "welcome", page };
}

function welcomeShown(page) {
  // The try-it box takes the focus only when no control of the view has it.
  const box = document.querySelector(".wenu-try-box");
  const focused = app().contains(document.activeElement);
  if (box && !focused && page.modelReady === true && state.tryText === "") box.focus();
  clearTimeout(state.recheck);
  state.recheck = null;
  if (page.modelReady !== true || page.shortcutReady !== true) {
    state.recheck = setTimeout(() => {
      if (state.view === "welcome") draw();
    }, RECHECK_MS);
  }
}

// Drawing

// The content of the "app" element for what is shown: the welcome view, or the tab
// bar over the body of a tabbed view (one body per view, so a switch starts afresh).
function screen(shown) {
  if (shown.view === "welcome") return [welcomeView(shown.page)];
  const body = keyed(el("div", "wenu-body"), `body:${shown.view}`);
  body.append(...(shown.view === "history" ? historyBody(shown) : settingsBody(shown)));
  return [tabBar(), body];
}

// Brings the "app" element up to date with what is shown, in place.
function render() {
  if (state.shown) updateChildren(app(), screen(state.shown));
}

// Draws the current view from fresh answers; a failed command leaves the previous
// content in place. Only the latest drawing started may land.
async function drawView() {
  const seq = ++state.drawing;
  const view = state.view;
  const drawers = { welcome: drawWelcome, history: drawHistory, settings: drawSettings };
  const shown = await drawers[view]();
  if (seq !== state.drawing) return;
  const fresh = screen(shown);
  state.shown = shown;
  updateChildren(app(), fresh);
  if (view === "welcome") welcomeShown(shown.page);
  if (view === "history") {
    const input = document.querySelector(".wenu-search");
    input.focus();
    input.setSelectionRange(input.value.length, input.value.length);
  }
}

function draw() {
  return drawView().catch(() => {});
}

// Lays the whole document out now (the body's own size can be answered without
// laying out what it holds).
function layOut() {
  void document.documentElement.getBoundingClientRect();
}

// Styles, layout and fonts are done while the window is still hidden, so that its
// first frame after showing only paints. Bounded: fonts that never settle wait
// FONTS_WAIT_MS at most.
function settle() {
  layOut();
  const fonts = document.fonts ? document.fonts.ready : Promise.resolve();
  const timer = new Promise((resolve) => setTimeout(resolve, FONTS_WAIT_MS));
  return Promise.race([fonts, timer]).then(layOut);
}

// Draws what the first frame left out: the rest of the history list.
function finishStart() {
  if (!state.starting) return;
  state.starting = false;
  refreshList();
}

// Animation frames run only once the window shows: the second one comes after the
// first frame. A hidden window runs none, hence the timer.
function afterFirstFrame() {
  requestAnimationFrame(() => requestAnimationFrame(finishStart));
  setTimeout(finishStart, START_WAIT_MS);
}

for (const type of ["click", "mousedown", "keydown", "focusin", "input"]) delegate(app(), type);
document.addEventListener("keydown", moveTab);

draw()
  .then(settle)
  .catch(() => {})
  .then(() => {
    afterFirstFrame();
    return invoke("ready").catch(() => {});
  });
