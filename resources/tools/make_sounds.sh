#!/bin/sh
# Makes the application's short sounds in resources/sounds/ with the ffmpeg command line:
# "shakeBegin.mp3", a rattle of four short bursts, "shareResult.mp3", a rising two-note chime,
# and "scanFound.mp3", the short high beep of a read code. All are mono, 44.1 kHz, under a
# second.
#
#     sh resources/tools/make_sounds.sh [OUT_DIR]
set -eu
out=${1:-$(dirname "$0")/../sounds}
mkdir -p "$out"
ffmpeg -v error -y -f lavfi \
    -i "anoisesrc=color=pink:amplitude=0.5:duration=0.48:sample_rate=44100" \
    -af "volume='if(lt(mod(t,0.12),0.06),1,0)':eval=frame,afade=t=out:st=0.38:d=0.1" \
    -ac 1 -c:a libmp3lame -b:a 64k "$out/shakeBegin.mp3"
ffmpeg -v error -y -f lavfi -i "sine=frequency=880:duration=0.25:sample_rate=44100" \
    -f lavfi -i "sine=frequency=1320:duration=0.45:sample_rate=44100" \
    -filter_complex "[0]afade=t=out:st=0.15:d=0.1[a];[1]afade=t=out:st=0.2:d=0.25[b];[a][b]concat=n=2:v=0:a=1,volume=0.5" \
    -ac 1 -c:a libmp3lame -b:a 64k "$out/shareResult.mp3"
ffmpeg -v error -y -f lavfi -i "sine=frequency=1760:duration=0.15:sample_rate=44100" \
    -af "afade=t=in:st=0:d=0.01,afade=t=out:st=0.1:d=0.05,volume=0.5" \
    -ac 1 -c:a libmp3lame -b:a 64k "$out/scanFound.mp3"
