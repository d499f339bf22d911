#!/bin/sh
# Makes the game's sound effects and music with sox into $1/Sounds/NonLanguage (48 kHz mono
# 16-bit WAV). Soft timbres for small ears: sines, plucked strings and filtered noise with
# smooth fades, peaks kept well under full scale; no square waves. The two tunes loop
# seamlessly (every note ends faded out, each tune lasts a whole number of bars).
set -e
out="$1/Sounds/NonLanguage"
tmp="$1/.sounds_tmp"
mkdir -p "$out" "$tmp"
rate="-r 48000 -c 1 -b 16"

# s NAME EFFECTS...: one clip from sox's generator.
s() { name="$1"; shift; sox -q -n $rate "$out/$name.wav" "$@"; }
# t FILE EFFECTS...: a part in the temporary folder.
t() { name="$1"; shift; sox -q -n $rate "$tmp/$name.wav" "$@"; }

# A tune: tune NAME NOTE_SECONDS BASS_SECONDS "melody notes" "bass notes"; "-" is a rest.
# The melody is plucked, the bass a soft sine an octave below the written note.
tune() {
    name="$1"; step="$2"; bar="$3"; melody="$4"; bass="$5"
    dir="$tmp/$name"; mkdir -p "$dir"
    i=0; files=""
    for n in $melody; do
        i=$((i + 1)); f="$dir/m$(printf %03d $i).wav"
        if [ "$n" = "-" ]; then
            sox -q -n $rate "$f" trim 0 "$step"
        else
            sox -q -n $rate "$f" synth "$step" pluck "$n" fade q 0.004 "$step" 0.12 vol 0.45
        fi
        files="$files $f"
    done
    sox -q $files "$dir/melody.wav"
    i=0; files=""
    for n in $bass; do
        i=$((i + 1)); f="$dir/b$(printf %03d $i).wav"
        sox -q -n $rate "$f" synth "$bar" sine "$n" sine mix "$n" fade q 0.02 "$bar" 0.4 vol 0.22
        files="$files $f"
    done
    sox -q $files "$dir/bass.wav"
    sox -q -m "$dir/melody.wav" "$dir/bass.wav" "$out/$name.wav" lowpass 3200 gain -n -4
}

# The menu's tune: C major, eight bars of four plucked quavers over a soft bass (8 s).
tune Music_MainMenu 0.25 1.0 \
    "C5 E5 G5 E5  A5 G5 E5 G5  F5 A5 G5 F5  E5 D5 C5 D5  E5 G5 C6 G5  A5 G5 E5 C5  D5 F5 E5 D5  C5 E5 C5 -" \
    "C3 A2 F2 G2 C3 A2 G2 C3" &
# The school room's tune: a gentle waltz of arpeggios, eight bars of three (7.2 s).
tune Music_Hub 0.3 0.9 \
    "G4 C5 E5  G5 E5 C5  A4 C5 F5  A5 F5 C5  G4 B4 D5  G5 D5 B4  C5 E5 G5  C6 G5 E5" \
    "C3 F2 F2 F2 G2 G2 C3 C3" &

# Taps and pops.
s "Button - Click" synth 0.05 sine 1400-900 fade q 0.002 0.05 0.045 vol 0.45 &
s "Button_Pop" synth 0.09 sine 350-950 fade q 0.003 0.09 0.07 vol 0.55 &
s "Pop" synth 0.07 sine 500-1300 fade q 0.002 0.07 0.06 vol 0.5 &
s "Tick" synth 0.06 sine 1320 sine mix 2640 fade q 0.002 0.06 0.055 vol 0.35 &

# Whooshes: filtered noise swelling and fading.
s "Whoosh" synth 0.45 pinknoise vol 0.5 fade q 0.18 0.45 0.25 highpass 400 lowpass 2500 vol 1 &
s "Board_Show" synth 0.6 brownnoise vol 0.5 fade q 0.25 0.6 0.3 highpass 200 lowpass 1800 vol 1.2 &

# Joy: a sparkle, a four-note jingle ending on a chord, a happy chirp for a tapped kid.
(
    t j1 synth 0.09 pluck C5 fade q 0.003 0.09 0.05 vol 0.5
    t j2 synth 0.09 pluck E5 fade q 0.003 0.09 0.05 vol 0.5
    t j3 synth 0.09 pluck G5 fade q 0.003 0.09 0.05 vol 0.5
    t j4 synth 0.6 pluck C6 fade q 0.003 0.6 0.45 vol 0.5
    t j5 synth 0.6 sine E5 sine mix G5 fade q 0.01 0.6 0.5 vol 0.25
    sox -q "$tmp/j4.wav" "$tmp/j5.wav" -m "$tmp/jchord.wav"
    sox -q "$tmp/j1.wav" "$tmp/j2.wav" "$tmp/j3.wav" "$tmp/jchord.wav" "$out/Joy_Jingle.wav" lowpass 4000
) &
(
    t y1 synth 0.1 sine G5 sine mix G6 fade q 0.003 0.1 0.08 vol 0.35
    t y2 synth 0.22 sine C6 sine mix C7 fade q 0.003 0.22 0.2 vol 0.35
    sox -q "$tmp/y1.wav" "$tmp/y2.wav" "$out/Joy.wav"
) &
s "Kid_Happy" synth 0.28 sine 520-980 tremolo 18 35 fade q 0.01 0.28 0.15 vol 0.45 &

# A soft mistake: a low falling "bwoop", no buzz.
s "Mistake" synth 0.32 sine 330-200 sine mix 165-100 fade q 0.01 0.32 0.2 vol 0.4 &

# Hands up: a sleeve rustle and a rising whistle.
(
    t h1 synth 0.3 pinknoise vol 0.5 highpass 800 lowpass 3000 fade q 0.05 0.3 0.2 vol 0.5
    t h2 synth 0.3 sine 420-760 fade q 0.05 0.3 0.15 vol 0.3
    sox -q -m "$tmp/h1.wav" "$tmp/h2.wav" "$out/Hands_Up.wav"
) &

# Books and paper.
(
    t k1 synth 0.18 sine 120-55 fade q 0.001 0.18 0.16 vol 0.7
    t k2 synth 0.18 brownnoise vol 0.5 lowpass 500 fade q 0.001 0.18 0.15 vol 1
    sox -q -m "$tmp/k1.wav" "$tmp/k2.wav" "$out/Book_Thump.wav"
    cp "$out/Book_Thump.wav" "$out/Lib_book_in.wav"
    t o1 synth 0.35 sine 1318 sine mix 2637 fade q 0.003 0.35 0.3 vol 0.25
    sox -q "$out/Book_Thump.wav" "$tmp/o1.wav" "$out/Lib_book_out.wav"
) &
s "Paper_Rustle" synth 0.35 whitenoise vol 0.5 highpass 1800 lowpass 6000 tremolo 23 70 fade q 0.03 0.35 0.15 vol 0.44 &
s "Lib_book_take" synth 0.2 whitenoise vol 0.5 highpass 1500 lowpass 5000 tremolo 30 60 fade q 0.02 0.2 0.1 vol 0.5 &
(
    t d1 synth 0.18 sine 880 fade q 0.003 0.18 0.15 vol 0.35
    t d2 synth 0.3 sine 1175 fade q 0.003 0.3 0.25 vol 0.35
    sox -q "$tmp/d1.wav" "$tmp/d2.wav" "$out/Lib_book_order.wav"
) &

# Footsteps, looping: two soft steps in 0.8 s.
(
    t f1 synth 0.08 brownnoise vol 0.5 lowpass 700 fade q 0.002 0.08 0.07 vol 1.2 pad 0 0.32
    t f2 synth 0.08 brownnoise vol 0.5 lowpass 550 fade q 0.002 0.08 0.07 vol 1 pad 0 0.32
    sox -q "$tmp/f1.wav" "$tmp/f2.wav" "$out/Footsteps.wav"
) &

# Each mini-game's sounds live in their own part (tools/content/sounds/<game>.sh), run here with
# the helpers above; a part adds the names it makes to $expected (names without spaces).
expected=""
for part in "$(dirname "$0")"/sounds/*.sh; do
    [ -e "$part" ] || continue
    . "$part"
done

wait
rm -rf "$tmp"
# The jobs above ran in the background: a clip that failed shows here as a missing file.
for name in "Button - Click" Button_Pop Pop Tick Whoosh Board_Show Joy Joy_Jingle Kid_Happy Mistake \
    Hands_Up Book_Thump Paper_Rustle Lib_book_in Lib_book_take Lib_book_order Lib_book_out Footsteps \
    Music_MainMenu Music_Hub $expected; do
    if [ ! -s "$out/$name.wav" ]; then
        echo "make_sounds: $name.wav was not made" >&2
        exit 1
    fi
done
