#!/usr/bin/env bash
# Runs Setup in an X server without a screen: Enter writes the five keys, Esc leaves the file as it was,
# clicks and keys change the controls before Enter, and without a data folder an error box names the file
# while the dialog stays open.
set -euo pipefail
in_x_server="$(dirname "$0")/in_x_server.sh"
setup="$1"
export ASAN_OPTIONS="detect_leaks=0"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Starts Setup from folder, waits for its dialog, performs the actions and waits for the program to end.
# Actions: key:NAME presses a key in the dialog; click:X,Y clicks at a point of the dialog's client area;
# box:KEY waits for the error box "Ch Setup" and presses KEY in it. Exits with Setup's exit code.
run_in_x() {  # folder, actions...
  local folder="$1"; shift
  "$in_x_server" bash -c '
    set -u
    folder="$1"; shift
    find_window() {  # exact name
      local id=""
      for i in $(seq 1 60); do
        id=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1 || true)
        [ -n "$id" ] && break; sleep 0.25
      done
      echo "$id"
    }
    "$folder/Setup" 2>"$folder/stderr.txt" & pid=$!
    dialog=$(find_window "Cinderhold Setup")
    [ -n "$dialog" ] || { echo "no dialog appeared" >&2; kill -9 $pid; exit 98; }
    sleep 0.5
    for action in "$@"; do
      case "$action" in
        key:*) xdotool windowfocus --sync "$dialog"; sleep 0.2; xdotool key "${action#key:}" ;;
        click:*)
          point="${action#click:}"
          xdotool mousemove --window "$dialog" "${point%,*}" "${point#*,}" click 1 ;;
        box:*)
          box=$(find_window "Ch Setup")
          [ -n "$box" ] || { echo "no error box appeared" >&2; kill -9 $pid; exit 97; }
          sleep 0.5; xdotool windowfocus --sync "$box"; sleep 0.2; xdotool key "${action#box:}" ;;
      esac
      sleep 0.5
    done
    for i in $(seq 1 20); do kill -0 $pid 2>/dev/null || break; sleep 0.5; done
    if kill -0 $pid 2>/dev/null; then kill -9 $pid; echo "Setup did not end" >&2; exit 99; fi
    wait $pid
  ' run "$folder" "$@"
}

expect_exit_0() {  # what, folder, actions...
  local what="$1"; shift
  local code=0
  run_in_x "$@" || code=$?
  [ "$code" -eq 0 ] || { echo "$what: Setup ended with $code" >&2; cat "$1/stderr.txt" >&2 || true; exit 1; }
}

expect_file() {  # what, path, expected text
  [ "$(cat "$2"; echo x)" = "$3x" ] || {
    echo "$1: the settings file differs:" >&2; cat -A "$2" >&2; exit 1; }
}

new_folder() {
  mkdir -p "$work/$1"
  cp "$setup" "$work/$1/Setup"
  echo "$work/$1"
}

# 1. No settings file: Enter (the focus is on a video mode) writes the defaults in order.
folder=$(new_folder defaults); mkdir "$folder/data"
expect_exit_0 "Enter" "$folder" key:Return
expect_file "Enter" "$folder/data/ch.ini" $'[Ch]\nVideo=3\nQuality=0\nMute=0\nTypeMixing=16\nMouseSpeed=5\nWindowed=0\nPanelIcons=0\nHurtCue=0\nSmoothView=0\n'

# 2. Esc leaves a file byte for byte as it was, even one that Ok would rewrite.
folder=$(new_folder cancel); mkdir "$folder/data"
original=$'; mine\r\n[Ch]\r\nInstall=12\r\nVideo=9\r\nQuality=7\r\n'
printf '%s' "$original" > "$folder/data/ch.ini"
expect_exit_0 "Esc" "$folder" key:Escape
expect_file "Esc" "$folder/data/ch.ini" "$original"

# 3. "320x240 ", "Sound off", "Play in a window" and "Panel icons" of the extras, the left end of the track
#    bar and two steps right with the keyboard; Enter with the focus on the track bar still means Ok. The
#    clamped and held values go back as shown.
folder=$(new_folder change); mkdir "$folder/data"
printf '[Ch]\nInstall=12\nVideo=9\nQuality=7\nTypeMixing=8\nMouseSpeed=25\nWin=6\n[Other]\nMute=5\n' \
  > "$folder/data/ch.ini"
expect_exit_0 "changes" "$folder" click:40,58 click:250,180 click:25,224 click:233,224 click:67,122 key:Right key:Right key:Return
expect_file "changes" "$folder/data/ch.ini" \
  $'[Ch]\nInstall=12\nVideo=1\nQuality=1\nTypeMixing=8\nMouseSpeed=2\nWin=6\nMute=1\nWindowed=1\nPanelIcons=1\nHurtCue=0\nSmoothView=0\n[Other]\nMute=5\n'

# 4. No data folder: Ok shows "Unable to write to ..." and the dialog stays open until Esc.
folder=$(new_folder nofolder)
expect_exit_0 "no folder" "$folder" key:Return box:Return key:Escape
[ ! -e "$folder/data" ] || { echo "no folder: something was written" >&2; exit 1; }
grep -qxF "Unable to write to $folder/data/ch.ini" "$folder/stderr.txt" || {
  echo "no folder: the error was not reported:" >&2; cat "$folder/stderr.txt" >&2; exit 1; }

echo "Setup end-to-end run passed"
