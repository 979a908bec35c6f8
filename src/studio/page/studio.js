// quarn-studio's page (its first form: the folder's tapes listed).
"use strict";
fetch("/api/tapes").then((answer) => answer.json()).then((folder) => {
  const list = document.getElementById("tapes");
  for (const tape of folder.tapes) {
    const item = document.createElement("li");
    item.textContent = tape.name + " " + tape.title;
    list.appendChild(item);
  }
});
