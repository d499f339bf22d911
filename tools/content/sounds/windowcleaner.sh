# The window cleaner's sounds, sourced by make_sounds.sh with its helpers s and t and $out/$tmp.

# A soap bubble appearing on the glass: a tiny bright pop.
s click4 synth 0.07 sine 1800-2600 fade q 0.002 0.07 0.05 vol 0.4 &
# The crane's motor while the cradle moves, looping: a low even hum (whole cycles in 2 s).
s Cleaner_Crane synth 2.0 sine 110 sine mix 220 tremolo 8 25 lowpass 900 fade q 0.03 2.0 0.03 vol 0.3 &
# The water pistol's spray, looping: bright filtered noise (2 s, faded at both ends).
s Cleaner_Water synth 2.0 whitenoise vol 0.4 highpass 1200 lowpass 6000 fade q 0.05 2.0 0.05 vol 0.6 &
# The squeegee on clean glass: a short rising squeak.
s Cleaner_Squeak synth 0.22 sine 900-1500 sine mix 1800-3000 fade q 0.01 0.22 0.08 vol 0.25 &
expected="$expected click4 Cleaner_Crane Cleaner_Water Cleaner_Squeak"
