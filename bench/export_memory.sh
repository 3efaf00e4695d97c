#!/usr/bin/env bash
# Exports a large document to every format with the optimised editor and with pandoc, side by
# side: wall time and peak resident memory of each run (GNU time), and how they compare.
#
#   bench/export_memory.sh [MEGABYTES] [FORMATS]      default: 50 "odt docx html md"
#   PANDOC=0 bench/export_memory.sh 50                 the editor alone (pandoc takes a long
#                                                      time and many gigabytes on 50 MB)
#
# The same text is written twice by bench/make_big_document.py: as a document for the editor
# (print controls for bold and italic, paragraphs wrapped at the margin) and as Markdown for
# pandoc. Peak memory is the whole process's, the loaded document included.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
megabytes=${1:-50}
formats=${2:-odt docx html md}
run_pandoc=${PANDOC:-1}

cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQY_TESTS=OFF \
    -DQY_BENCH=ON >/dev/null
cmake --build "$root/build-release" --target quillory >/dev/null
editor="$root/build-release/quillory"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/make_big_document.py" "$megabytes" "$work/big.txt" "$work/big.md"
input=$(stat -c %s "$work/big.txt")
echo "input: $((input / 1000000)) MB document, $(($(stat -c %s "$work/big.md") / 1000000)) MB Markdown"

# Prints "SECONDS KILOBYTES" for the command.
measure() {
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || {
        echo "failed: $*" >&2
        cat "$work/err" >&2
        return 1
    }
    cat "$work/time"
}

printf '%-5s %10s %10s %8s %10s %10s %8s %8s\n' format "editor s" "editor MB" "x input" \
    "pandoc s" "pandoc MB" "x input" "time x"
for format in $formats; do
    read -r qs qk < <(measure "$editor" --export "$work/out.$format" "$work/big.txt")
    rm -f "$work/out.$format"
    ps=- pk=- pratio=- tratio=-
    if [ "$run_pandoc" != 0 ]; then
        case $format in
            md) writer=markdown ;;
            html) writer="html --standalone" ;;
            *) writer=$format ;;
        esac
        # shellcheck disable=SC2086
        read -r ps pk < <(measure pandoc -f markdown -t $writer "$work/big.md" -o "$work/pandoc.$format")
        rm -f "$work/pandoc.$format"
        pratio=$(awk -v k="$pk" -v b="$input" 'BEGIN { printf "%.2f", k * 1024 / b }')
        tratio=$(awk -v q="$qs" -v p="$ps" 'BEGIN { printf "%.3f", q / p }')
        pk=$((pk / 1024))
    fi
    qratio=$(awk -v k="$qk" -v b="$input" 'BEGIN { printf "%.2f", k * 1024 / b }')
    printf '%-5s %10s %10s %8s %10s %10s %8s %8s\n' "$format" "$qs" "$((qk / 1024))" "$qratio" \
        "$ps" "$pk" "$pratio" "$tratio"
done
echo "x input: peak memory over the input's size; time x: the editor's time over pandoc's"
