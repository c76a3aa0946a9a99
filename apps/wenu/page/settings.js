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

const params = new URLSearchParams(window.location.search);
const requested = params.get("view");

const state = {
  view: requested === "welcome" || requested === "history" ? requested : "settings",
  search: "",
  copiedId: null,
  tryText: "",
  recheck: null,
  drawing: 0, // count of drawings started; only the latest one may land
  list: null, // the history list on screen: { el, items }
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
  if (!enabled) node.setAttribute("aria-disabled", "true");
  node.addEventListener("click", (event) => {
    if (options.keepOpen) event.stopPropagation();
    if (enabled) onClick();
  });
  return node;
}

function menu(lines) {
  const node = el("div", "brinn-menu");
  node.setAttribute("role", "menu");
  for (const line of lines) {
    if (line.kind === "separator") {
      const sep = el("div", "brinn-separator");
      sep.setAttribute("role", "separator");
      node.append(sep);
    } else if (line.kind === "row") {
      node.append(menuRow(line, () => runAction(line.action)));
    }
  }
  return node;
}

function runAction(action) {
  if (typeof action !== "string") return;
  invoke("act", { action })
    .catch(() => {})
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
  for (const [view, label] of tabs) {
    const tab = el("button", "wenu-tab", label);
    tab.type = "button";
    tab.setAttribute("role", "tab");
    tab.setAttribute("aria-selected", view === state.view ? "true" : "false");
    tab.addEventListener("click", () => {
      if (state.view === view) return;
      state.view = view;
      draw();
    });
    nav.append(tab);
  }
  return nav;
}

async function drawSettings(body) {
  const page = await invoke("settings");
  takeLabels(page);
  body.append(menu(page.lines));
}

function entryCard(item) {
  const card = el("button", "wenu-entry");
  card.type = "button";
  card.append(el("div", "wenu-entry-text", item.text));
  const meta = el("div", "wenu-entry-meta");
  const copied = item.id === state.copiedId;
  meta.append(el("span", "", copied ? state.labels.copied : item.app ?? ""));
  meta.append(el("span", "", item.when));
  card.append(meta);
  card.addEventListener("click", () => copyEntry(item.id));
  return card;
}

function fillList(list, items) {
  if (!Array.isArray(items)) throw new TypeError("history: not a list");
  list.el.replaceChildren();
  list.items = items;
  if (items.length === 0) {
    list.el.append(el("div", "wenu-empty", state.labels.emptyHistory));
    return;
  }
  for (const item of items) list.el.append(entryCard(item));
}

// Redraws the list on screen, if any, from the answer it shows.
function refreshList() {
  const list = state.list;
  if (list && list.el.isConnected) fillList(list, list.items);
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
  const input = el("input", "wenu-search");
  input.type = "search";
  input.value = state.search;
  input.placeholder = state.labels.searchPlaceholder;
  wrap.append(input);
  const list = { el: el("div", "wenu-history"), items: [] };
  fillList(list, items);
  input.addEventListener("input", () => {
    state.search = input.value;
    invoke("history", { query: input.value })
      .then((answer) => fillList(list, answer))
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
    const button = el("button", active ? "wenu-preset active" : "wenu-preset", choice.label);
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
  const box = el("textarea", "wenu-try-box");
  box.id = "wenu-try";
  label.htmlFor = box.id;
  box.rows = 3;
  box.value = state.tryText;
  box.placeholder = page.tryPlaceholder;
  tryCard.append(label, box);

  const footer = el("div", "wenu-welcome-footer");
  const later = el("button", "wenu-secondary", page.skipLabel);
  const done = el("button", "wenu-primary", page.doneLabel);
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
  const old = document.querySelector(".wenu-try-box");
  const hadFocus = old !== null && document.activeElement === old;
  app().replaceChildren(view);
  if (hadFocus) {
    box.focus();
    box.setSelectionRange(old.selectionStart, old.selectionEnd, old.selectionDirection);
  } else if (page.modelReady === true && state.tryText === "") {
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
  const body = el("div", "wenu-body");
  const after = state.view === "history" ? await drawHistory(body) : await drawSettings(body);
  if (seq !== state.drawing) return;
  app().replaceChildren(tabBar(), body);
  state.list = null;
  if (after) after();
}

// Draws the current view; a failed command leaves the previous content in place.
function draw() {
  const drawing = state.view === "welcome" ? drawWelcome() : drawTabbed();
  return drawing.catch(() => {});
}

draw().then(() => invoke("ready").catch(() => {}));
