#!/usr/bin/env python3
"""Prints the rows the benchmark programs wrote (one JSON object a line) as one table,
with the machine they were measured on."""

import json
import os
import platform
import sys


def cpu_model():
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def number(value):
    if value is None:
        return ""
    if abs(value) >= 100:
        return f"{value:.0f}"
    if abs(value) >= 10:
        return f"{value:.1f}"
    return f"{value:.3g}"


def main():
    rows = []
    with open(sys.argv[1]) as results:
        for line in results:
            line = line.strip()
            if line.startswith("{"):
                rows.append(json.loads(line))
    print(f"machine: {os.cpu_count()} CPUs, {cpu_model()}, Linux {platform.release()}")
    header = ["section", "figure", "unit", "median", "p90", "ratio", "goal", "met", "note"]
    table = [header]
    for row in rows:
        table.append([row["section"], row["figure"], row["unit"], number(row["median"]), number(row.get("p90")),
                      number(row.get("ratio")), row.get("goal", ""), row.get("met", ""), row.get("note", "")])
    widths = [max(len(r[i]) for r in table) for i in range(len(header))]
    for index, r in enumerate(table):
        print(" | ".join(cell.ljust(widths[i]) for i, cell in enumerate(r)).rstrip())
        if index == 0:
            print("-+-".join("-" * w for w in widths))


if __name__ == "__main__":
    main()
