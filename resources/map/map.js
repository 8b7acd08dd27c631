// The map panel's page. The program gives it the whole route of what it plays with
// setRoute(points) and calls animate(longitude, latitude) with each new position; the page draws
// the route coloured by speed with a legend, the current position, a coordinate grid and a scale.
// A click on the route asks the program (through its web channel, object "kov") to seek to the
// picture of the nearest point. Without a route it draws the positions so far.
// It needs no network: map tiles are shown only when a tile address template is given as the
// "tiles" query item (e.g. ?tiles=https://tile.example.org/{z}/{x}/{y}.png, or the program's own
// kovtiles:// address for an MBTiles file). When the map library is missing the page draws the
// same on a plain canvas.
(function () {
  'use strict';

  var params = new URLSearchParams(window.location.search);
  var tiles = params.get('tiles') || '';
  var attribution = params.get('attribution') || '';
  var tilesMinZoom = intParam('tilesMinZoom', 0);
  var tilesMaxZoom = intParam('tilesMaxZoom', 19);

  var BREAK_DEGREES = 0.5;  // a jump this far starts a new piece of route (another record)
  var FIRST_ZOOM = 16;
  var MAX_GRID_LINES = 60;
  var CLICK_PIXELS = 12;    // a click this close to the route seeks

  var segments = [];  // pieces of the positions so far, each a list of [lat, lon]
  var current = null;
  var follow = true;
  var pointCount = 0;

  // The whole route, when the program gave one: pieces of points {lat, lon, speed, picture}.
  var route = [];
  var routePoints = [];   // the same points in one list
  var legendMax = 0;
  var bridge = null;
  var seekCount = 0;

  var note = document.getElementById('note');
  var followButton = document.getElementById('follow');
  var legend = document.getElementById('legend');
  // The program's own texts (its language file); these until it sets them.
  var texts = { unit: 'km/h', follow: 'Follow the position' };
  window.setTexts = function (unit, followTip) {
    texts.unit = unit;
    texts.follow = followTip;
    followButton.setAttribute('data-tip', followTip);
    followButton.setAttribute('aria-label', followTip);
    if (routePoints.length) drawLegend();
  };

  function intParam(name, fallback) {
    var v = parseInt(params.get(name), 10);
    return isFinite(v) && v >= 0 && v <= 30 ? v : fallback;
  }

  function setNote(text) { note.textContent = text; }

  function escapeHtml(text) {
    return text.replace(/[&<>"']/g, function (c) {
      return { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }[c];
    });
  }

  function isPosition(lat, lon) {
    return typeof lat === 'number' && typeof lon === 'number' && isFinite(lat) && isFinite(lon) &&
           Math.abs(lat) <= 90 && Math.abs(lon) <= 180 && !(lat === -9 && lon === -9);
  }

  // Green when slow, through yellow, to red at the legend's top.
  function speedColour(speed) {
    var f = legendMax > 0 ? Math.max(0, Math.min(1, speed / legendMax)) : 0;
    return 'hsl(' + Math.round(120 * (1 - f)) + ', 90%, 50%)';
  }

  function drawLegend() {
    if (!routePoints.length) { legend.hidden = true; return; }
    var stops = [];
    for (var i = 0; i <= 4; ++i) stops.push(speedColour(legendMax * i / 4));
    legend.innerHTML = '';
    var bar = document.createElement('div');
    bar.className = 'bar';
    bar.style.background = 'linear-gradient(to right, ' + stops.join(', ') + ')';
    var labels = document.createElement('div');
    labels.className = 'labels';
    [0, legendMax / 2, legendMax].forEach(function (v) {
      var s = document.createElement('span');
      s.textContent = String(Math.round(v));
      labels.appendChild(s);
    });
    var unit = document.createElement('div');
    unit.className = 'unit';
    unit.textContent = texts.unit;
    legend.appendChild(unit);
    legend.appendChild(bar);
    legend.appendChild(labels);
    legend.hidden = false;
  }

  // Grid spacing in degrees for a view `span` degrees across: three or more lines.
  function gridStep(span) {
    var steps = [30, 10, 5, 2, 1, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001,
                 0.0005, 0.0002, 0.0001, 0.00005, 0.00002, 0.00001];
    for (var i = 0; i < steps.length; ++i) {
      if (span / steps[i] >= 3) return steps[i];
    }
    return steps[steps.length - 1];
  }

  function decimalsOf(step) {
    return Math.max(0, Math.ceil(-Math.log10(step) - 1e-9));
  }

  // The grid values of [low, high] for a step, as numbers of the step (no drift).
  function gridValues(low, high, step) {
    var values = [];
    var first = Math.ceil(low / step), last = Math.floor(high / step);
    for (var k = first; k <= last && values.length < MAX_GRID_LINES; ++k) values.push(k * step);
    return values;
  }

  function setFollow(on) {
    follow = on;
    followButton.className = on ? 'on' : '';
  }

  function addPosition(lon, lat) {
    var last = current;
    current = [lat, lon];
    if (route.length) return;  // the whole route is drawn already: only the marker moves
    if (!last || Math.abs(last[0] - lat) > BREAK_DEGREES || Math.abs(last[1] - lon) > BREAK_DEGREES)
      segments.push([]);
    segments[segments.length - 1].push(current);
    ++pointCount;
  }

  // The seekable route point nearest to a screen point; null when there is none.
  function nearestPoint(x, y, toScreen) {
    var best = null, bestDistance = Infinity;
    routePoints.forEach(function (p) {
      if (p.picture < 0) return;
      var s = toScreen(p.lat, p.lon);
      var d = (s.x - x) * (s.x - x) + (s.y - y) * (s.y - y);
      if (d < bestDistance) { bestDistance = d; best = p; }
    });
    return best;
  }

  // Pixels from a screen point to the drawn route (Infinity without one).
  function distanceToRoute(x, y, toScreen) {
    var best = Infinity;
    route.forEach(function (piece) {
      var prev = null;
      piece.forEach(function (p) {
        var s = toScreen(p.lat, p.lon);
        var d;
        if (!prev) {
          d = Math.hypot(s.x - x, s.y - y);
        } else {
          var dx = s.x - prev.x, dy = s.y - prev.y, len = dx * dx + dy * dy;
          var t = len > 0 ? Math.max(0, Math.min(1, ((x - prev.x) * dx + (y - prev.y) * dy) / len)) : 0;
          d = Math.hypot(prev.x + t * dx - x, prev.y + t * dy - y);
        }
        best = Math.min(best, d);
        prev = s;
      });
    });
    return best;
  }

  function askSeek(point) {
    if (!point) return;
    ++seekCount;
    if (bridge && typeof bridge.seek === 'function') bridge.seek(point.picture);
  }

  // ---- with the map library ----
  function leafletView() {
    var map = L.map('map', { minZoom: 1, maxZoom: 19, attributionControl: !!tiles,
                             worldCopyJump: false }).setView([20, 0], 1);
    if (tiles) {
      // Below the file's lowest zoom there are no tiles (the grid shows); above its highest
      // the highest are enlarged. (Shrinking the lowest would fetch them by the thousand.)
      L.tileLayer(tiles, { minZoom: tilesMinZoom, maxZoom: 19,
                           maxNativeZoom: Math.max(tilesMinZoom, tilesMaxZoom),
                           attribution: escapeHtml(attribution) }).addTo(map);
    }
    L.control.scale({ metric: true, imperial: true, maxWidth: 110 }).addTo(map);
    var grid = L.layerGroup().addTo(map);
    var trail = L.polyline([], { color: '#ff1b26', weight: 3, opacity: 0.9, interactive: false })
        .addTo(map);
    var routeLayer = L.layerGroup().addTo(map);
    var marker = null;
    // A right click asks the program for the place's menu ("recordings near here").
    map.on('contextmenu', function (e) {
      if (bridge && typeof bridge.placeMenu === 'function') bridge.placeMenu(e.latlng.lat, e.latlng.lng);
    });

    function label(lat, lon, text, anchor) {
      return L.marker([lat, lon], {
        interactive: false, keyboard: false,
        icon: L.divIcon({ className: 'grid-label', html: text, iconSize: null, iconAnchor: anchor })
      });
    }

    function drawGrid() {
      grid.clearLayers();
      var b = map.getBounds();
      var south = Math.max(b.getSouth(), -85), north = Math.min(b.getNorth(), 85);
      var west = Math.max(b.getWest(), -180), east = Math.min(b.getEast(), 180);
      var step = gridStep(Math.min(north - south, east - west));
      var d = decimalsOf(step);
      var style = { color: '#5a5a5a', weight: 1, opacity: tiles ? 0.35 : 0.8, interactive: false };
      gridValues(south, north, step).forEach(function (lat) {
        L.polyline([[lat, west], [lat, east]], style).addTo(grid);
        label(lat, west, lat.toFixed(d), [-2, 12]).addTo(grid);
      });
      gridValues(west, east, step).forEach(function (lon) {
        L.polyline([[south, lon], [north, lon]], style).addTo(grid);
        label(north, lon, lon.toFixed(d), [-2, -2]).addTo(grid);
      });
    }

    function toScreen(lat, lon) { return map.latLngToContainerPoint([lat, lon]); }

    function drawRoute() {
      routeLayer.clearLayers();
      route.forEach(function (piece) {
        var line = piece.map(function (p) { return [p.lat, p.lon]; });
        // A wide invisible line under the coloured one takes the clicks.
        L.polyline(line, { color: '#000', weight: 16, opacity: 0, interactive: true })
            .on('click', function (e) {
              askSeek(nearestPoint(e.containerPoint.x, e.containerPoint.y, toScreen));
            }).addTo(routeLayer);
        if (piece.length === 1) {
          L.circleMarker(line[0], { radius: 3, stroke: false, fillOpacity: 1, interactive: false,
                                    fillColor: speedColour(piece[0].speed) }).addTo(routeLayer);
        }
        for (var i = 1; i < piece.length; ++i) {
          L.polyline([line[i - 1], line[i]], {
            color: speedColour((piece[i - 1].speed + piece[i].speed) / 2), weight: 4,
            opacity: 0.95, lineCap: 'round', interactive: false
          }).addTo(routeLayer);
        }
      });
      if (marker) marker.bringToFront();
    }

    map.on('moveend zoomend resize', drawGrid);
    map.on('dragstart', function () { setFollow(false); });
    drawGrid();

    return {
      name: 'leaflet',
      update: function (first) {
        trail.setLatLngs(segments);
        if (!marker) {
          marker = L.circleMarker(current, { radius: 6, color: '#ffffff', weight: 2,
                                             fillColor: '#ff1b26', fillOpacity: 1,
                                             interactive: false }).addTo(map);
        } else {
          marker.setLatLng(current);
          marker.bringToFront();
        }
        if (first && !route.length) map.setView(current, FIRST_ZOOM, { animate: false });
        else if (follow) map.panTo(current, { animate: true, duration: 0.5 });
      },
      routeChanged: function () {
        drawRoute();
        if (routePoints.length) {
          var bounds = L.latLngBounds(routePoints.map(function (p) { return [p.lat, p.lon]; }));
          map.fitBounds(bounds, { padding: [24, 24], maxZoom: FIRST_ZOOM, animate: false });
        }
      },
      toScreen: toScreen,
      centre: function () { if (current) map.panTo(current); },
      view: function () { var c = map.getCenter(); return { lat: c.lat, lon: c.lng, zoom: map.getZoom() }; }
    };
  }

  // ---- without it: the same on a canvas (Web Mercator) ----
  function plainView() {
    document.getElementById('map').hidden = true;
    var canvas = document.getElementById('plain');
    canvas.hidden = false;
    var ctx = canvas.getContext('2d');
    var view = { lat: 20, lon: 0, zoom: 1 };
    var width = 0, height = 0;

    function clampLat(lat) { return Math.max(-85.05, Math.min(85.05, lat)); }
    function worldSize(z) { return 256 * Math.pow(2, z); }
    function project(lat, lon, z) {
      var s = worldSize(z), sin = Math.sin(clampLat(lat) * Math.PI / 180);
      return { x: (lon + 180) / 360 * s, y: (0.5 - Math.log((1 + sin) / (1 - sin)) / (4 * Math.PI)) * s };
    }
    function unproject(x, y, z) {
      var s = worldSize(z), n = Math.PI - 2 * Math.PI * y / s;
      return { lat: 180 / Math.PI * Math.atan(Math.sinh(n)), lon: x / s * 360 - 180 };
    }
    function toScreen(lat, lon) {
      var c = project(view.lat, view.lon, view.zoom), p = project(lat, lon, view.zoom);
      return { x: p.x - c.x + width / 2, y: p.y - c.y + height / 2 };
    }
    function fromScreen(x, y) {
      var c = project(view.lat, view.lon, view.zoom);
      return unproject(c.x + x - width / 2, c.y + y - height / 2, view.zoom);
    }

    function drawScale() {
      var metresPerPixel = 156543.03392 * Math.cos(view.lat * Math.PI / 180) / Math.pow(2, view.zoom);
      var target = metresPerPixel * 100;
      var p = Math.pow(10, Math.floor(Math.log10(target))), d = target / p;
      var metres = (d >= 5 ? 5 : d >= 2 ? 2 : 1) * p;
      var px = metres / metresPerPixel;
      var x = 8, y = height - 10;
      ctx.strokeStyle = '#dddddd';
      ctx.lineWidth = 2;
      ctx.beginPath();
      ctx.moveTo(x, y - 6); ctx.lineTo(x, y); ctx.lineTo(x + px, y); ctx.lineTo(x + px, y - 6);
      ctx.stroke();
      ctx.fillStyle = '#e1e1e1';
      ctx.font = '10px Arial, sans-serif';
      ctx.fillText(metres >= 1000 ? (metres / 1000) + ' km' : metres + ' m', x + 3, y - 4);
    }

    function draw() {
      var ratio = window.devicePixelRatio || 1;
      width = canvas.clientWidth; height = canvas.clientHeight;
      if (canvas.width !== Math.round(width * ratio) || canvas.height !== Math.round(height * ratio)) {
        canvas.width = Math.round(width * ratio); canvas.height = Math.round(height * ratio);
      }
      ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
      ctx.fillStyle = '#2b2b2b';
      ctx.fillRect(0, 0, width, height);

      var nw = fromScreen(0, 0), se = fromScreen(width, height);
      var south = Math.max(se.lat, -85), north = Math.min(nw.lat, 85);
      var west = Math.max(nw.lon, -180), east = Math.min(se.lon, 180);
      var step = gridStep(Math.min(north - south, east - west));
      var d = decimalsOf(step);
      ctx.strokeStyle = '#5a5a5a'; ctx.lineWidth = 1;
      ctx.fillStyle = '#9a9a9a'; ctx.font = '9px Arial, sans-serif';
      gridValues(south, north, step).forEach(function (lat) {
        var y = Math.round(toScreen(lat, 0).y) + 0.5;
        ctx.beginPath(); ctx.moveTo(0, y); ctx.lineTo(width, y); ctx.stroke();
        ctx.fillText(lat.toFixed(d), 2, y + 10);
      });
      gridValues(west, east, step).forEach(function (lon) {
        var x = Math.round(toScreen(0, lon).x) + 0.5;
        ctx.beginPath(); ctx.moveTo(x, 0); ctx.lineTo(x, height); ctx.stroke();
        ctx.fillText(lon.toFixed(d), x + 2, 10);
      });

      ctx.lineJoin = 'round'; ctx.lineCap = 'round';
      ctx.strokeStyle = '#ff1b26'; ctx.lineWidth = 3;
      segments.forEach(function (seg) {
        ctx.beginPath();
        seg.forEach(function (p, i) {
          var s = toScreen(p[0], p[1]);
          if (i === 0) ctx.moveTo(s.x, s.y); else ctx.lineTo(s.x, s.y);
        });
        ctx.stroke();
      });
      ctx.lineWidth = 4;
      route.forEach(function (piece) {
        for (var i = 1; i < piece.length; ++i) {
          var a = toScreen(piece[i - 1].lat, piece[i - 1].lon), b = toScreen(piece[i].lat, piece[i].lon);
          ctx.strokeStyle = speedColour((piece[i - 1].speed + piece[i].speed) / 2);
          ctx.beginPath(); ctx.moveTo(a.x, a.y); ctx.lineTo(b.x, b.y); ctx.stroke();
        }
      });
      if (current) {
        var s = toScreen(current[0], current[1]);
        ctx.beginPath(); ctx.arc(s.x, s.y, 6, 0, 2 * Math.PI);
        ctx.fillStyle = '#ff1b26'; ctx.fill();
        ctx.strokeStyle = '#ffffff'; ctx.lineWidth = 2; ctx.stroke();
      }
      drawScale();
    }

    function zoomAt(x, y, delta) {
      var z = Math.max(1, Math.min(19, view.zoom + delta));
      if (z === view.zoom) return;
      var before = fromScreen(x, y);
      view.zoom = z;
      // keep the point under the mouse where it was
      var after = toScreen(before.lat, before.lon);
      var c = fromScreen(width / 2 + after.x - x, height / 2 + after.y - y);
      view.lat = c.lat; view.lon = c.lon;
      draw();
    }

    // The zoom at which the route's bounds fill the canvas (with a margin).
    function fitRoute() {
      var south = 90, north = -90, west = 180, east = -180;
      routePoints.forEach(function (p) {
        south = Math.min(south, p.lat); north = Math.max(north, p.lat);
        west = Math.min(west, p.lon); east = Math.max(east, p.lon);
      });
      view.lat = (south + north) / 2; view.lon = (west + east) / 2;
      width = canvas.clientWidth || width; height = canvas.clientHeight || height;
      for (var z = FIRST_ZOOM; z > 1; --z) {
        var a = project(north, west, z), b = project(south, east, z);
        if (b.x - a.x <= width - 48 && b.y - a.y <= height - 48) break;
      }
      view.zoom = z;
    }

    var drag = null, moved = false;
    canvas.addEventListener('mousedown', function (e) {
      drag = { x: e.clientX, y: e.clientY }; moved = false;
    });
    window.addEventListener('mouseup', function (e) {
      if (drag && !moved) {
        var r = canvas.getBoundingClientRect(), x = e.clientX - r.left, y = e.clientY - r.top;
        if (distanceToRoute(x, y, toScreen) <= CLICK_PIXELS) askSeek(nearestPoint(x, y, toScreen));
      }
      drag = null;
    });
    window.addEventListener('mousemove', function (e) {
      if (!drag) return;
      if (Math.abs(e.clientX - drag.x) + Math.abs(e.clientY - drag.y) < 3 && !moved) return;
      moved = true;
      var c = fromScreen(width / 2 - (e.clientX - drag.x), height / 2 - (e.clientY - drag.y));
      view.lat = clampLat(c.lat); view.lon = c.lon;
      drag = { x: e.clientX, y: e.clientY };
      setFollow(false);
      draw();
    });
    canvas.addEventListener('wheel', function (e) {
      e.preventDefault();
      zoomAt(e.offsetX, e.offsetY, e.deltaY < 0 ? 1 : -1);
    }, { passive: false });
    canvas.addEventListener('dblclick', function (e) { zoomAt(e.offsetX, e.offsetY, 1); });
    window.addEventListener('keydown', function (e) {
      if (e.key === '+' || e.key === '=') zoomAt(width / 2, height / 2, 1);
      else if (e.key === '-') zoomAt(width / 2, height / 2, -1);
    });
    window.addEventListener('resize', draw);
    draw();

    return {
      name: 'plain',
      update: function (first) {
        if (first && !route.length) view.zoom = FIRST_ZOOM;
        if ((first && !route.length) || follow) { view.lat = current[0]; view.lon = current[1]; }
        draw();
      },
      routeChanged: function () {
        if (routePoints.length) fitRoute();
        draw();
      },
      toScreen: toScreen,
      centre: function () { if (current) { view.lat = current[0]; view.lon = current[1]; draw(); } },
      view: function () { return { lat: view.lat, lon: view.lon, zoom: view.zoom }; }
    };
  }

  var renderer;
  if (typeof L !== 'undefined' && L.map) {
    renderer = leafletView();
    setNote('Waiting for a position');
  } else {
    renderer = plainView();
    setNote('Map library not found: plain view');
  }
  setFollow(true);
  followButton.addEventListener('click', function () { setFollow(true); renderer.centre(); });

  // The program's side of the page, when it offers one.
  if (typeof QWebChannel === 'function' && window.qt && qt.webChannelTransport) {
    new QWebChannel(qt.webChannelTransport, function (channel) { bridge = channel.objects.kov || null; });
  }

  // Called by the program: longitude first, then latitude, in decimal degrees.
  window.animate = function (lon, lat) {
    lon = Number(lon); lat = Number(lat);
    if (!isPosition(lat, lon)) return;
    var first = current === null;
    addPosition(lon, lat);
    if (first && renderer.name === 'leaflet') setNote('');
    renderer.update(first);
  };

  // Called by the program with the whole route: a list of [latitude, longitude, km/h, picture]
  // (picture -1: not a place to seek to); null, or a point that is no position, breaks the line.
  window.setRoute = function (points) {
    route = [];
    routePoints = [];
    var piece = null, top = 0;
    (Array.isArray(points) ? points : []).forEach(function (p) {
      var ok = Array.isArray(p) && p.length >= 4 && isPosition(p[0], p[1]);
      if (!ok) { piece = null; return; }
      var speed = typeof p[2] === 'number' && isFinite(p[2]) && p[2] > 0 ? p[2] : 0;
      var picture = typeof p[3] === 'number' && isFinite(p[3]) ? p[3] : -1;
      var point = { lat: p[0], lon: p[1], speed: speed, picture: picture };
      var last = piece && piece[piece.length - 1];
      if (!last || Math.abs(last.lat - point.lat) > BREAK_DEGREES ||
          Math.abs(last.lon - point.lon) > BREAK_DEGREES) {
        piece = [];
        route.push(piece);
      }
      piece.push(point);
      routePoints.push(point);
      top = Math.max(top, speed);
    });
    legendMax = Math.max(20, Math.ceil(top / 20) * 20);
    segments = [];
    pointCount = 0;
    if (routePoints.length && renderer.name === 'leaflet') setNote('');
    drawLegend();
    renderer.routeChanged();
    return routePoints.length;
  };

  // For tests and diagnostics.
  window.kovMapState = function () {
    return { renderer: renderer.name, points: pointCount, segments: segments.length,
             current: current, view: renderer.view(), tiles: !!tiles,
             routePoints: routePoints.length, routePieces: route.length, legendMax: legendMax,
             bridge: !!bridge, seeks: seekCount };
  };
  // Hands a value to the program's seek as it stands (the program checks it).
  window.kovMapCallSeek = function (value) {
    if (!bridge) return false;
    bridge.seek(value);
    return true;
  };
  // Where route point i is drawn, in the page's pixels.
  window.kovMapRoutePixel = function (i) {
    var p = routePoints[i];
    if (!p) return null;
    var s = renderer.toScreen(p.lat, p.lon);
    return { x: s.x, y: s.y, picture: p.picture };
  };
})();
