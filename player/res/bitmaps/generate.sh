#!/usr/bin/env bash
# Draws the button bar's bitmaps (our own art) with ImageMagick: one normal and
# one focus image per symbol, named by their resource numbers. High contrast on
# purpose: many readers have some sight left. Run by hand after a change; the
# PNG files are committed.
set -euo pipefail
cd "$(dirname "$0")"

# symbol name -> ImageMagick draw primitives on a 48x48 canvas
declare -A draw=(
  [open]="rectangle 8,12 23,38 rectangle 25,12 40,38 line 12,18 20,18 line 12,24 20,24 line 29,18 37,18 line 29,24 37,24"
  [headings]="rectangle 8,9 40,14 rectangle 14,19 40,24 rectangle 20,29 40,34 rectangle 14,38 40,42"
  [groups]="rectangle 8,8 21,21 rectangle 27,8 40,21 rectangle 8,27 21,40 rectangle 27,27 40,40"
  [search]="circle 20,20 20,9 line 28,28 40,40 line 29,27 41,39 line 27,29 39,41"
  [bookmarks]="polygon 10,6 26,6 26,34 18,27 10,34 line 30,12 40,12 line 30,22 40,22 line 30,32 40,32"
  [setbookmark]="polygon 12,6 30,6 30,40 21,32 12,40 line 36,14 46,14 line 41,9 41,19"
  [speed]="polygon 6,12 20,24 6,36 polygon 20,12 34,24 20,36 polygon 34,12 46,24 34,36"
  [volume]="polygon 6,18 14,18 24,8 24,40 14,30 6,30 rectangle 29,26 32,34 rectangle 35,20 38,34 rectangle 41,13 44,34"
  [mute]="polygon 6,18 14,18 24,8 24,40 14,30 6,30 line 29,16 43,32 line 43,16 29,32 line 30,16 44,32 line 44,16 30,32"
  [sound]="polygon 6,18 14,18 24,8 24,40 14,30 6,30 line 30,18 30,30 line 35,14 35,34 line 40,10 40,38"
  [play]="polygon 14,8 38,24 14,40"
  [pause]="rectangle 12,9 20,39 rectangle 28,9 36,39"
  [stop]="rectangle 11,11 37,37"
  [rewind]="polygon 24,10 8,24 24,38 polygon 40,10 24,24 40,38"
  [forward]="polygon 8,10 24,24 8,38 polygon 24,10 40,24 24,38"
  [prevheading]="rectangle 6,10 10,38 polygon 30,10 13,24 30,38 line 34,12 34,36 line 44,12 44,36 line 34,24 44,24"
  [nextheading]="rectangle 38,10 42,38 polygon 18,10 35,24 18,38 line 4,12 4,36 line 14,12 14,36 line 4,24 14,24"
  [prevphrase]="polygon 28,12 14,24 28,36 line 32,18 44,18 line 32,24 44,24 line 32,30 44,30"
  [nextphrase]="polygon 20,12 34,24 20,36 line 4,18 16,18 line 4,24 16,24 line 4,30 16,30"
  [prevpage]="polygon 22,14 8,24 22,34 polygon 26,8 42,8 42,40 26,40 26,8"
  [nextpage]="polygon 26,14 40,24 26,34 polygon 6,8 22,8 22,40 6,40 6,8"
)

# normal focus symbol
buttons=(
  "156 157 open" "154 153 headings" "150 149 groups" "152 151 search" "148 147 bookmarks"
  "185 186 setbookmark" "181 182 speed" "171 170 volume" "161 160 mute" "159 158 sound"
  "175 174 play" "165 164 play" "163 162 pause" "173 172 stop" "167 166 rewind"
  "169 168 forward" "189 190 prevheading" "192 191 nextheading" "179 180 prevphrase"
  "177 178 nextphrase" "187 188 prevpage" "193 194 nextpage"
)

render() {  # out background ink border symbol
  local out=$1 bg=$2 ink=$3 border=$4 symbol=$5
  local args=() prim
  # split the primitives at each keyword so every one becomes a -draw
  read -ra words <<<"${draw[$symbol]}"
  prim=""
  for w in "${words[@]}"; do
    case $w in
      rectangle | line | polygon | circle)
        [ -n "$prim" ] && args+=(-draw "$prim")
        prim=$w
        ;;
      *) prim="$prim $w" ;;
    esac
  done
  args+=(-draw "$prim")
  convert -size 48x48 "xc:$bg" -fill "$ink" -stroke "$ink" -strokewidth 2 "${args[@]}" \
    -fill none -stroke "$border" -strokewidth 4 -draw "rectangle 1,1 46,46" \
    -strip "PNG24:$out"
}

for b in "${buttons[@]}"; do
  read -r normal focus symbol <<<"$b"
  render "$normal.png" "#f4f4f4" "#102a6b" "#7a7a7a" "$symbol"
  render "$focus.png" "#ffd400" "#000000" "#000000" "$symbol"
done

# the window icon: an open book on dark blue
convert -size 64x64 xc:"#102a6b" -fill "#ffd400" -stroke "#ffd400" \
  -draw "polygon 8,16 30,12 30,52 8,56" -draw "polygon 34,12 56,16 56,56 34,52" \
  -strip PNG32:../icons/128.png
