#!/bin/sh
# Makes the game's placeholder clips with sox into $1/Sounds/NonLanguage (48 kHz WAV), so that
# the shell and the first mini-game are heard before the recorded sounds arrive.
set -e
out="$1/Sounds/NonLanguage"
mkdir -p "$out"
s() { name="$1"; shift; sox -q -n -r 48000 -c 1 -b 16 "$out/$name.wav" "$@"; }
s "Button - Click" synth 0.06 sine 1200 fade 0 0.06 0.04 vol 0.6
s "Music_MainMenu" synth 0.4 pluck C4 pluck E4 pluck G4 pluck C5 pluck G4 pluck E4 pluck D4 pluck G4 \
    repeat 4 vol 0.8
s "Music_Hub" synth 0.3 pluck A3 pluck C4 pluck E4 pluck A4 pluck E4 pluck C4 repeat 5 vol 0.8
s "Lib_book_in" synth 0.15 brownnoise fade 0 0.15 0.1 vol 0.5
s "Lib_book_take" synth 0.12 pinknoise fade 0.02 0.12 0.08 vol 0.5
s "Lib_book_order" synth 0.25 sine 600-900 fade 0 0.25 0.1 vol 0.5
s "Lib_book_out" synth 0.2 brownnoise fade 0 0.2 0.15 vol 0.5
s "Footsteps" synth 0.08 brownnoise fade 0 0.08 0.05 pad 0 0.22 repeat 3 vol 0.6
s "Joy" synth 0.12 sine 660 sine 880 sine 1320 fade 0 0.12 0.05 vol 0.5
s "Mistake" synth 0.35 square 180-120 fade 0 0.35 0.1 vol 0.4
