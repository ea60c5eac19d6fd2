// 星辰试炼, the demo game: walk the hero over the board, collect stars, keep away from embers.
// Arrow keys step, a mouse click sends the hero towards a cell, Enter starts, Escape pauses,
// PageUp goes on to the next level. Each new level is announced in a notification, once the
// player's first click has asked for the permission.
//
// Every key that reaches the page is noted in window.korvalinKeys (the key names, oldest first,
// the last 100) and the last few are shown in #keys, separated by spaces; mouse presses are
// counted in window.korvalinMouse and shown in #mouse. They show what the game window lets through.
(function () {
  "use strict";

  var SERVERS = { 1: "一区 · 星陨之地", 2: "二区 · 烬火王庭", 3: "三区 · 苍穹之巅" };
  var KEY_HISTORY = 100;
  var KEYS_SHOWN = 8;
  var HERO_STEP_MS = 110;
  var START_LIVES = 3;
  var POINTS_PER_STAR = 10;
  var POINTS_PER_LEVEL = 100;
  var SHIELD_MS = 1500;

  var canvas = document.getElementById("board");
  var ctx = canvas.getContext("2d");
  var stage = document.getElementById("stage");
  var overlay = document.getElementById("overlay");
  var el = {
    score: document.getElementById("score"),
    lives: document.getElementById("lives"),
    level: document.getElementById("level"),
    keys: document.getElementById("keys"),
    mouse: document.getElementById("mouse"),
    title: document.getElementById("overlay-title"),
    text: document.getElementById("overlay-text"),
    prompt: document.getElementById("overlay-prompt")
  };

  // --- What reaches the page -------------------------------------------------------------

  window.korvalinKeys = [];
  window.korvalinMouse = { clicks: 0, x: -1, y: -1 };

  window.addEventListener("keydown", function (event) {
    var keys = window.korvalinKeys;
    keys.push(event.key);
    if (keys.length > KEY_HISTORY)
      keys.splice(0, keys.length - KEY_HISTORY);
    el.keys.textContent = keys.slice(-KEYS_SHOWN).join(" ");
  }, true);

  window.addEventListener("mousedown", function (event) {
    askForNotifications();
    var mouse = window.korvalinMouse;
    mouse.clicks += 1;
    mouse.x = event.clientX;
    mouse.y = event.clientY;
    el.mouse.textContent = mouse.clicks + " 次 (" + mouse.x + ", " + mouse.y + ")";
  }, true);

  (function showServer() {
    var fromQuery = new URLSearchParams(location.search).get("server");
    var fromPath = /playgame_(\d+)/.exec(location.pathname);
    var id = fromQuery || (fromPath && fromPath[1]) || "1";
    document.getElementById("server").textContent = SERVERS[id] || "第 " + id + " 区";
  })();

  // --- Notifications -----------------------------------------------------------------------

  // The game tells its server what became of its notifications (and of the permission), as a
  // game's statistics would; a browser without notifications simply sends nothing.
  function report(what, value, level) {
    var query = encodeURIComponent(what) + "=" + encodeURIComponent(value) +
                (level ? "&level=" + level : "");
    fetch("/game/report?" + query, { cache: "no-store" }).catch(function () {});
  }

  // Asked once, at the player's first click: a permission request wants the player's gesture.
  var permissionAsked = false;
  function askForNotifications() {
    if (permissionAsked || !("Notification" in window))
      return;
    permissionAsked = true;
    if (Notification.permission !== "default") {
      report("permission", Notification.permission);
      return;
    }
    Notification.requestPermission().then(function (answer) { report("permission", answer); });
  }

  function announceLevel(level) {
    if (!("Notification" in window) || Notification.permission !== "granted")
      return;
    var notice = new Notification("星辰试炼 · 第 " + level + " 层", {
      body: "<第 " + level + " 层> 星辰 & 烬火都更多了，继续前进！",
      tag: "info"
    });
    notice.onshow = function () { report("notification", "show", level); };
    notice.onclick = function () {
      window.focus();
      report("notification", "click", level);
    };
    notice.onclose = function () { report("notification", "close", level); };
  }

  // --- The board ---------------------------------------------------------------------------

  var grid = { cell: 40, cols: 1, rows: 1, x0: 0, y0: 0, width: 0, height: 0 };
  var game = {
    state: "title", // title, playing, paused, over
    hero: { c: 0, r: 0 },
    target: null,
    stars: [],
    embers: [],
    sparks: [],
    score: 0,
    lives: START_LIVES,
    level: 1,
    shieldUntil: 0,
    lastHeroStep: 0,
    lastEmberStep: 0
  };

  function layoutBoard() {
    var ratio = window.devicePixelRatio || 1;
    grid.width = stage.clientWidth;
    grid.height = stage.clientHeight;
    canvas.width = Math.max(1, Math.round(grid.width * ratio));
    canvas.height = Math.max(1, Math.round(grid.height * ratio));
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);

    // Square cells of about a twelfth of the height that fill the height exactly.
    var wanted = Math.max(24, Math.min(64, Math.min(grid.width / 18, grid.height / 11)));
    grid.rows = Math.max(3, Math.round(grid.height / wanted));
    grid.cell = Math.max(8, Math.floor(grid.height / grid.rows));
    grid.cols = Math.max(4, Math.floor(grid.width / grid.cell));
    grid.x0 = Math.floor((grid.width - grid.cols * grid.cell) / 2);
    grid.y0 = Math.floor((grid.height - grid.rows * grid.cell) / 2);

    drawSprites(ratio);

    game.hero.c = Math.min(game.hero.c, grid.cols - 1);
    game.hero.r = Math.min(game.hero.r, grid.rows - 1);
    game.stars = game.stars.filter(onBoard);
    game.embers = game.embers.filter(onBoard);
    if (game.target && !onBoard(game.target))
      game.target = null;
  }

  function onBoard(p) {
    return p.c >= 0 && p.r >= 0 && p.c < grid.cols && p.r < grid.rows;
  }

  function same(a, b) {
    return a.c === b.c && a.r === b.r;
  }

  function distance(a, b) {
    return Math.abs(a.c - b.c) + Math.abs(a.r - b.r);
  }

  function randomInt(n) {
    return Math.floor(Math.random() * n);
  }

  // A free cell at least minDistance steps from the hero, or null when the board has none.
  function freeCell(minDistance) {
    for (var attempt = 0; attempt < 200; attempt++) {
      var p = { c: randomInt(grid.cols), r: randomInt(grid.rows) };
      var taken = game.stars.concat(game.embers).some(function (q) { return same(p, q); });
      if (!taken && distance(p, game.hero) >= minDistance)
        return p;
    }
    return null;
  }

  function starsWanted() { return 3 + game.level; }
  function embersWanted() { return Math.min(1 + game.level, 12); }
  function emberStepMs() { return Math.max(170, 560 - game.level * 45); }

  function fillBoard() {
    while (game.stars.length < starsWanted()) {
      var star = freeCell(1);
      if (!star)
        break;
      star.phase = Math.random() * Math.PI * 2;
      game.stars.push(star);
    }
    while (game.embers.length < embersWanted()) {
      var ember = freeCell(4);
      if (!ember)
        break;
      game.embers.push(ember);
    }
  }

  // --- Rules -------------------------------------------------------------------------------

  function newGame(now) {
    game.hero = { c: Math.floor(grid.cols / 2), r: Math.floor(grid.rows / 2) };
    game.target = null;
    game.stars = [];
    game.embers = [];
    game.sparks = [];
    game.score = 0;
    game.lives = START_LIVES;
    game.level = 1;
    game.shieldUntil = now + SHIELD_MS;
    fillBoard();
    setState("playing");
    showStats();
  }

  function setState(state) {
    game.state = state;
    var texts = {
      title: ["星辰试炼", "收集坠落的星辰，躲开游荡的烬火。", "按 Enter 或点击开始试炼"],
      paused: ["已暂停", "得分 " + game.score + " · 第 " + game.level + " 层", "按 Esc 继续"],
      over: ["试炼结束", "最终得分 " + game.score + " · 到达第 " + game.level + " 层", "按 Enter 或点击再来一局"]
    }[state];
    overlay.hidden = !texts;
    if (texts) {
      el.title.textContent = texts[0];
      el.text.textContent = texts[1];
      el.prompt.textContent = texts[2];
    }
  }

  function showStats() {
    el.score.textContent = game.score;
    el.lives.textContent = game.lives;
    el.level.textContent = game.level;
  }

  function stepHero(dc, dr, now) {
    var next = { c: game.hero.c + dc, r: game.hero.r + dr };
    if (!onBoard(next))
      return;
    game.hero = next;
    collect(now);
    checkHit(now);
  }

  function collect(now) {
    var before = game.stars.length;
    game.stars = game.stars.filter(function (s) { return !same(s, game.hero); });
    if (game.stars.length === before)
      return;
    game.score += POINTS_PER_STAR;
    burst(game.hero, "#f7dc8a", now);
    var level = 1 + Math.floor(game.score / POINTS_PER_LEVEL);
    if (level > game.level)
      reachLevel(level);
    fillBoard();
    showStats();
  }

  function reachLevel(level) {
    game.level = level;
    announceLevel(level);
  }

  function checkHit(now) {
    if (now < game.shieldUntil || !game.embers.some(function (e) { return same(e, game.hero); }))
      return;
    game.lives -= 1;
    game.shieldUntil = now + SHIELD_MS;
    burst(game.hero, "#ff6a3a", now);
    showStats();
    if (game.lives <= 0)
      setState("over");
  }

  function moveEmbers(now) {
    game.embers.forEach(function (ember) {
      var dc = Math.sign(game.hero.c - ember.c);
      var dr = Math.sign(game.hero.r - ember.r);
      var chase = Math.random() < 0.55;
      var step;
      if (chase && (dc || dr))
        step = dc && (!dr || Math.random() < 0.5) ? { c: dc, r: 0 } : { c: 0, r: dr };
      else
        step = [{ c: 1, r: 0 }, { c: -1, r: 0 }, { c: 0, r: 1 }, { c: 0, r: -1 }][randomInt(4)];
      var next = { c: ember.c + step.c, r: ember.r + step.r };
      if (onBoard(next) && !game.embers.some(function (o) { return same(o, next); })) {
        ember.c = next.c;
        ember.r = next.r;
      }
    });
    checkHit(now);
  }

  // A click walks the hero there one cell at a time, across first, then up or down.
  function followTarget(now) {
    if (!game.target)
      return;
    if (same(game.target, game.hero)) {
      game.target = null;
      return;
    }
    var dc = Math.sign(game.target.c - game.hero.c);
    stepHero(dc, dc ? 0 : Math.sign(game.target.r - game.hero.r), now);
  }

  function burst(p, color, now) {
    for (var i = 0; i < 14; i++) {
      var angle = Math.random() * Math.PI * 2;
      var speed = 0.04 + Math.random() * 0.08;
      game.sparks.push({ c: p.c + 0.5, r: p.r + 0.5, vc: Math.cos(angle) * speed,
                         vr: Math.sin(angle) * speed, born: now, color: color });
    }
  }

  function tick(now) {
    if (game.state === "playing") {
      if (now - game.lastHeroStep >= HERO_STEP_MS) {
        game.lastHeroStep = now;
        followTarget(now);
      }
      if (now - game.lastEmberStep >= emberStepMs()) {
        game.lastEmberStep = now;
        moveEmbers(now);
      }
    }
    game.sparks = game.sparks.filter(function (s) { return now - s.born < 600; });
  }

  // --- Drawing -----------------------------------------------------------------------------

  function cellCentre(c, r) {
    return { x: grid.x0 + (c + 0.5) * grid.cell, y: grid.y0 + (r + 0.5) * grid.cell };
  }

  // What does not change from frame to frame is drawn once per layout, into canvases of its
  // own (the board with its gradient and lines, a star, an ember and the hero with their glows),
  // and each frame copies them: on a renderer without a graphics card a blur or a gradient
  // redrawn every frame costs far more than the copy.
  var sprites = { board: null, star: null, ember: null, hero: null };

  // A square canvas of size CSS pixels at the screen's ratio, drawn by draw with its centre at 0, 0.
  function sprite(size, ratio, draw) {
    var c = document.createElement("canvas");
    c.width = c.height = Math.max(1, Math.ceil(size * ratio));
    var g = c.getContext("2d");
    g.setTransform(ratio, 0, 0, ratio, size * ratio / 2, size * ratio / 2);
    draw(g);
    return c;
  }

  // A ball of radius r around 0, 0, lit from above (its light lift times r above the centre),
  // in the gradient's colour stops.
  function ball(g, r, lift, stops) {
    var light = g.createRadialGradient(0, -r * lift, r * 0.1, 0, 0, r);
    stops.forEach(function (stop) { light.addColorStop(stop[0], stop[1]); });
    g.fillStyle = light;
    g.beginPath();
    g.arc(0, 0, r, 0, Math.PI * 2);
    g.fill();
  }

  function drawSprites(ratio) {
    var board = document.createElement("canvas");
    board.width = canvas.width;
    board.height = canvas.height;
    var b = board.getContext("2d");
    b.setTransform(ratio, 0, 0, ratio, 0, 0);
    drawBoard(b);
    sprites.board = board;

    // Each sprite leaves room around the shape for its glow.
    var starOuter = grid.cell * 0.34;
    sprites.star = sprite(grid.cell * 1.6, ratio, function (g) {
      g.shadowColor = "#f7dc8a";
      g.shadowBlur = grid.cell * 0.4;
      g.fillStyle = "#f3d27a";
      g.beginPath();
      for (var i = 0; i < 10; i++) {
        var radius = i % 2 ? starOuter * 0.45 : starOuter;
        var angle = -Math.PI / 2 + i * Math.PI / 5;
        g.lineTo(Math.cos(angle) * radius, Math.sin(angle) * radius);
      }
      g.closePath();
      g.fill();
    });

    var emberRadius = grid.cell * 0.36;
    sprites.ember = sprite(emberRadius * 2, ratio, function (g) {
      var r = emberRadius;
      ball(g, r, 0.2, [[0, "#ffe08a"], [0.45, "#ff7a2e"], [1, "rgba(160, 30, 20, 0)"]]);
      g.fillStyle = "#2a0804";
      g.beginPath();
      g.arc(-r * 0.25, -r * 0.05, r * 0.1, 0, Math.PI * 2);
      g.arc(r * 0.25, -r * 0.05, r * 0.1, 0, Math.PI * 2);
      g.fill();
    });

    var heroRadius = grid.cell * 0.32;
    sprites.hero = sprite(grid.cell * 1.8, ratio, function (g) {
      g.shadowColor = "#bfe3ff";
      g.shadowBlur = grid.cell * 0.5;
      ball(g, heroRadius, 0.3, [[0, "#ffffff"], [0.5, "#cfe6ff"], [1, "#4d6fa8"]]);
    });
  }

  // A sprite centred on x, y at scale times its size, turned by angle.
  function drawSprite(image, x, y, scale, angle) {
    var size = image.width / (window.devicePixelRatio || 1) * scale;
    ctx.save();
    ctx.translate(x, y);
    if (angle)
      ctx.rotate(angle);
    ctx.drawImage(image, -size / 2, -size / 2, size, size);
    ctx.restore();
  }

  function drawBoard(g) {
    var glow = g.createRadialGradient(grid.width / 2, grid.height * 0.4, 10,
                                      grid.width / 2, grid.height * 0.4, Math.max(grid.width, grid.height) * 0.75);
    glow.addColorStop(0, "#3a1414");
    glow.addColorStop(0.6, "#1c0b09");
    glow.addColorStop(1, "#0c0504");
    g.fillStyle = glow;
    g.fillRect(0, 0, grid.width, grid.height);

    g.strokeStyle = "rgba(217, 168, 69, 0.08)";
    g.lineWidth = 1;
    g.beginPath();
    for (var c = 0; c <= grid.cols; c++) {
      g.moveTo(grid.x0 + c * grid.cell + 0.5, grid.y0);
      g.lineTo(grid.x0 + c * grid.cell + 0.5, grid.y0 + grid.rows * grid.cell);
    }
    for (var r = 0; r <= grid.rows; r++) {
      g.moveTo(grid.x0, grid.y0 + r * grid.cell + 0.5);
      g.lineTo(grid.x0 + grid.cols * grid.cell, grid.y0 + r * grid.cell + 0.5);
    }
    g.stroke();
    g.strokeStyle = "rgba(217, 168, 69, 0.35)";
    g.strokeRect(grid.x0 + 0.5, grid.y0 + 0.5, grid.cols * grid.cell, grid.rows * grid.cell);
  }

  function drawBackground() {
    ctx.drawImage(sprites.board, 0, 0, grid.width, grid.height);
  }

  function drawStar(star, now) {
    var p = cellCentre(star.c, star.r);
    var twinkle = 0.8 + 0.2 * Math.sin(now / 300 + star.phase);
    drawSprite(sprites.star, p.x, p.y, twinkle, now / 2000 + star.phase);
  }

  function drawEmber(ember, now) {
    var p = cellCentre(ember.c, ember.r);
    var flicker = 0.85 + 0.15 * Math.sin(now / 90 + ember.c * 7 + ember.r * 3);
    drawSprite(sprites.ember, p.x, p.y, flicker, 0);
  }

  function drawHero(now) {
    var shielded = now < game.shieldUntil;
    if (shielded && Math.floor(now / 120) % 2 && game.state === "playing")
      return;
    var p = cellCentre(game.hero.c, game.hero.r);
    var radius = grid.cell * 0.32;
    drawSprite(sprites.hero, p.x, p.y, 1, 0);
    ctx.strokeStyle = "#f3d88e";
    ctx.lineWidth = Math.max(1.5, grid.cell * 0.05);
    ctx.beginPath();
    ctx.arc(p.x, p.y, radius * 1.25, now / 400, now / 400 + Math.PI * 1.4);
    ctx.stroke();
  }

  function drawTarget() {
    if (!game.target)
      return;
    var p = cellCentre(game.target.c, game.target.r);
    ctx.strokeStyle = "rgba(243, 216, 142, 0.6)";
    ctx.lineWidth = 1.5;
    ctx.setLineDash([4, 4]);
    ctx.strokeRect(p.x - grid.cell * 0.4, p.y - grid.cell * 0.4, grid.cell * 0.8, grid.cell * 0.8);
    ctx.setLineDash([]);
  }

  function drawSparks(now) {
    game.sparks.forEach(function (s) {
      var age = now - s.born;
      var p = cellCentre(s.c + s.vc * age / 16 - 0.5, s.r + s.vr * age / 16 - 0.5);
      ctx.globalAlpha = 1 - age / 600;
      ctx.fillStyle = s.color;
      ctx.fillRect(p.x - 2, p.y - 2, 4, 4);
    });
    ctx.globalAlpha = 1;
  }

  function frame(now) {
    tick(now);
    drawBackground();
    drawTarget();
    game.stars.forEach(function (s) { drawStar(s, now); });
    game.embers.forEach(function (e) { drawEmber(e, now); });
    drawHero(now);
    drawSparks(now);
    requestAnimationFrame(frame);
  }

  // --- Input -------------------------------------------------------------------------------

  var STEPS = {
    ArrowLeft: { c: -1, r: 0 }, ArrowRight: { c: 1, r: 0 },
    ArrowUp: { c: 0, r: -1 }, ArrowDown: { c: 0, r: 1 }
  };

  document.addEventListener("keydown", function (event) {
    var now = performance.now();
    var step = STEPS[event.key];
    if (step) {
      event.preventDefault();
      if (game.state === "playing") {
        game.target = null;
        stepHero(step.c, step.r, now);
      }
    } else if (event.key === "Enter") {
      if (game.state === "title" || game.state === "over")
        newGame(now);
    } else if (event.key === "PageUp") {
      // Practice: straight on to the next level.
      if (game.state === "playing") {
        reachLevel(game.level + 1);
        fillBoard();
        showStats();
      }
    } else if (event.key === "Escape") {
      if (game.state === "playing")
        setState("paused");
      else if (game.state === "paused")
        setState("playing");
    }
  });

  stage.addEventListener("mousedown", function (event) {
    var now = performance.now();
    if (event.button !== 0)
      return;
    if (game.state === "title" || game.state === "over") {
      newGame(now);
      return;
    }
    if (game.state === "paused") {
      setState("playing");
      return;
    }
    var rect = canvas.getBoundingClientRect();
    var cell = {
      c: Math.floor((event.clientX - rect.left - grid.x0) / grid.cell),
      r: Math.floor((event.clientY - rect.top - grid.y0) / grid.cell)
    };
    if (onBoard(cell))
      game.target = cell;
  });

  // The board follows the stage's size, which changes with the window and when the page's
  // border is taken away after loading.
  new ResizeObserver(layoutBoard).observe(stage);
  layoutBoard();
  game.hero = { c: Math.floor(grid.cols / 2), r: Math.floor(grid.rows / 2) };
  fillBoard();
  setState("title");
  requestAnimationFrame(frame);
})();
