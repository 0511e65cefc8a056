#!/usr/bin/env python3
"""Holds the libraries' links to their includes.

Each bd_library in engine/CMakeLists.txt and game/CMakeLists.txt names, after DEPS, the libraries
its folders include from; a link is public, so one that comes through a named library (engine_data
through engine_anim) need not be named again. This fails when a folder includes from a library its
own does not reach through its links (the build only works because something else happens to link
it), when a library names one it includes nothing from, when the links go round in a circle, or
when engine/ includes game/.

  scripts/check-deps.py           checks, and names every fault
  scripts/check-deps.py --graph   prints the links as they are, one library a line
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
LAYERS = ("engine", "game")
INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:engine|game)/[^/"]+)/', re.M)
LIBRARY = re.compile(r"\bbd_library\(([^)]*)\)", re.S)


def libraries():
    """{name: (layer, [folders], [our libraries it links])} from the bd_library calls."""
    found = {}
    for layer in LAYERS:
        text = re.sub(r"#[^\n]*", "", (ROOT / layer / "CMakeLists.txt").read_text())
        for call in LIBRARY.finditer(text):
            words = call.group(1).split()
            name, section, dirs, deps = words[0], None, [], []
            for w in words[1:]:
                if w in ("DIRS", "DEPS", "SYSTEM_INCLUDES"):
                    section = w
                elif section == "DIRS":
                    dirs.append(f"{layer}/{w}")
                elif section == "DEPS":
                    deps.append(w)
            found[name] = (layer, dirs, deps)
    return found


def includes(folders):
    """{included folder: first file that includes it} over every source below the folders."""
    seen = {}
    for folder in folders:
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for target in INCLUDE.findall(path.read_text(errors="replace")):
                seen.setdefault(target, path.relative_to(ROOT).as_posix())
    return seen


def cycles(graph):
    """Each circle of links once, as a list of names."""
    found, state, stack = [], {}, []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in graph.get(node, ()):
            if state.get(nxt) == "open":
                found.append(stack[stack.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node)
    return found


def reach(links, name):
    """Every library `name` links, directly or through the public links of those."""
    seen, todo = set(), list(links.get(name, ()))
    while todo:
        lib = todo.pop()
        if lib not in seen:
            seen.add(lib)
            todo.extend(links.get(lib, ()))
    return seen


def main():
    libs = libraries()
    owner = {folder: name for name, (_, dirs, _) in libs.items() for folder in dirs}
    # The aggregates (engine, game) stand for everything: a library names what it uses instead.
    links = {name: [d for d in deps if d in libs or d in LAYERS] for name, (_, _, deps) in libs.items()}
    if "--graph" in sys.argv:
        for name in libs:
            print(f"{name} -> {' '.join(links[name]) or '(none of ours)'}")
        print(f"{sum(len(v) for v in links.values())} links")
        return 0

    faults = []
    for name, (layer, dirs, _) in libs.items():
        needed = {}
        for folder, where in includes(dirs).items():
            if layer == "engine" and folder.startswith("game/"):
                faults.append(f"{where}: engine/ never includes game/ ({folder})")
                continue
            lib = owner.get(folder)
            if lib is None:
                faults.append(f"{where}: includes {folder}/, which no bd_library builds")
            elif lib != name:
                needed.setdefault(lib, where)
        for dep in links[name]:
            if dep in LAYERS:
                faults.append(f"{name} links all of {dep}/; name the libraries it includes from instead")
        reached = reach(links, name)
        for lib, where in sorted(needed.items()):
            if lib not in reached:
                faults.append(f"{where} includes from {lib}, which {name} does not link: add it to {name}'s DEPS")
        for dep in links[name]:
            if dep in libs and dep not in needed:
                faults.append(f"{name} links {dep} but includes nothing from it: take it out of {name}'s DEPS")
    for circle in cycles(links):
        faults.append("the links go round in a circle: " + " -> ".join(circle))

    for f in faults:
        print("check-deps: " + f, file=sys.stderr)
    if faults:
        print(f"check-deps: {len(faults)} fault(s) in engine/CMakeLists.txt or game/CMakeLists.txt", file=sys.stderr)
        return 1
    print(f"check-deps: {len(libs)} libraries, {sum(len(v) for v in links.values())} links, each one included from")
    return 0


if __name__ == "__main__":
    sys.exit(main())
