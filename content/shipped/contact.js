// The contact form sends nothing: it thanks the user, points to the address and tells the
// app, when it listens, that the form was used (without the text the user typed). Its button
// does the work itself rather than submitting, so the form works in a frame that may run
// scripts but not submit forms; Enter in the name field does the same.
(function () {
  "use strict";
  var form = document.getElementById("formulario");
  var button = document.getElementById("preparar");
  var answer = document.getElementById("respuesta");
  if (!form || !button || !answer) return;
  function prepare() {
    var name = document.getElementById("nombre").value.trim();
    answer.textContent = (name ? "Gracias, " + name + ". " : "Gracias. ") +
        "Envía tu mensaje a contacto@entrena.example desde tu correo.";
    if (window.entrenaBridge && window.entrenaBridge.postMessage) {
      window.entrenaBridge.postMessage("Mensaje de contacto preparado.");
    }
  }
  button.addEventListener("click", prepare);
  form.addEventListener("submit", function (event) {
    event.preventDefault();
    prepare();
  });
  document.getElementById("nombre").addEventListener("keydown", function (event) {
    if (event.key === "Enter") {
      event.preventDefault();
      prepare();
    }
  });
})();
