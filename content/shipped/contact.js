// The contact form sends nothing: it thanks the user, points to the address and tells the
// app, when it listens, that the form was used (without the text the user typed).
(function () {
  "use strict";
  var form = document.getElementById("formulario");
  var answer = document.getElementById("respuesta");
  if (!form || !answer) return;
  form.addEventListener("submit", function (event) {
    event.preventDefault();
    var name = document.getElementById("nombre").value.trim();
    answer.textContent = (name ? "Gracias, " + name + ". " : "Gracias. ") +
        "Envía tu mensaje a contacto@entrena.example desde tu correo.";
    if (window.entrenaBridge && window.entrenaBridge.postMessage) {
      window.entrenaBridge.postMessage("contacto:formulario");
    }
  });
})();
