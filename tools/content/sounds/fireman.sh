# The fireman game's sounds, sourced by make_sounds.sh with its helpers s and t and $out/$tmp.

# The hose's water, looping: soft filtered noise that swells evenly (2 s, faded at both ends
# so the loop does not click).
s Fire_Water synth 2.0 pinknoise vol 0.5 highpass 300 lowpass 3000 fade q 0.05 2.0 0.05 vol 0.9 &
# The open hydrant gushing, looping: lower and rougher than the hose.
s Fire_Gush synth 2.0 brownnoise vol 0.5 highpass 150 lowpass 1400 tremolo 6 40 fade q 0.05 2.0 0.05 vol 1.1 &
# The valve wheel turning: a short squeak rising.
s Fire_Valve synth 0.35 sine 520-780 sine mix 1040-1560 fade q 0.01 0.35 0.12 vol 0.3 &
# The hose snapping back onto the socket: two bright clicks.
(
    t hc1 synth 0.05 sine 1600-900 fade q 0.002 0.05 0.04 vol 0.45
    t hc2 synth 0.12 sine 1200 sine mix 2400 fade q 0.002 0.12 0.1 vol 0.35
    sox -q "$tmp/hc1.wav" "$tmp/hc2.wav" "$out/Fire_Hose_Click.wav"
) &
# The hose coming off: a soft falling whoosh with a pop.
s Fire_Hose_Off synth 0.5 pinknoise vol 0.45 highpass 500 lowpass 2200 fade q 0.05 0.5 0.3 synth 0.5 sine mix 700-250 vol 0.8 &
# A pipe turned a quarter: a hollow wooden knock.
s Fire_Pipe_Turn synth 0.12 pluck 220 fade q 0.002 0.12 0.09 vol 0.6 &
expected="$expected Fire_Water Fire_Gush Fire_Valve Fire_Hose_Click Fire_Hose_Off Fire_Pipe_Turn"
