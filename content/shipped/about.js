// Tells the app, when it listens, that the about page is showing.
(function () {
  "use strict";
  var version = document.getElementById("version");
  var text = "acerca:" + (version ? version.textContent : "");
  if (window.entrenaBridge && window.entrenaBridge.postMessage) {
    window.entrenaBridge.postMessage(text);
  }
})();
