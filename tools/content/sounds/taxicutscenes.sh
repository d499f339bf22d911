# The taxi cutscenes' sounds, sourced by make_sounds.sh with its helpers s, t and $out/$tmp.
# The street and the taxi's engine loop; they are soft rumbles, never harsh buzzes.
# The street: distant traffic and a soft wind, swelling and fading, looping (4 s).
(
    t tc_n1 synth 4.0 pinknoise vol 0.35 lowpass 900 highpass 80 tremolo 0.25 35
    t tc_n2 synth 4.0 brownnoise vol 0.4 lowpass 300 tremolo 0.5 25
    sox -q -m "$tmp/tc_n1.wav" "$tmp/tc_n2.wav" "$out/street_noise.wav" fade q 0.05 4.0 0.05 vol 0.8
) &
# The taxi's engine idling: a low purr, whole cycles in 1 s so it loops without a click.
s Taxi_Engine synth 1.0 sine 50 sine mix 100 brownnoise mix vol 0.45 lowpass 350 tremolo 10 40 fade q 0.03 1.0 0.03 vol 0.9 &
# The taxi pulling away (or arriving): the engine's pitch and loudness swell over 2.5 s.
s Taxi_Drive synth 2.5 sine 55-110 sine mix 110-220 brownnoise mix vol 0.4 lowpass 500 tremolo 14 30 fade q 0.3 2.5 0.8 vol 1.0 &
# The car door: a soft thump.
(
    t tc_d1 synth 0.18 sine 120-55 fade q 0.002 0.18 0.15 vol 0.6
    t tc_d2 synth 0.12 brownnoise vol 0.5 lowpass 700 fade q 0.002 0.12 0.1 vol 0.8
    sox -q -m "$tmp/tc_d1.wav" "$tmp/tc_d2.wav" "$out/Taxi_Door.wav"
) &
# A friendly short double toot of the taxi's horn.
(
    t tc_h1 synth 0.14 sine 440 sine mix 554 fade q 0.01 0.14 0.05 vol 0.3 pad 0 0.07
    t tc_h2 synth 0.2 sine 440 sine mix 554 fade q 0.01 0.2 0.1 vol 0.3
    sox -q "$tmp/tc_h1.wav" "$tmp/tc_h2.wav" "$out/Taxi_Horn.wav"
) &
expected="$expected street_noise Taxi_Engine Taxi_Drive Taxi_Door Taxi_Horn"
