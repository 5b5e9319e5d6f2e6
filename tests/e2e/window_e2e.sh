#!/usr/bin/env bash
# Runs the real game in an X server without a screen: the title appears, Print Screen writes a
# screenshot, F12 quits cleanly; on the built data the menu starts level 1 and the player walks in it;
# without an archive the error box names it and the log holds it twice.
set -euo pipefail
in_x_server="$(dirname "$0")/in_x_server.sh"
game="$1"
make_data="$2"
built_data="$3"
export ASAN_OPTIONS="detect_leaks=0"

work="$(mktemp -d)"
# A runtime folder of its own (private, as the login's is): the game runs once per user through a lock
# there, and a copy played meanwhile, or another test's, must not turn this run away.
XDG_RUNTIME_DIR="$(mktemp -d)"
chmod 700 "$XDG_RUNTIME_DIR"
export XDG_RUNTIME_DIR
trap 'rm -rf "$work" "$XDG_RUNTIME_DIR"' EXIT

run_in_x() {  # folder, keys after start...
  local folder="$1"; shift
  "$in_x_server" bash -c '
    folder="$1"; shift
    "$folder/Ch" & pid=$!
    sleep 3
    for key in "$@"; do
      case "$key" in
        box:*)  # give the keyboard to the box of that caption (no window manager does it here), press Enter
          caption="${key#box:}"; box=""
          for i in $(seq 1 40); do
            box=$(xwininfo -root -tree | awk -v c="\"$caption\"" "index(\$0, c) {print \$1; exit}")
            [ -n "$box" ] && break; sleep 0.5
          done
          sleep 1; xdotool windowfocus --sync "$box"
          sleep 0.3; xdotool key Return ;;
        hold:*)  # hold:<key>:<seconds>
          held="${key#hold:}"; name="${held%%:*}"
          xdotool keydown "$name"; sleep "${held#*:}"; xdotool keyup "$name" ;;
        *) xdotool key "$key" ;;
      esac
      sleep 1
    done
    for i in $(seq 1 20); do kill -0 $pid 2>/dev/null || break; sleep 0.5; done
    if kill -0 $pid 2>/dev/null; then kill -9 $pid; echo "the game did not end" >&2; exit 99; fi
    wait $pid
  ' run "$folder" "$@"
}

# A playable start: title, screenshot, quit.
mkdir -p "$work/ok"
cp "$game" "$work/ok/Ch"
"$make_data" "$work/ok"
run_in_x "$work/ok" Print F12
shot="$work/ok/bmp/ch-0.bmp"
[ -f "$shot" ] || { echo "no screenshot at $shot" >&2; exit 1; }
size=$(stat -c %s "$shot")
[ "$size" -eq $((320 * 240 * 3 + 1078)) ] || { echo "screenshot has $size bytes" >&2; exit 1; }
[ "$(head -c 2 "$shot")" = "BM" ] || { echo "screenshot is not a bitmap" >&2; exit 1; }
grep -q "^Win=6" "$work/ok/data/ch.ini" || { echo "view size not written back" >&2; exit 1; }
[ ! -s "$work/ok/error/error.txt" ] || { echo "unexpected error log:" >&2; cat "$work/ok/error/error.txt" >&2; exit 1; }

# The built data: the title, Enter opens the menu, Enter starts a new game and holding Up walks in level
# 1; the two screenshots differ.
mkdir -p "$work/play"
cp "$game" "$work/play/Ch"
cp -r "$built_data" "$work/play/data"
run_in_x "$work/play" Print Return Return hold:Up:1.5 Print F12
for n in 0 1; do
  [ -f "$work/play/bmp/ch-$n.bmp" ] || { echo "no screenshot ch-$n in the level run" >&2; exit 1; }
done
if cmp -s "$work/play/bmp/ch-0.bmp" "$work/play/bmp/ch-1.bmp"; then
  echo "the level looks like the title" >&2; exit 1
fi
[ ! -s "$work/play/error/error.txt" ] || { echo "unexpected error log:" >&2; cat "$work/play/error/error.txt" >&2; exit 1; }

# An error while a screen shows (the small test archive has no menu picture, so Enter at the title
# fails inside the title screen's step): the box, two log entries, and a clean exit with code 0.
mkdir -p "$work/menu"
cp "$game" "$work/menu/Ch"
"$make_data" "$work/menu"
run_in_x "$work/menu" Return "box:Exception !"
grep -q "MENU_SP" "$work/menu/error/error.txt" || { echo "no menu error logged" >&2; exit 1; }
[ "$(grep -c "MENU_SP" "$work/menu/error/error.txt")" -eq 2 ] || { echo "menu error not logged twice" >&2; exit 1; }

# No archive: the error box (closed with Enter) and two log entries.
mkdir -p "$work/bad"
cp "$game" "$work/bad/Ch"
"$make_data" "$work/bad" --no-archive
run_in_x "$work/bad" "box:Exception !"
expected=$(printf '\n\nFile open error %s\n\nFile open error %s' "$work/bad/data/ch-1.dat" "$work/bad/data/ch-1.dat")
[ "$(cat "$work/bad/error/error.txt"; echo x)" = "${expected}x" ] || {
  echo "error log differs:" >&2; cat -A "$work/bad/error/error.txt" >&2; exit 1; }
echo "end-to-end run passed"
