#!/usr/bin/env bash
# Rows the shared peer matrix (run_matrix.sh) lacks, measured through its ptybench.py the same
# way: a real 120x40 pty, one key per write(), rounds interleaved and the editors' order rotated
# each round so that load on a shared machine falls on every editor alike.
#   pgdn-100k, pgdn-1m  only PgDn, 500 times from the top: output bytes and CPU per key
#   pgdn10ms-100k       the same at a 10 ms pace, slow enough that every editor draws every page
#   typemid-5mb         2000 characters typed in the middle of the one-line 5 MiB document
# Usage: bench/peer_rows.sh OUTDIR
#   env: ROUNDS [3], EDITORS ["quillory jstar joe nano vim"], QUILLORY [build-release/quillory],
#        DOCS [$TMPDIR/ptybench-docs, made by mkdoc.py], ONLY (regex on the row name),
#        PEER_BENCH [../shared/peer-bench beside the checkout], PY (a python3 that has pyte)
# Table: python3 bench/peer_rows_table.py OUTDIR/results.jsonl
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=${1:?usage: peer_rows.sh OUTDIR}
HARNESS=${PEER_BENCH:-$ROOT/../shared/peer-bench}
ROUNDS=${ROUNDS:-3}
read -r -a EDITORS <<<"${EDITORS:-quillory jstar joe nano vim}"
QUILLORY=${QUILLORY:-$ROOT/build-release/quillory}
DOCS=${DOCS:-${TMPDIR:-/tmp}/ptybench-docs}

if [ ! -f "$HARNESS/ptybench.py" ]; then
  echo "peer_rows.sh: no ptybench.py in $HARNESS; set PEER_BENCH to the peer-bench folder" >&2
  exit 2
fi
# The screen checks need pyte; a python3 earlier on PATH (pyenv, a venv) may lack Debian's.
if [ -z "${PY:-}" ]; then
  PY=python3
  if ! python3 -c 'import pyte' 2>/dev/null && /usr/bin/python3 -c 'import pyte' 2>/dev/null; then
    PY=/usr/bin/python3
  fi
fi
for f in doc-100k doc-1m line-5mb; do
  if [ ! -f "$DOCS/$f.txt" ]; then
    echo "peer_rows.sh: $DOCS/$f.txt missing; run: $PY $HARNESS/mkdoc.py $DOCS" >&2
    exit 2
  fi
done
mkdir -p "$OUT/logs" "$OUT/screens"
declare -A DOCNAME=([100k]=doc-100k [1m]=doc-1m [5mb]=line-5mb)
tail_of() { "$PY" -c "import sys; sys.path.insert(0, '$HARNESS'); import ptybench; print(ptybench.words_text($1)[-14:].strip())"; }

# Every editor reaches the middle of the long line the same way: a search for a phrase that first
# occurs there. A column jump would be exact, but not every peer has one, and the search leaves
# the cursor within a phrase's length of the middle in all of them. Letters and spaces only, so
# no editor reads it as a pattern; first occurrence checked ignoring case, as nano searches.
middle_phrase() {
  "$PY" - "$1" <<'EOF'
import re, sys
data = open(sys.argv[1], encoding="ascii").read().rstrip("\n")
low = data.lower()
i = len(data) // 2
while i < len(data) and data[i - 1] != " ":
    i += 1
while i < len(data):
    phrase = " ".join(data[i:i + 80].split(" ")[:3])
    if re.fullmatch(r"[a-z ]+", phrase) and low.find(phrase) == i:
        print(phrase)
        sys.exit(0)
    i = data.index(" ", i) + 1
sys.exit("no phrase found near the middle")
EOF
}
PHRASE=$(middle_phrase "$DOCS/line-5mb.txt") || exit 2

setup_editor() {  # $1 editor: command, marker and quit keys as run_matrix.sh has them
  INSERT=""
  case $1 in
    nano)  CMD=(nano '{file}');  MARKER='[ Read '
           FIND="<C-w><settle>$PHRASE<Enter>"; QUIT='<C-x><settle>n' ;;
    vim)   CMD=(vim '{file}');   MARKER='L, '
           FIND="/$PHRASE<Enter><settle>"; INSERT='i'; QUIT='<Esc><settle>:q!<Enter>' ;;
    # joe and jstar ask for options after the text; Enter takes none.
    joe)   CMD=(joe '{file}');   MARKER="Joe's Own Editor"
           FIND="<C-k>f<settle>$PHRASE<Enter><settle><Enter>"; QUIT='<C-c><settle>y' ;;
    jstar) CMD=(jstar '{file}'); MARKER="Joe's Own Editor"
           FIND="<C-q>f<settle>$PHRASE<Enter><settle><Enter>"; QUIT='<C-k>q<settle>y' ;;
    quillory) CMD=("$QUILLORY" '{file}'); MARKER='lines)'
           FIND="<C-q>f<settle>$PHRASE<Enter><settle><Enter>"; QUIT='<C-k>x' ;;
    *) echo "unknown editor $1" >&2; return 1 ;;
  esac
}

# name workload size keys interval
MEAS=(
  "pgdn-100k PGDN 100k - 2"
  "pgdn-1m PGDN 1m - 2"
  "pgdn10ms-100k PGDN 100k - 10"
  "typemid-5mb MID 5mb 2000 2"
)

for ((round = 0; round < ROUNDS; round++)); do
  for m in "${MEAS[@]}"; do
    read -r name w size nkeys iv <<<"$m"
    [ -n "${ONLY:-}" ] && ! [[ $name =~ $ONLY ]] && continue
    n=${#EDITORS[@]}
    for ((k = 0; k < n; k++)); do
      ed=${EDITORS[$(((k + round) % n))]}
      setup_editor "$ed" || continue
      txt="$DOCS/${DOCNAME[$size]}.txt"
      # An address-space guard so a runaway editor cannot take the machine down.
      cmd=(prlimit --as=8000000000 -- "${CMD[@]}")
      args=(--copy "$txt" --marker "$MARKER" --quit "$QUIT" --runs 1
            --interval-ms "$iv" --phase-timeout 120
            --label "$name/$ed" --tag "editor=$ed" --tag "workload=$w" --tag "size=$size"
            --tag "meas=$name" --tag "interval_ms=$iv" --tag "round=$round"
            --tag "loadavg=$(cut -d' ' -f1-3 /proc/loadavg)"
            --json "$OUT/results.jsonl" --dump-screen "$OUT/screens")
      case $w in
        PGDN) args+=(--keys '<PgDn*500>') ;;
        MID) args+=(--pre "$FIND<settle>$INSERT" --keys "<words:$nkeys>"
                    --expect "$(tail_of "$nkeys")") ;;
      esac
      printf '%s round %d %s %s load %s\n' "$(date +%T)" "$round" "$name" "$ed" "$(cut -d' ' -f1 /proc/loadavg)" | tee -a "$OUT/run.log"
      "$PY" "$HARNESS/ptybench.py" "${args[@]}" -- "${cmd[@]}" > "$OUT/logs/last.txt" 2>&1
      cat "$OUT/logs/last.txt" >> "$OUT/logs/${name}_${ed}.txt"
      grep -h '^problems\|^CPU us\|^settled\|^phase output\|^CPU %' "$OUT/logs/last.txt" | sed 's/^/    /' | tee -a "$OUT/run.log"
    done
  done
done
