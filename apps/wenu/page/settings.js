// Placeholder page: draws a bare settings view and reports ready.
function invoke(command, args = {}) {
  return window.webkit.messageHandlers.wenu.postMessage({ command, args });
}

const app = document.getElementById("app");
const title = document.createElement("div");
title.textContent = "Settings";
app.replaceChildren(title);
invoke("ready").catch(() => {});
