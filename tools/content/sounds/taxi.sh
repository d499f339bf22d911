# The taxi driver's sounds, sourced by make_sounds.sh with its helpers s, t and tune and
# $out/$tmp. Soft and round like the rest: a friendly horn, gentle motors, a patter of rain.
# The taxi's horn: two bright notes; the bot cars' horn lower and shorter.
(
    t tx_b1 synth 0.14 sine 659 sine mix 784 fade q 0.01 0.14 0.05 vol 0.35 pad 0 0.05
    t tx_b2 synth 0.2 sine 659 sine mix 784 fade q 0.01 0.2 0.1 vol 0.35
    sox -q "$tmp/tx_b1.wav" "$tmp/tx_b2.wav" "$out/taxi_beep.wav"
) &
s car_beep synth 0.22 sine 392 sine mix 494 fade q 0.01 0.22 0.08 vol 0.3 &
# The side window and the roof: an electric motor's hum rising (up) or falling (down).
s window_up synth 0.7 sine 180-260 brownnoise mix vol 0.5 lowpass 900 tremolo 40 25 fade q 0.05 0.7 0.15 vol 0.5 &
s window_down synth 0.7 sine 260-180 brownnoise mix vol 0.5 lowpass 900 tremolo 40 25 fade q 0.05 0.7 0.15 vol 0.5 &
s roof_up synth 1.1 sine 120-200 brownnoise mix vol 0.5 lowpass 700 tremolo 30 30 fade q 0.08 1.1 0.25 vol 0.55 &
s roof_down synth 1.1 sine 200-120 brownnoise mix vol 0.5 lowpass 700 tremolo 30 30 fade q 0.08 1.1 0.25 vol 0.55 &
# The engine coughs twice and starts with a soft purr.
(
    t tx_e1 synth 0.18 brownnoise vol 0.5 lowpass 500 fade q 0.01 0.18 0.1 vol 1 pad 0 0.08
    t tx_e2 synth 0.9 sine 55-75 sine mix 110-150 brownnoise mix vol 0.5 lowpass 500 tremolo 12 40 fade q 0.05 0.9 0.35 vol 0.7
    sox -q "$tmp/tx_e1.wav" "$tmp/tx_e1.wav" "$tmp/tx_e2.wav" "$out/restart_engine.wav"
) &
# The washer spraying the windscreen and the wiper's swish.
s clean_window synth 0.9 whitenoise vol 0.5 highpass 1500 lowpass 6000 tremolo 3 60 fade q 0.05 0.9 0.3 vol 0.8 &
# A dashboard button clicks in.
s button_on synth 0.07 sine 900-1300 fade q 0.002 0.07 0.05 vol 0.45 &
# The rain, looping: a soft patter of filtered noise (2 s).
s raining synth 2.0 pinknoise vol 0.5 highpass 700 lowpass 5000 tremolo 7 20 fade q 0.3 2.0 0.3 vol 1.0 &
# A coin lands on the score: two little bells.
(
    t tx_c1 synth 0.07 pluck B5 fade q 0.002 0.07 0.04 vol 0.45
    t tx_c2 synth 0.3 pluck E6 fade q 0.002 0.3 0.25 vol 0.45
    sox -q "$tmp/tx_c1.wav" "$tmp/tx_c2.wav" "$out/CoinDrop.wav" lowpass 6000
) &
# The radio's two little tunes (4 s each), looping.
tune taxi_radio_1 0.25 1.0 \
    "G4 B4 D5 B4  C5 E5 G5 E5  D5 F5 A5 F5  G5 D5 B4 -" \
    "G2 C3 D3 G2" &
tune taxi_radio_2 0.25 1.0 \
    "E5 D5 C5 D5  E5 E5 E5 -  D5 D5 E5 D5  C5 - C5 -" \
    "C3 G2 G2 C3" &
expected="$expected taxi_beep car_beep window_up window_down roof_up roof_down restart_engine clean_window button_on raining CoinDrop taxi_radio_1 taxi_radio_2"
