// Game start from the portal: every element with a data-game address (relative to this page)
// starts the game when clicked. The launcher around the portal starts the game as soon as this
// document arrives at the launch prefix followed by the absolute game address.
(function () {
  var LAUNCH_PREFIX = "client://loadgame|";

  function launchAddress(gamePath) {
    return LAUNCH_PREFIX + new URL(gamePath, location.href).href;
  }

  document.querySelectorAll("[data-game]").forEach(function (starter) {
    starter.addEventListener("click", function (event) {
      event.preventDefault();
      location.href = launchAddress(starter.getAttribute("data-game"));
    });
  });
})();
