# The ice-cream seller's sounds, sourced by make_sounds.sh (helpers s and t, $out and $tmp).

# Footsteps on the shop's tiles, looping: two light taps in 0.7 s.
(
    t ic_f1 synth 0.06 brownnoise vol 0.5 lowpass 900 fade q 0.002 0.06 0.05 vol 1.1 pad 0 0.29
    t ic_f2 synth 0.06 brownnoise vol 0.5 lowpass 750 fade q 0.002 0.06 0.05 vol 0.9 pad 0 0.29
    sox -q "$tmp/ic_f1.wav" "$tmp/ic_f2.wav" "$out/Icecream_stesps.wav"
) &
# The order: a questioning "mm-hm?" of two rising soft notes.
(
    t ic_o1 synth 0.16 sine 587 sine mix 1174 fade q 0.01 0.16 0.1 vol 0.35
    t ic_o2 synth 0.28 sine 784-880 sine mix 1568-1760 fade q 0.01 0.28 0.2 vol 0.35
    sox -q "$tmp/ic_o1.wav" "$tmp/ic_o2.wav" "$out/Icecream_zakaz.wav"
) &
# The right tray: a bright plucked ding-ding.
(
    t ic_r1 synth 0.1 pluck E5 fade q 0.003 0.1 0.06 vol 0.5
    t ic_r2 synth 0.4 pluck B5 fade q 0.003 0.4 0.3 vol 0.5
    sox -q "$tmp/ic_r1.wav" "$tmp/ic_r2.wav" "$out/Icecream_right.wav"
) &
# The wrong tray: a short soft "bonk" (the scene's mistake sound follows it).
s Icecream_wrong synth 0.16 sine 260-180 fade q 0.005 0.16 0.12 vol 0.4 &
# The puff when the customer gets the ice cream.
s Icecream_poof synth 0.35 pinknoise vol 0.5 highpass 600 lowpass 4000 fade q 0.01 0.35 0.3 vol 0.9 &
# The seated customers: a babble of quick vowels, a giggle and a doggy giggle.
s Icecream_chat synth 1.6 sine 260-340 vol 0.3 tremolo 7 60 tremolo 3 40 lowpass 1800 fade q 0.05 1.6 0.3 &
s Icecream_laugh synth 0.7 sine 700-520 tremolo 11 80 fade q 0.02 0.7 0.3 vol 0.35 &
s Icecream_laugh_dog synth 0.7 sine 420-330 sine mix 840-660 tremolo 9 85 fade q 0.02 0.7 0.3 vol 0.35 &

expected="$expected Icecream_stesps Icecream_zakaz Icecream_right Icecream_wrong Icecream_poof Icecream_chat"
expected="$expected Icecream_laugh Icecream_laugh_dog"
