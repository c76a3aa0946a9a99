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
  shown: null, // the tabbed view on screen, if any
  drawing: 0, // count of drawings started; only the latest one may land
  list: null, // the history list on screen: { el, items, query, rest }
  starting: true, // until the first frame after the window shows
  lastAct: null, // the latest settings action: { action, text }, text set when it failed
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

// Focus keys: a redraw gives the focus back to the new control with the same key
// (a row by its action, an entry by its id), so the user keeps their place.
const focusKeys = new WeakMap();

function keyed(node, key) {
  focusKeys.set(node, key);
  return node;
}

function focusedPlace() {
  const active = document.activeElement;
  if (!active || !app().contains(active) || !focusKeys.has(active)) return null;
  return { key: focusKeys.get(active), visible: active.matches(":focus-visible"), node: active };
}

// Focuses the control under `root` that has the place's key; false when none has.
function restoreFocus(place, root) {
  if (!place) return false;
  for (const node of root.querySelectorAll("[tabindex], button, input, textarea")) {
    if (focusKeys.get(node) !== place.key) continue;
    node.focus({ preventScroll: true, focusVisible: place.visible });
    return document.activeElement === node;
  }
  return false;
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
  node.addEventListener("click", (event) => {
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
  const failed = state.lastAct && hasText(state.lastAct.text) ? state.lastAct : null;
  for (const line of lines) {
    if (line.kind === "separator") {
      const sep = el("div", "brinn-separator");
      sep.setAttribute("role", "separator");
      node.append(sep);
    } else if (line.kind === "row") {
      const row = menuRow(line, () => runAction(line.action));
      if (line.enabled === true) rows.push(keyed(row, `row:${line.action}`));
      node.append(row);
      // Why the latest action failed, under its row, and read out when it appears.
      if (failed && line.action === failed.action) {
        const why = el("div", "brinn-row-error", failed.text);
        why.setAttribute("role", "alert");
        node.append(why);
      }
    }
  }
  const stop = (row) => {
    for (const other of rows) other.tabIndex = other === row ? 0 : -1;
  };
  if (rows.length > 0) stop(rows[0]);
  node.addEventListener("focusin", (event) => {
    if (rows.includes(event.target)) stop(event.target);
  });
  node.addEventListener("keydown", (event) => {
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
      rows[moves[event.key]].focus();
    } else if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      if (!event.repeat) event.target.click();
    }
  });
  return node;
}

// A failure stays on screen until the next action: only the latest one is kept.
function runAction(action) {
  if (typeof action !== "string") return;
  const attempt = { action, text: null };
  state.lastAct = attempt;
  invoke("act", { action })
    .catch((error) => {
      attempt.text = error instanceof Error ? error.message : String(error);
    })
    .then(() => draw());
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
    tab.addEventListener("click", () => {
      if (state.view === view) return;
      state.view = view;
      draw();
    });
    nav.append(tab);
  }
  nav.addEventListener("keydown", (event) => {
    if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
    const all = [...nav.children];
    const at = all.indexOf(event.target);
    if (at < 0) return;
    event.preventDefault();
    const step = event.key === "ArrowRight" ? 1 : all.length - 1;
    all[(at + step) % all.length].focus();
  });
  return nav;
}

async function drawSettings(body) {
  const page = await invoke("settings");
  takeLabels(page);
  body.append(menu(page.lines));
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
  card.addEventListener("click", () => copyEntry(item.id));
  return card;
}

function appendCards(list, items) {
  for (const item of items) list.el.append(entryCard(item));
}

// Until the first frame, only the entries that can fit in the window are drawn; the
// rest follow right after it (finishStart), so the first frame paints a screenful.
function firstCards(items) {
  if (!state.starting) return items.length;
  return Math.min(items.length, Math.ceil(window.innerHeight / CARD_MIN_HEIGHT));
}

// Draws the answer for `query` into the list. A focused entry keeps the focus; the
// scroll position stays unless the query changed.
function fillList(list, items, query) {
  if (!Array.isArray(items)) throw new TypeError("history: not a list");
  const place = focusedPlace();
  const inList = place !== null && list.el.contains(place.node);
  list.el.replaceChildren();
  list.items = items;
  list.rest = [];
  if (query !== list.query) {
    list.query = query;
    const body = list.el.closest(".wenu-body");
    if (body) body.scrollTop = 0;
  }
  if (items.length === 0) {
    list.el.append(el("div", "wenu-empty", state.labels.emptyHistory));
    return;
  }
  const shown = firstCards(items);
  appendCards(list, items.slice(0, shown));
  list.rest = items.slice(shown);
  if (inList) restoreFocus(place, list.el);
}

// Redraws the list on screen, if any, from the answer it shows.
function refreshList() {
  const list = state.list;
  if (list && list.el.isConnected) fillList(list, list.items, list.query);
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

async function drawHistory(body) {
  takeLabels(await invoke("settings"));
  const items = await invoke("history", { query: state.search });
  const wrap = el("div", "wenu-search-wrap");
  const input = keyed(el("input", "wenu-search"), "search");
  input.type = "search";
  input.value = state.search;
  input.placeholder = state.labels.searchPlaceholder;
  wrap.append(input);
  const query = state.search;
  const list = { el: el("div", "wenu-history"), items: [], query, rest: [] };
  fillList(list, items, query);
  input.addEventListener("input", () => {
    const query = input.value;
    state.search = query;
    invoke("history", { query })
      .then((answer) => fillList(list, answer, query))
      .catch(() => {});
  });
  body.append(wrap, list.el);
  return () => {
    state.list = list;
    input.focus();
    input.setSelectionRange(input.value.length, input.value.length);
  };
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
    button.addEventListener("click", () => {
      invoke("act", { action: `shortcut:${choice.id}` })
        .catch(() => {})
        .then(() => draw());
    });
    presets.append(button);
  }
  return presets;
}

function finishWelcome() {
  invoke("finish_welcome").catch(() => {});
}

function welcomeView(page) {
  const view = el("div", "wenu-welcome");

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

  const tryCard = el("div", "wenu-try-card");
  const label = el("label", "wenu-try-label");
  const box = keyed(el("textarea", "wenu-try-box"), "try");
  box.id = "wenu-try";
  box.dir = "auto";
  label.htmlFor = box.id;
  box.rows = 3;
  box.value = state.tryText;
  box.placeholder = page.tryPlaceholder;
  tryCard.append(label, box);

  const footer = el("div", "wenu-welcome-footer");
  const later = keyed(el("button", "wenu-secondary", page.skipLabel), "later");
  const done = keyed(el("button", "wenu-primary", page.doneLabel), "done");
  for (const button of [later, done]) {
    button.type = "button";
    button.addEventListener("click", finishWelcome);
    footer.append(button);
  }

  const cheer = () => {
    const set = hasText(state.tryText);
    label.textContent = set ? `✓ ${page.allSet}` : String(page.tryTitle ?? "");
    done.classList.toggle("cheered", set);
  };
  cheer();
  box.addEventListener("input", () => {
    state.tryText = box.value;
    cheer();
  });

  view.append(hero, card, tryCard, footer);
  return { view, box };
}

async function drawWelcome() {
  const seq = ++state.drawing;
  const page = await invoke("welcome");
  if (seq !== state.drawing) return;
  const { view, box } = welcomeView(page);
  const oldView = document.querySelector(".wenu-welcome");
  const scroll = oldView ? oldView.scrollTop : 0;
  const place = focusedPlace();
  app().replaceChildren(view);
  if (scroll) view.scrollTop = scroll;
  // The try-it box takes the focus only when no other control of the view had it.
  if (place && place.key === "try") {
    const old = place.node;
    box.focus({ preventScroll: true });
    box.setSelectionRange(old.selectionStart, old.selectionEnd, old.selectionDirection);
  } else if (!restoreFocus(place, view) && page.modelReady === true && state.tryText === "") {
    box.focus();
  }
  clearTimeout(state.recheck);
  state.recheck = null;
  if (page.modelReady !== true || page.shortcutReady !== true) {
    state.recheck = setTimeout(() => {
      if (state.view === "welcome") draw();
    }, RECHECK_MS);
  }
}

// Drawing

async function drawTabbed() {
  const seq = ++state.drawing;
  const view = state.view;
  const body = el("div", "wenu-body");
  const after = view === "history" ? await drawHistory(body) : await drawSettings(body);
  if (seq !== state.drawing) return;
  // A redraw of the same view keeps the scroll position and the focused control.
  const old = state.shown === view ? document.querySelector(".wenu-body") : null;
  const scroll = old ? old.scrollTop : 0;
  const place = focusedPlace();
  app().replaceChildren(tabBar(), body);
  state.shown = view;
  state.list = null;
  if (scroll) body.scrollTop = scroll;
  if (after) after();
  else restoreFocus(place, app());
}

// Draws the current view; a failed command leaves the previous content in place.
function draw() {
  const drawing = state.view === "welcome" ? drawWelcome() : drawTabbed();
  return drawing.catch(() => {});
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
  const list = state.list;
  if (!list || !list.el.isConnected) return;
  appendCards(list, list.rest);
  list.rest = [];
}

// Animation frames run only once the window shows: the second one comes after the
// first frame. A hidden window runs none, hence the timer.
function afterFirstFrame() {
  requestAnimationFrame(() => requestAnimationFrame(finishStart));
  setTimeout(finishStart, START_WAIT_MS);
}

draw()
  .then(settle)
  .catch(() => {})
  .then(() => {
    afterFirstFrame();
    return invoke("ready").catch(() => {});
  });
