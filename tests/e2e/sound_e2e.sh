#!/usr/bin/env bash
# Plays the real game with SDL's disk audio driver writing everything it plays to a file: in level 1, with
# a flask set down just ahead of a wounded player and the music off, walking forward takes the flask, and its
# sound must be in the capture, sample for sample as the archive holds it.
set -euo pipefail
in_x_server="$(dirname "$0")/in_x_server.sh"
game="$1"
chdata="$2"
find_sound="$3"
built_data="$4"
export ASAN_OPTIONS="detect_leaks=0"

work="$(mktemp -d)"
# A runtime folder of its own (private, as the login's is): the game runs once per user through a lock
# there, and a copy played meanwhile, or another test's, must not turn this run away.
XDG_RUNTIME_DIR="$(mktemp -d)"
chmod 700 "$XDG_RUNTIME_DIR"
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

folder="$work/play"
mkdir -p "$folder"
cp "$game" "$folder/Ch"
cp -r "$built_data" "$folder/data"
ini="$folder/data/ch.ini"
sed -i '/^VolumeMusic=/d' "$ini"
echo "VolumeMusic=0" >> "$ini"
for level in "$folder"/data/level1.lv "$folder"/data/level1-1.lv; do
  # The cell ahead of the player's start (it faces east) gains a flask.
  sed -i 's/^\(X*\.\)M\.j/\1MFj/' "$level"
  grep -q '^X*\.MFj' "$level" || { echo "no flask set down in $level" >&2; exit 1; }
  # The player starts with half its health, so that the flask is taken.
  sed -i 's/^\(M 1 [0-9]* [^ ]* 600 0 200 [0-9]* 10\) 100 /\1 50 /' "$level"
  grep -q '^M 1 [0-9]* [^ ]* 600 0 200 [0-9]* 10 50 ' "$level" || { echo "no wounded player in $level" >&2; exit 1; }
done
"$chdata" export "$folder/data/ch.dat" PICKUP_HEALTH "$work/flask.wav"

capture="$work/capture.raw"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$capture" "$in_x_server" bash -c '
  folder="$1"; capture="$2"
  "$folder/Ch" & pid=$!
  sleep 4
  xdotool key Return; sleep 1.5   # the title gives way to the menu
  xdotool key Return; sleep 2     # a new game: level 1
  # Forward until something has sounded (a slow start, as under the sanitizers, may miss the first walk;
  # the wall ahead stops the later ones).
  for attempt in 1 2 3 4; do
    xdotool keydown Up; sleep 2; xdotool keyup Up; sleep 1.5
    [ "$(tr -d "\000" < "$capture" | head -c 1 | wc -c)" -eq 0 ] || break
  done
  xdotool key F12
  for i in $(seq 1 20); do kill -0 $pid 2>/dev/null || break; sleep 0.5; done
  if kill -0 $pid 2>/dev/null; then kill -9 $pid; echo "the game did not end" >&2; exit 99; fi
  wait $pid
' run "$folder" "$capture"

[ ! -s "$folder/error/error.txt" ] || { echo "unexpected error log:" >&2; cat "$folder/error/error.txt" >&2; exit 1; }
[ -s "$capture" ] || { echo "nothing was played to $capture" >&2; exit 1; }
"$find_sound" "$capture" "$work/flask.wav"
echo "end-to-end sound run passed"
