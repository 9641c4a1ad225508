#!/usr/bin/env bash
# The desktop entry as a file manager uses it: the entry and the file types are installed into
# a private XDG data folder, the entry's Exec line (with %f replaced by the file) runs on a
# .gcp file beside an existing set under a virtual X server, and the question it asks is
# answered with xdotool. The set stays byte for byte while the question is open and after No;
# Yes replaces it. With gio, the file types resolve as installed (Lodrin the default for .gcp,
# never for .shp) and `gio open` starts the same question.
# Usage: xvfb_desktop_ask.sh LODRIN_EXE SOURCE_DIR   (exit 77: a tool is missing)
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 LODRIN_EXE SOURCE_DIR" >&2
  exit 2
fi
exe=$(realpath "$1")
src=$(realpath "$2")
for tool in xvfb-run xdotool update-mime-database; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done
if [ "${LODRIN_IN_XVFB:-}" != 1 ]; then
  export LODRIN_IN_XVFB=1
  # -noreset: the server would reset whenever its last client leaves (each xdotool call).
  exec xvfb-run -a -s "-screen 0 640x480x24 -noreset" bash "$0" "$exe" "$src"
fi

unset QT_QPA_PLATFORM WAYLAND_DISPLAY
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
export XDG_DATA_HOME=$work/data XDG_DATA_DIRS=$work/system XDG_CONFIG_HOME=$work/config XDG_CONFIG_DIRS=$work/config
mkdir -p "$XDG_RUNTIME_DIR" "$HOME" "$XDG_DATA_DIRS" "$XDG_CONFIG_HOME" \
  "$XDG_DATA_HOME/applications" "$XDG_DATA_HOME/mime/packages" "$work/maps" "$work/orig"
chmod 700 "$XDG_RUNTIME_DIR"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0"
suppressions="$work/lsan.supp"
given=$(sed -n 's/.*suppressions=\([^:]*\).*/\1/p' <<<"${LSAN_OPTIONS:-}")
{ [ -n "$given" ] && [ -f "$given" ] && cat "$given"; echo "leak:libdbus-1"; } >"$suppressions"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$suppressions"

# The installation, as the package places the files.
cp "$src/app/qt/resources/lodrin.desktop" "$XDG_DATA_HOME/applications/"
cp "$src/app/qt/resources/lodrin-mime.xml" "$XDG_DATA_HOME/mime/packages/"
update-mime-database "$XDG_DATA_HOME/mime"
# The desktop's index of the types each entry opens (GLib reads this cache, not the entries):
# update-desktop-database writes it, or, where that tool is missing, the same lines from the
# entry's MimeType key.
if command -v update-desktop-database >/dev/null; then
  update-desktop-database "$XDG_DATA_HOME/applications"
else
  {
    echo "[MIME Cache]"
    sed -n 's/^MimeType=//p' "$XDG_DATA_HOME/applications/lodrin.desktop" | tr ';' '\n' |
      sed -n 's/^\(..*\)$/\1=lodrin.desktop;/p'
  } >"$XDG_DATA_HOME/applications/mimeinfo.cache"
fi
# The program the entry names is found in PATH, as an installed one would be.
export PATH="$(dirname "$exe"):$PATH"
[ "$(command -v lodrin)" = "$exe" ] || { echo "FAIL: lodrin in PATH is not $exe" >&2; exit 1; }

status=0
fail() { echo "FAIL: $*" >&2; status=1; }

# The existing set (three roads with names) and a GCP file of other points beside it.
cp "$src/examples/roads.shp" "$src/examples/roads.shx" "$src/examples/roads.dbf" "$work/maps/"
cp "$work/maps/"roads.* "$work/orig/"
printf 'P1\tYes\t0\t0\t512345.5\t6123456.25\t0\nP2\tYes\t0\t0\t512346.5\t6123457.25\t0\n' >"$work/maps/roads.gcp"
same_set() {
  for ext in shp shx dbf; do cmp -s "$work/orig/roads.$ext" "$work/maps/roads.$ext" || return 1; done
  [ "$(ls "$work/maps" | sort | tr '\n' ' ')" = "roads.dbf roads.gcp roads.shp roads.shx " ]
}

caption="Convert Shape file to Gcp file"
find_window() {  # NAME_REGEX -> window id, waiting up to 10 s
  local wid=
  for _ in $(seq 1 100); do
    wid=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ] && { echo "$wid"; return 0; }
    sleep 0.1
  done
  return 1
}
answer() {  # KEY: the question is open, the set untouched; the key answers it
  local box
  box=$(find_window '^Lodrin$') || { fail "no question box"; return 1; }
  sleep 0.3
  same_set || fail "the set changed while the question was open"
  xdotool windowfocus --sync "$box" key "$1"
  for _ in $(seq 1 50); do
    xdotool search --onlyvisible --name '^Lodrin$' >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "the question box did not close on '$1'"
}
close_main() {  # PID: the window stays open after the answer; File > Exit ends the program
  local wid menu menu_height
  wid=$(find_window "^${caption}\$") || { fail "no main window after the answer"; return; }
  kill -0 "$1" 2>/dev/null || fail "the program ended instead of showing what happened"
  xdotool mousemove --window "$wid" 15 10 click 1
  sleep 0.5
  menu=$(xdotool search --onlyvisible --class lodrin 2>/dev/null | grep -v "^$wid\$" | head -n 1 || true)
  if [ -n "$menu" ]; then
    menu_height=$(xwininfo -id "$menu" 2>/dev/null | awk '/Height:/ {print $2}' || echo 30)
    xdotool mousemove --window "$menu" 20 $((menu_height - 10)) click 1
  fi
  for _ in $(seq 1 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$1" 2>/dev/null && { fail "File > Exit did not end the program"; kill "$1"; }
  wait "$1" 2>/dev/null || true
}

# The entry's command line with %f replaced by the file, as a file manager runs it.
entry="$XDG_DATA_HOME/applications/lodrin.desktop"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
read -ra words <<<"$exec_line"
command=()
for word in "${words[@]}"; do
  [ "$word" = "%f" ] && command+=("$work/maps/roads.gcp") || command+=("$word")
done
[[ " ${words[*]} " == *" %f "* ]] || fail "Exec line without %f: $exec_line"
echo "desktop command: ${command[*]}"

# No: nothing converted.
(cd "$work/maps" && exec "${command[@]}") 2>"$work/stderr-no.txt" &
pid=$!
answer n
sleep 0.5
same_set || fail "No replaced the set"
close_main "$pid"
pid=

# Yes: the set is replaced by the two points of the GCP file.
(cd "$work/maps" && exec "${command[@]}") 2>"$work/stderr-yes.txt" &
pid=$!
answer y
for _ in $(seq 1 50); do cmp -s "$work/orig/roads.shp" "$work/maps/roads.shp" || break; sleep 0.1; done
cmp -s "$work/orig/roads.shp" "$work/maps/roads.shp" && fail "Yes did not replace roads.shp"
cmp -s "$work/orig/roads.shx" "$work/maps/roads.shx" && fail "Yes did not replace roads.shx"
# A point set of two records: 100 + 2 * 28 bytes.
[ "$(stat -c %s "$work/maps/roads.shp")" = 156 ] || fail "roads.shp is not the set of two points"
close_main "$pid"
pid=

# The file types as the desktop resolves them, and the file manager's own "open".
if command -v gio >/dev/null; then
  type=$(gio info -a standard::content-type "$work/maps/roads.gcp" | sed -n 's/.*standard::content-type: //p')
  [ "$type" = application/x-gcp ] || fail "roads.gcp is of type '$type'"
  type=$(gio info -a standard::content-type "$work/maps/roads.shp" | sed -n 's/.*standard::content-type: //p')
  [ "$type" = application/x-esri-shape ] || fail "roads.shp is of type '$type'"
  # Whole outputs first: grep -q ending a pipe early would fail it under pipefail.
  handlers=$(gio mime application/x-gcp 2>&1 || true)
  [[ "$handlers" == *"Default application"*"lodrin.desktop"* ]] ||
    fail "lodrin is not the default for GCP files: $handlers"
  handlers=$(gio mime application/x-esri-shape 2>&1 || true)
  [[ "$handlers" != *lodrin* ]] || fail "lodrin is offered as a handler of shape files: $handlers"
  cp "$work/maps/"roads.* "$work/orig/"
  gio open "$work/maps/roads.gcp"
  answer n
  sleep 0.5
  same_set || fail "No after gio open replaced the set"
  wid=$(find_window "^${caption}\$") || fail "no main window after gio open"
  opened=$(xdotool getwindowpid "${wid:-0}" 2>/dev/null || true)
  if [ -n "$opened" ]; then close_main "$opened"; else fail "the window has no process id"; fi
fi
for file in "$work"/stderr-*.txt; do
  [ -s "$file" ] && { echo "$(basename "$file"):"; cat "$file"; }
done
exit "$status"
