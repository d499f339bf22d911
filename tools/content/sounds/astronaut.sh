# The astronaut's sounds (sourced by make_sounds.sh with its helpers s, t and tune).

# The drone's laser: a soft falling "pew", two sines a fifth apart.
s Astro_Laser synth 0.22 sine 1500-600 sine mix 2250-900 fade q 0.005 0.22 0.15 vol 0.35 &
# A rock breaking: a low thump under crumbling noise.
(
    t ar1 synth 0.3 sine 140-60 fade q 0.002 0.3 0.25 vol 0.6
    t ar2 synth 0.45 brownnoise vol 0.5 lowpass 900 tremolo 28 60 fade q 0.003 0.45 0.35 vol 1.1
    sox -q -m "$tmp/ar1.wav" "$tmp/ar2.wav" "$out/Astro_RockBreak.wav"
) &
# The drone flying: a gentle warble.
s Astro_Drone synth 0.7 sine 520-700 sine mix 780-1050 tremolo 9 40 fade q 0.08 0.7 0.3 vol 0.25 &
# The drone picking an artifact up: a rising sparkle.
(
    t ap1 synth 0.12 pluck G5 fade q 0.003 0.12 0.08 vol 0.45
    t ap2 synth 0.12 pluck C6 fade q 0.003 0.12 0.08 vol 0.45
    t ap3 synth 0.35 pluck E6 fade q 0.003 0.35 0.3 vol 0.45
    sox -q "$tmp/ap1.wav" "$tmp/ap2.wav" "$tmp/ap3.wav" "$out/Astro_PickUp.wav" lowpass 5000
) &
# The cart rolling, looping: a soft low rumble with a slow wobble (1 s, faded at both ends).
s Astro_Cart synth 1.0 brownnoise vol 0.5 lowpass 300 tremolo 6 30 fade q 0.05 1.0 0.05 vol 0.9 &
# Boarding and lift-off: a door chime, then a swelling rumble that rises.
(
    t al1 synth 0.35 sine 880 sine mix 1320 fade q 0.005 0.35 0.3 vol 0.3
    t al2 synth 2.6 brownnoise vol 0.5 lowpass 700 fade q 0.8 2.6 0.9 vol 1.2
    t al3 synth 2.6 sine 70-220 fade q 0.8 2.6 0.9 vol 0.35
    sox -q -m "$tmp/al2.wav" "$tmp/al3.wav" "$tmp/al23.wav"
    sox -q "$tmp/al1.wav" "$tmp/al23.wav" "$out/Astro_ShipLaunch.wav"
) &
# The field's tune: a calm, twinkling walk in A minor, eight bars of four (9.6 s).
tune Music_Astronaut 0.3 1.2 \
    "A4 C5 E5 C5  G4 B4 D5 B4  F4 A4 C5 A4  E4 G4 B4 E5  A4 C5 E5 A5  G5 E5 D5 B4  C5 A4 B4 G4  A4 E4 A4 -" \
    "A2 G2 F2 E2 A2 G2 F2 E2" &

expected="$expected Astro_Laser Astro_RockBreak Astro_Drone Astro_PickUp Astro_Cart Astro_ShipLaunch Music_Astronaut"
