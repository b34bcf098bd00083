#!/bin/sh
# Rebuilds the factory chart set in resources/package/Charts from Debian packages alone:
#
#   apt-get install icc-profiles-free argyll scribus-data
#   tools/rebuild_factory_charts.sh [build folder]
#
# ISO Coated v2 (FOGRA39) charts: scribus-data's ISO Coated v2 300 % profile.
# IDEA charts: GRACoL TR006 and SWOP TR005 profiles made with Argyll's colprof from the
# characterisation data in icc-profiles-free (ink limit 300 %, medium black generation).
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build-factory"}
out="$here/resources/package/Charts"
iso=/usr/share/scribus/profiles/ISOcoated_v2_300_bas.icc
data=/usr/share/color/icc

for need in "$iso" "$data/TR006.ti3" "$data/TR005.ti3"; do
    [ -f "$need" ] || { echo "missing $need: apt-get install icc-profiles-free argyll scribus-data" >&2; exit 1; }
done
command -v colprof >/dev/null || { echo "colprof missing: apt-get install argyll" >&2; exit 1; }

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=OFF >/dev/null
cmake --build "$build" --target quorvanel-chartgen >/dev/null
gen="$build/tools/quorvanel-chartgen"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

profile() { # name, characterisation data, description
    cp "$data/$2" "$work/$1.ti3"
    (cd "$work" && colprof -qm -kp 0.0 0.3 0.94 0.94 0.48 -l 300 -D "$3" "$1" >/dev/null)
}
profile GRACoL_TR006_coated TR006.ti3 "GRACoL TR006 Coated"
profile SWOP_TR005_coated_5 TR005.ti3 "SWOP TR005 Coated"

mkdir -p "$out"
rm -f "$out"/*.vqk
for layout in "Quorvanel" "Quorvanel ISO V3" "QuorvanelOld" "FOGRA" "FOGRA3" "AGFA Fogra Cert"; do
    "$gen" --profile "$iso" --layout "$layout" --description "ISO Coated v2 (ECI)" --out "$out"
done
"$gen" --profile "$work/GRACoL_TR006_coated.icc" --layout IDEA --description "Reference GRACoL TR006 Coated" --out "$out"
"$gen" --profile "$work/SWOP_TR005_coated_5.icc" --layout IDEA --description "Reference SWOP TR005 Coated" --out "$out"
# The first-run window preselects the ISO Coated v2 chart of the "Quorvanel" layout under the
# file name that keeps the brackets of its description.
mv "$out/Quorvanel ISO - ISO Coated v2 _ECI_.vqk" "$out/Quorvanel ISO - ISO Coated v2 (ECI).vqk"
