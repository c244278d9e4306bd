#!/usr/bin/env bash
# The set-up installs fonts for the scripts the books are written in: one
# font holds every character of each sample (ideographs, kana, hangul), and
# every character of the headings of the Japanese book beside the checkout.
set -euo pipefail
books=$1
fail=0
covered() {  # text: whether one installed font holds every character of it
  local charset
  charset=$(/usr/bin/python3 -c 'import sys; print(" ".join(sorted({"%x" % ord(c) for c in sys.argv[1] if not c.isspace()})))' "$1")
  [ -n "$(fc-list ":charset=$charset" family)" ]
}
for sample in 'ごん狐' '二' 'ゴンギツネ' '兵十' '한국어 책' '中文书籍' '第二章'; do
  covered "$sample" || { echo "no font for: $sample"; fail=1; }
done
ncc=$books/gongitsune-ja/ncc.html
if [ -f "$ncc" ]; then
  headings=$(/usr/bin/python3 -c '
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
print("".join(re.sub(r"<[^>]*>", "", h) for h in re.findall(r"<h[1-6][^>]*>(.*?)</h[1-6]>", text, re.S)))' "$ncc")
  covered "$headings" || { echo "no font for the headings of $ncc: $headings"; fail=1; }
  echo "fontconfig's choice for the book's headings: $(fc-match ":lang=ja:charset=4e8c" family)"
fi
exit $fail
