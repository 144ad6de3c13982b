// Small steps through the real window's page that several journeys take.

// Clicks the enabled button with the text `text` inside what `scope` selects;
// false when there is none yet (the welcome dialog may cover the page).
export function clickButton(session, scope, text) {
  return session.execute(
    `const button = [...document.querySelectorAll(arguments[0] + ' button')].find((b) => b.textContent.trim() === arguments[1]);
     if (!button || button.disabled) return false;
     button.click(); return true`,
    [scope, text]
  )
}

// From now on the page keeps every toast and notification it shows, in
// order, in window.__toldTexts.
export function recordToldTexts(session) {
  return session.execute(`window.__toldTexts = [];
    new MutationObserver((changes) => changes.forEach((c) => c.addedNodes.forEach((n) => {
      if (n.nodeType === 1 && n.matches('.el-message, .el-notification')) window.__toldTexts.push(n.textContent.trim())
    }))).observe(document.body, { childList: true, subtree: true })`)
}
