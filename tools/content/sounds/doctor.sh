# The doctor's room: the x-ray machine warming up, its humming scan (looping) and the ding when
# the picture is ready. Sourced by make_sounds.sh with its helpers.

# Warming up: a soft tone rising over 0.8 s.
s "Doctor_XRay_Warmup" synth 0.8 sine 180-520 sine mix 360-1040 fade q 0.05 0.8 0.15 vol 0.3 &
# The scan: a low hum with a slow shimmer, loopable (no fades at the ends).
s "Doctor_XRay_Hum" synth 1.2 sine 110 sine mix 220 tremolo 6 40 vol 0.3 &
# The picture is ready: two bright notes.
(
    t xd1 synth 0.14 sine 988 fade q 0.003 0.14 0.1 vol 0.35
    t xd2 synth 0.4 sine 1319 sine mix 2637 fade q 0.003 0.4 0.35 vol 0.3
    sox -q "$tmp/xd1.wav" "$tmp/xd2.wav" "$out/Doctor_XRay_Done.wav"
) &
expected="$expected Doctor_XRay_Warmup Doctor_XRay_Hum Doctor_XRay_Done"
