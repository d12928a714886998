#!/usr/bin/env bash
# Times the loading of a large single-line LFF font as whole stylor-cli runs (`--font FILE show
# TextHeightE`: start-up, the font read and converted, one field printed) against cp of the same
# file, both in one hyperfine run on the same machine, and prints the ratio with its target:
#   a large LFF font (made here: about 1.5 MB, 12,000 glyphs)   <= 3.0 x cp of the file
# Given a second argument, an LFF font of your own is timed the same way beside it.
# Both are also given in CPU time (user + system), which a machine shared with other work
# disturbs less than the wall clock.
# Usage: bench/font_load.sh [BUILD_DIR] [FONT.lff]   (a Release build; default build-release)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh
bench=$PWD/bench
own=${2:+$(realpath "$2")}
enter_work_folder "${1:-build-release}"

python3 "$bench/large_lff.py"
"$cli" --font large.lff show TextHeightE >/dev/null


read -r c_w c_c f_w f_c < <(both large "cp large.lff copy.lff" "$cli --font large.lff show TextHeightE")
report "large LFF font made here ($(( $(stat -c %s large.lff) / 1000 )) kB)" "$f_w" "$c_w" 3.0
report "  the same in CPU time" "$f_c" "$c_c" 3.0
if [[ -n "$own" ]]; then
  cp "$own" own.lff
  read -r c_w c_c f_w f_c < <(both own "cp own.lff copy.lff" "$cli --font own.lff show TextHeightE")
  report "$(basename "$own") ($(( $(stat -c %s own.lff) / 1000 )) kB)" "$f_w" "$c_w" 3.0
  report "  the same in CPU time" "$f_c" "$c_c" 3.0
fi
