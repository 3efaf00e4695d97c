#!/usr/bin/env bash
# Checks that includes under src/ run one way through the layers and that no two modules include
# each other, directly or round a longer loop. A module is a folder/name pair of .h and .cpp.
#
#   rank 0  platform
#   rank 1  state
#   rank 2  document
#   rank 3  wrap, files, config
#   rank 4  print, tools, export
#   rank 5  input, screen
#   rank 6  shell
#
# A module may include modules of its own rank or lower. Prints every offending include and
# exits 1; tests/ and bench/ are not checked.
#
# Usage: scripts/check_layers.sh [src-dir]
set -euo pipefail
src=${1:-"$(cd "$(dirname "$0")/.." && pwd)/src"}
src=${src%/}
[ -d "$src" ] || { echo "check_layers: no folder $src" >&2; exit 2; }

# One line per quoted include: path:line:text.
grep -rn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' \
    "$src" | sort -t: -k1,1 -k2,2n |
awk -v src="$src/" '
BEGIN {
    n = split("platform:0 state:1 document:2 wrap:3 files:3 config:3 print:4 tools:4 export:4 input:5 screen:5 shell:6",
              pairs, " ")
    for (i = 1; i <= n; i++) {
        split(pairs[i], kv, ":")
        rank[kv[1]] = kv[2] + 0
    }
    problems = 0
    includes = 0
    nodes = 0
    edgeCount = 0
}

function moduleOf(path) {
    sub(/\.(h|cpp)$/, "", path)
    return path
}

function folderOf(module) {
    return substr(module, 1, index(module, "/") - 1)
}

function addNode(m) {
    if (!(m in nodeIndex)) {
        nodes++
        nodeIndex[m] = nodes
        nodeName[nodes] = m
        outCount[nodes] = 0
    }
}

{
    # path:line:#include "target"
    first = index($0, ":")
    path = substr($0, 1, first - 1)
    rest = substr($0, first + 1)
    second = index(rest, ":")
    line = substr(rest, 1, second - 1)
    text = substr(rest, second + 1)
    q1 = index(text, "\"")
    target = substr(text, q1 + 1)
    target = substr(target, 1, index(target, "\"") - 1)
    rel = substr(path, length(src) + 1)
    where = "src/" rel ":" line

    from = moduleOf(rel)
    to = moduleOf(target)
    if (from == to) next
    includes++
    fromFolder = folderOf(from)
    toFolder = folderOf(to)
    if (!(fromFolder in rank)) {
        printf "%s: folder \"%s\" has no layer\n", where, fromFolder
        problems++
        next
    }
    if (!(toFolder in rank)) {
        printf "%s: includes \"%s\", outside every layer\n", where, target
        problems++
        next
    }
    if (rank[toFolder] > rank[fromFolder]) {
        printf "%s: upward include of \"%s\" (%s is rank %d, %s rank %d)\n", where, target,
               fromFolder, rank[fromFolder], toFolder, rank[toFolder]
        problems++
    }
    addNode(from)
    addNode(to)
    key = nodeIndex[from] SUBSEP nodeIndex[to]
    if (!(key in edgeWhere)) {
        edgeWhere[key] = where " includes \"" target "\""
        a = nodeIndex[from]
        outCount[a]++
        out[a, outCount[a]] = nodeIndex[to]
    }
}

# Tarjan: every strongly connected component of more than one module is a cycle.
function visit(v,    i, w) {
    counter++
    order[v] = counter
    low[v] = counter
    stackSize++
    stack[stackSize] = v
    onStack[v] = 1
    for (i = 1; i <= outCount[v]; i++) {
        w = out[v, i]
        if (!(w in order)) {
            visit(w)
            if (low[w] < low[v]) low[v] = low[w]
        } else if (onStack[w] && order[w] < low[v]) {
            low[v] = order[w]
        }
    }
    if (low[v] == order[v]) {
        size = 0
        do {
            w = stack[stackSize]
            stackSize--
            onStack[w] = 0
            size++
            member[size] = w
            component[w] = v
        } while (w != v)
        if (size > 1) reportCycle(v, size)
    }
}

# Prints the modules that include each other round a loop, and the shortest loop through one of
# them (found breadth first) with the include behind every step.
function reportCycle(root, size,    i, j, k, a, names, head, tail, found, steps) {
    names = ""
    for (i = size; i >= 1; i--) names = names (names == "" ? "" : ", ") nodeName[member[i]]
    printf "include cycle between modules {%s}:\n", names
    split("", parent)
    head = 1
    tail = 1
    queue[1] = root
    parent[root] = 0
    found = 0
    while (head <= tail && !found) {
        a = queue[head++]
        for (j = 1; j <= outCount[a] && !found; j++) {
            k = out[a, j]
            if (component[k] != root) continue
            if (k == root) {
                found = a
            } else if (!(k in parent)) {
                parent[k] = a
                queue[++tail] = k
            }
        }
    }
    # The chain from the last module back to the root, then printed root first.
    steps = 0
    for (a = found; a != 0; a = parent[a]) chain[++steps] = a
    for (i = steps; i >= 2; i--) printf "  %s\n", edgeWhere[chain[i] SUBSEP chain[i - 1]]
    printf "  %s\n", edgeWhere[chain[1] SUBSEP root]
    problems++
}

END {
    counter = 0
    stackSize = 0
    for (v = 1; v <= nodes; v++) if (!(v in order)) visit(v)
    if (problems > 0) {
        printf "check_layers: %d problem(s) in the includes of src/\n", problems
        exit 1
    }
    printf "check_layers: %d includes between %d modules follow the layers, no cycles\n",
           includes, nodes
}
'
