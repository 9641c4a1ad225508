#!/usr/bin/env bash
# Starts the window program on a virtual X server, finds its window by the caption, checks
# the caption it shows, where it is and how large its client area is, takes a screenshot and
# closes the window through File > Exit.
# Usage: xvfb_screenshot.sh LODRIN_EXE OUTPUT_DIR   (the screenshot: OUTPUT_DIR/lodrin_window.png)
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 LODRIN_EXE OUTPUT_DIR" >&2
  exit 2
fi
exe=$(realpath "$1")
out=$(realpath "$2")
for tool in xvfb-run xdotool xwininfo import; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 0; }
done

if [ "${LODRIN_IN_XVFB:-}" != 1 ]; then
  export LODRIN_IN_XVFB=1
  # -noreset: by default the server resets whenever its last client leaves, as each xdotool
  # poll below does, and drops a connection that arrives during the reset (the program's own).
  exec xvfb-run -a -s "-screen 0 640x480x24 -noreset" bash "$0" "$exe" "$out"
fi

# Inside the virtual server: a real X11 window, whatever the caller's environment said.
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export XDG_RUNTIME_DIR=$(mktemp -d)
# In a sanitizer build: libxkbcommon-x11 hands strndup() a buffer that is not zero-terminated,
# which is legal but trips ASan's strict string checks inside the X11 platform plugin.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0"
# The X11 plugin also talks to D-Bus, whose library keeps a buffer to the end: the caller's
# leak suppressions plus that one.
suppressions="$XDG_RUNTIME_DIR/lsan.supp"
given=$(sed -n 's/.*suppressions=\([^:]*\).*/\1/p' <<<"${LSAN_OPTIONS:-}")
{ [ -n "$given" ] && [ -f "$given" ] && cat "$given"; echo "leak:libdbus-1"; } >"$suppressions"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$suppressions"
work=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$work" "$XDG_RUNTIME_DIR"' EXIT
cd "$work"

"$exe" 2>"$work/stderr.txt" &
pid=$!

caption="Convert Shape file to Gcp file"
wid=
for _ in $(seq 1 100); do
  wid=$(xdotool search --onlyvisible --name "^${caption}\$" 2>/dev/null | head -n 1 || true)
  [ -n "$wid" ] && break
  sleep 0.1
done
if [ -z "$wid" ]; then
  echo "FAIL: no window captioned \"$caption\"" >&2
  cat "$work/stderr.txt" >&2
  exit 1
fi
sleep 0.5  # let the first paint finish before the screenshot

info=$(xwininfo -id "$wid")
x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
width=$(awk '/Width:/ {print $2}' <<<"$info")
height=$(awk '/Height:/ {print $2}' <<<"$info")
echo "window $wid at $x,$y size ${width}x${height}"

import -window root "$out/lodrin_window.png"
echo "screenshot: $out/lodrin_window.png"

status=0
# The caption as desktops show it (the EWMH name, which xdotool reads before the ICCCM one) is
# the window's own text alone: the toolkit appends nothing to it, such as a program name.
shown=$(xdotool getwindowname "$wid")
[ "$shown" = "$caption" ] || { echo "FAIL: caption shown \"$shown\", expected \"$caption\"" >&2; status=1; }
# Without a window manager there is no frame: the X window is the client area, menu bar
# included. The client area below the menu bar is 349 x 145.
[ "$width" -eq 349 ] || { echo "FAIL: width $width, expected 349" >&2; status=1; }
if [ "$height" -le 145 ] || [ "$height" -gt $((145 + 40)) ]; then
  echo "FAIL: height $height, expected 145 plus the menu bar" >&2
  status=1
fi
[ "$x" -eq 192 ] && [ "$y" -eq 107 ] || { echo "FAIL: position $x,$y, expected 192,107" >&2; status=1; }

# File > Exit with the mouse: the menu title sits at the left of the menu bar.
xdotool mousemove --window "$wid" 15 10 click 1
sleep 0.5
menu=$(xdotool search --onlyvisible --class lodrin 2>/dev/null | grep -v "^$wid\$" | head -n 1 || true)
if [ -n "$menu" ]; then
  # The last item of the File menu is Exit.
  menu_height=$(xwininfo -id "$menu" | awk '/Height:/ {print $2}')
  xdotool mousemove --window "$menu" 20 $((menu_height - 10)) click 1
fi
for _ in $(seq 1 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "FAIL: File > Exit did not end the program" >&2
  exit 1
fi
wait "$pid" && rc=0 || rc=$?
if [ "$rc" -ne 0 ]; then
  echo "FAIL: exit code $rc after File > Exit" >&2
  tail -n 40 "$work/stderr.txt" >&2
  status=1
fi
exit "$status"
