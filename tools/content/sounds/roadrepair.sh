# The road-repair game's sounds, sourced by make_sounds.sh with its helpers s, t and $out/$tmp.
# The drill, the engine and the traffic loop; they are soft rumbles, never harsh buzzes.
# The drill: a quick soft hammering of filtered noise, looping (0.48 s).
s Road_Drill synth 0.48 brownnoise vol 0.5 lowpass 900 highpass 90 tremolo 25 90 fade q 0.02 0.48 0.02 vol 1.1 &
# The engine of the machines: a low hum with a slow wobble, looping (1 s).
s Road_Engine synth 1.0 sine 62 sine mix 124 brownnoise mix vol 0.5 lowpass 400 tremolo 6 30 fade q 0.03 1.0 0.03 vol 0.6 &
# The cars of the street passing by: swelling and fading noise, looping (2 s).
s Road_Cars synth 2.0 pinknoise vol 0.5 lowpass 1200 highpass 120 fade q 0.6 2.0 0.8 tremolo 0.5 40 vol 0.9 &
# A friendly double horn.
(
    t rr_b1 synth 0.16 sine 523 sine mix 659 fade q 0.01 0.16 0.05 vol 0.35 pad 0 0.06
    t rr_b2 synth 0.22 sine 523 sine mix 659 fade q 0.01 0.22 0.1 vol 0.35
    sox -q "$tmp/rr_b1.wav" "$tmp/rr_b2.wav" "$out/Road_Beep.wav"
) &
# The shovel scooping asphalt, and the asphalt landing in the pit.
s Road_Shovel_Pickup synth 0.25 brownnoise vol 0.5 highpass 300 lowpass 2200 fade q 0.02 0.25 0.12 vol 0.9 &
(
    t rr_d1 synth 0.2 sine 140-60 fade q 0.001 0.2 0.17 vol 0.6
    t rr_d2 synth 0.2 brownnoise vol 0.5 lowpass 600 fade q 0.001 0.2 0.15 vol 1
    sox -q -m "$tmp/rr_d1.wav" "$tmp/rr_d2.wav" "$out/Road_Shovel_Drop.wav"
) &
expected="$expected Road_Drill Road_Engine Road_Cars Road_Beep Road_Shovel_Pickup Road_Shovel_Drop"
