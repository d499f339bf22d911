# The pilot's sounds (sourced by make_sounds.sh, with its helpers and folders).

# The engine's soft hum through the flight: whole cycles of every part in 2 s, so it loops
# without a click.
s "Pilot_Engine" synth 2.0 sine 96 sine mix 192 tremolo 12 35 lowpass 700 vol 0.16 &
# A collected star leaves with a rising swish and lands on the counter with a twinkle.
s "Pilot_Star_Throw" synth 0.22 sine 700-1900 fade q 0.005 0.22 0.12 vol 0.3 &
(
    t pst1 synth 0.08 pluck E6 fade q 0.002 0.08 0.05 vol 0.45
    t pst2 synth 0.3 pluck B6 fade q 0.002 0.3 0.25 vol 0.4
    sox -q "$tmp/pst1.wav" "$tmp/pst2.wav" "$out/Pilot_Star.wav" lowpass 6000
) &
expected="$expected Pilot_Engine Pilot_Star_Throw Pilot_Star"
