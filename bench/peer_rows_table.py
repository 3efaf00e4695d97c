#!/usr/bin/env python3
"""The peer table for bench/peer_rows.sh's rows, printed by the shared harness's table.py so
the figures read exactly like the matrix's (medians, min-max, Quillory's ratio to the best peer).
Given a results file that also holds run_matrix.sh rows, those are printed too.

Usage: peer_rows_table.py RESULTS.jsonl   (env PEER_BENCH: the peer-bench folder, default
../shared/peer-bench beside the checkout)"""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HARNESS = os.environ.get("PEER_BENCH", os.path.join(ROOT, "..", "shared", "peer-bench"))

NEW_ROWS = [  # label, measurement, figure, format: as table.ROWS
    ("PgDn only, output KiB for 500 keys, 100k", "pgdn-100k", "phase_out_kb", "{:.0f}"),
    ("PgDn only, output KiB for 500 keys, 1M", "pgdn-1m", "phase_out_kb", "{:.0f}"),
    ("PgDn only at 10 ms pace, output KiB for 500 keys, 100k", "pgdn10ms-100k", "phase_out_kb",
     "{:.0f}"),
    ("PgDn only µs/key, 100k", "pgdn-100k", "cpu_us_per_key", "{:.0f}"),
    ("PgDn only µs/key, 1M", "pgdn-1m", "cpu_us_per_key", "{:.0f}"),
    ("PgDn only µs/key at 10 ms pace, 100k", "pgdn10ms-100k", "cpu_us_per_key", "{:.0f}"),
    ("typing in the middle of the 5 MiB line µs/key", "typemid-5mb", "cpu_us_per_key", "{:.0f}"),
]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    if not os.path.isfile(os.path.join(HARNESS, "table.py")):
        sys.exit(f"no table.py in {HARNESS}; set PEER_BENCH to the peer-bench folder")
    sys.path.insert(0, HARNESS)
    sys.dont_write_bytecode = True  # the harness folder is shared; leave no cache in it
    import table

    present = {meas for meas, _ in table.load(sys.argv[1])}
    # Only rows with figures: a file of these rows alone would otherwise print the whole
    # matrix as dashes.
    table.ROWS = [r for r in table.ROWS + NEW_ROWS if r[1] in present]
    table.main()


if __name__ == "__main__":
    main()
