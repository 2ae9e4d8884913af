#!/usr/bin/env bash
# Makes the optimiser benchmark's corpus in bench/corpus/optimizer/ (not kept in the repository):
#   deb-*.gif       GIF files that Debian packages ship (spinners, throbbers, smileys, logos,
#                   icons), taken out of the packages with apt-get download and dpkg -x, each
#                   distinct file once
#   term-octree.gif a terminal session recorded under Xvfb (an xterm typed into by xdotool,
#                   grabbed by ffmpeg), made into a GIF by flipvane-cli make (an octree palette
#                   per frame, dithered)
#   term-ffmpeg.gif the same recording made into a GIF by ffmpeg (one palette, paletteuse)
#   bench/make-optimizer-corpus.sh FLIPVANE_CLI            make what is missing
#   bench/make-optimizer-corpus.sh FLIPVANE_CLI --force    make everything again
set -euo pipefail
cli=$(realpath "$1")
cd "$(dirname "$0")"
force=${2:-}
out=corpus/optimizer
mkdir -p "$out"
tmp=$(mktemp -d)
cleanup() {
  if [[ -n "${xvfb:-}" ]]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

# Web applications, wikis, editors and toolkits whose packages carry animated GIFs, and one of
# icons and logos (stills, of which a sample is taken).
PACKAGES=(wordpress ckeditor dokuwiki phpmyadmin redmine mediawiki perl-tk)
STILLS_PACKAGE=nagios-images
STILLS=24

if [[ "$force" == "--force" ]] || ! compgen -G "$out/deb-*.gif" >/dev/null; then
  rm -f "$out"/deb-*.gif
  (cd "$tmp" && apt-get download -qq "${PACKAGES[@]}" "$STILLS_PACKAGE" >/dev/null 2>&1)
  mkdir -p "$tmp/root"
  for deb in "$tmp"/*.deb; do
    dpkg -x "$deb" "$tmp/root/$(dpkg-deb -f "$deb" Package)"
  done
  # Every animated GIF, then the largest stills of the icon package, each content once.
  find "$tmp/root" -iname '*.gif' -type f | sort > "$tmp/all"
  while read -r f; do
    if [[ $(gifsicle --info "$f" 2>/dev/null | head -1) =~ ([0-9]+)\ images && ${BASH_REMATCH[1]} -gt 1 ]]; then
      echo "$f"
    fi
  done < "$tmp/all" > "$tmp/chosen"
  grep "^$tmp/root/$STILLS_PACKAGE/" "$tmp/all" | xargs -d '\n' ls -S 2>/dev/null | head -n "$STILLS" >> "$tmp/chosen" || true
  declare -A seen=()
  while read -r f; do
    sum=$(md5sum < "$f" | cut -c1-32)
    [[ -n "${seen[$sum]:-}" ]] && continue
    seen[$sum]=1
    # The package names the file: wordpress/.../spinner.gif -> deb-wordpress-spinner.gif
    package=$(echo "${f#"$tmp"/root/}" | cut -d/ -f1)
    name="deb-${package}-$(basename "$f")"
    while [[ -e "$out/$name" ]]; do name="${name%.gif}-1.gif"; done
    cp "$f" "$out/$name"
  done < "$tmp/chosen"
fi

# A terminal session: typing, listings scrolling by, a full-screen program, in 640 × 400.
if [[ "$force" == "--force" || ! -s "$out/term-octree.gif" || ! -s "$out/term-ffmpeg.gif" ]]; then
  display=:97
  Xvfb "$display" -screen 0 640x400x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
  DISPLAY=$display xterm -geometry 80x25+0+0 -fa 'DejaVu Sans Mono' -fs 10 -bg '#1e1e1e' -fg '#d0d0d0' \
    -e bash --norc --noprofile &
  sleep 1
  DISPLAY=$display ffmpeg -loglevel error -y -f x11grab -video_size 640x400 -framerate 10 -i "$display" \
    -t 8 -c:v ffv1 "$tmp/session.mkv" &
  grabber=$!
  type_line() { DISPLAY=$display xdotool type --delay 40 "$1"; DISPLAY=$display xdotool key Return; sleep "$2"; }
  type_line "ls -l /usr/share | head -n 30" 1
  type_line "seq 1 400 | paste - - - - - - - - | tail -n 18" 1
  type_line "top -d 0.5 -n 4 | head -n 20" 2
  type_line "clear; echo done" 1
  wait "$grabber"
  ffmpeg -loglevel error -y -i "$tmp/session.mkv" -vf fps=10 "$tmp/frame-%03d.png"
  "$cli" make --reduction octree "$out/term-octree.gif" "$tmp"/frame-*.png >/dev/null
  ffmpeg -loglevel error -y -i "$tmp/session.mkv" \
    -vf "fps=10,split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=diff_mode=rectangle" \
    "$out/term-ffmpeg.gif"
fi
ls "$out" | wc -l | xargs echo "optimizer corpus files:"
