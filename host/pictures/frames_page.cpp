/*
 * Builds one self-contained HTML page out of three pieces written in order: kHead, a JavaScript
 * array named frames, and kScript. kHead stops inside an open script element, the array is
 * generated there from the entries, and kScript reads it and closes the page. The text of each
 * entry passes through js_string(), so that file names, script lines and call words stay plain
 * data within the script.
 */
#include "host/pictures/frames_page.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace host {

namespace {

// Text inside a JavaScript string in a <script> element: no quote, backslash,
// line end or "</" can close either.
std::string js_string(const std::string& s) {
  std::string out = "\"";
  // unsigned char matters for the test against 0x20: a byte of UTF-8 text above 0x7F would be
  // negative as a signed char and be escaped as a control character. Here such bytes pass through
  // unchanged.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '<') {
      // Writing the character as an escape keeps an end tag from being seen by the HTML parser,
      // which looks for one even inside a JavaScript string.
      out += "\\u003c";
    } else if (c < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      out += b;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The slider's range of 1 to 1 holds only until kScript sets its maximum from the number of
// frames.
constexpr const char* kHead = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>vgw1024 frames</title>
<style>
  body { font-family: sans-serif; margin: 12px; background: #eee; }
  #bar { display: flex; gap: 10px; align-items: center; margin-bottom: 8px; }
  #slider { flex: 1; }
  #where { font-family: monospace; color: #444; }
  #call { font-family: monospace; font-weight: bold; }
  #picture { image-rendering: pixelated; border: 1px solid #888; max-width: 100%; }
  .hint { color: #666; font-size: 90%; }
</style>
</head>
<body>
<div id="bar">
  <button id="back" title="previous frame (left arrow)">&#9664;</button>
  <button id="play" title="play or pause (space)">play</button>
  <button id="forward" title="next frame (right arrow)">&#9654;</button>
  <input id="slider" type="range" min="1" max="1" value="1">
  <span id="counter"></span>
</div>
<div><span id="where"></span> &nbsp; <span id="call"></span></div>
<div class="hint">Left and right arrows step, Home and End go to the ends, space plays; the address
ends in #frame=N for frame N.</div>
<img id="picture" alt="the screen after the call">
<script>
"use strict";
)html";

// Needs the array frames declared before it in the same script element. Frame numbers count from
// 1, and show() clamps them: with 5 frames, a step right from the last asks for 6 and shows 5
// again. Stepping and the slider first call pause(), so the 250 ms timer does not move the picture
// on. play() also serves as the pause switch, and starts again from frame 1 when the last one is
// showing.
constexpr const char* kScript = R"html(
const picture = document.getElementById("picture");
const slider = document.getElementById("slider");
const playButton = document.getElementById("play");
let shown = 0;
let timer = null;
slider.max = String(Math.max(frames.length, 1));

function show(n) {
  if (frames.length === 0) {
    document.getElementById("counter").textContent = "no frames";
    return;
  }
  shown = Math.min(Math.max(n, 1), frames.length);
  const f = frames[shown - 1];
  picture.src = f[0];
  picture.dataset.frame = String(shown);
  slider.value = String(shown);
  document.getElementById("counter").textContent =
      "frame " + shown + " of " + frames.length + ": " + f[0];
  document.getElementById("where").textContent = f[1];
  document.getElementById("call").textContent = f[2];
  history.replaceState(null, "", "#frame=" + shown);
}

function pause() {
  if (timer !== null) clearInterval(timer);
  timer = null;
  playButton.textContent = "play";
}

function play() {
  if (timer !== null) return pause();
  if (shown >= frames.length) show(1);
  playButton.textContent = "pause";
  timer = setInterval(() => {
    if (shown >= frames.length) pause();
    else show(shown + 1);
  }, 250);
}

document.getElementById("back").onclick = () => { pause(); show(shown - 1); };
document.getElementById("forward").onclick = () => { pause(); show(shown + 1); };
playButton.onclick = play;
slider.oninput = () => { pause(); show(Number(slider.value)); };
document.addEventListener("keydown", (e) => {
  const steps = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -1, ArrowDown: 1, PageUp: -10, PageDown: 10 };
  if (e.key in steps) { pause(); show(shown + steps[e.key]); }
  else if (e.key === "Home") { pause(); show(1); }
  else if (e.key === "End") { pause(); show(frames.length); }
  else if (e.key === " ") play();
  else return;
  e.preventDefault();
});

// #frame=N starts at frame N. For checking the page in a headless browser,
// keys=K,K,... then presses those keys, slider=N moves the slider and play
// starts playing.
const query = new URLSearchParams(location.hash.slice(1));
show(Number(query.get("frame")) || 1);
for (const key of (query.get("keys") || "").split(",").filter((k) => k))
  document.dispatchEvent(new KeyboardEvent("keydown", { key: key }));
if (query.has("slider")) {
  slider.value = query.get("slider");
  slider.dispatchEvent(new Event("input"));
}
if (query.has("play")) playButton.click();
</script>
</body>
</html>
)html";

}  // namespace

void write_frames_page(const std::string& dir, const std::vector<FramePageEntry>& frames) {
  const std::string path = (std::filesystem::path(dir) / "index.html").string();
  std::ofstream out(path, std::ios::trunc);
  out << kHead << "const frames = [\n";
  for (const FramePageEntry& f : frames) {
    // The order file, where, call is what show() in kScript reads as f[0], f[1] and f[2].
    // JavaScript allows the comma after the last entry.
    out << "  [" << js_string(f.file) << ", " << js_string(f.where) << ", " << js_string(f.call)
        << "],\n";
  }
  out << "];\n" << kScript;
  // Closing flushes the buffer, so a write that fails only at that point still shows in the
  // stream's state below.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace host
