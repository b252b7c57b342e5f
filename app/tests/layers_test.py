#!/usr/bin/env python3
"""layers_test.py APP-DIR: no folder under APP-DIR includes a header from a folder above it.

The layers, lowest first; a folder belongs to the layer of the longest path that starts it
(its tests/ folder with it). A quoted include is looked up among the files under APP-DIR:
beside the including file first, else by its path's end; one that is found nowhere there
(Qt, the engine, the bridge) is not a layer's.
"""
import os
import re
import sys

LAYERS = [["test_support", "platform"], ["model"], ["resources"], ["ui/kit"], ["ui"], ["entry"], [""]]

app = sys.argv[1]

def layer(folder):
    starts = [(len(p), i) for i, level in enumerate(LAYERS) for p in level
              if not p or folder == p or folder.startswith(p + "/")]
    return max(starts)[1]

sources = [os.path.relpath(os.path.join(d, f), app)
           for d, _, files in os.walk(app) for f in files if f.endswith((".h", ".cpp"))]
faults = []
for source in sources:
    here = os.path.dirname(source)
    with open(os.path.join(app, source), encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            included = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
            if not included or os.path.exists(os.path.join(app, here, included[1])):
                continue
            found = [s for s in sources if s == included[1] or s.endswith("/" + included[1])]
            if found and min(layer(os.path.dirname(f)) for f in found) > layer(here):
                faults.append(f"{source}:{number}: includes {included[1]} from {os.path.dirname(found[0])}")
print("\n".join(faults) or f"{len(sources)} files: no include from a folder above")
sys.exit(1 if faults else 0)
