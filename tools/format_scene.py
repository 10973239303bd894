#!/usr/bin/env python3
"""Writes scene and template files in the one layout the project keeps them in.

  tools/format_scene.py scenes/game.json scenes/templates/*.json     rewrite in place
  tools/format_scene.py --check scenes/*.json scenes/templates/*.json  exit 1 if any would change

Two-space indent; a value that fits in 100 columns stays on one line ("position": [0, 20, 0]);
scene objects with components, children or overrides are always spread out so the hierarchy
reads at a glance. Keys of objects and components come in one order (below); other keys keep
the order they have. Numbers are written as they were read (1.0 stays 1.0, 1 stays 1).
"""

import argparse
import json
import sys

WIDTH = 100
INDENT = "  "
TOP_KEYS = ["layers", "physics", "navigation", "objects"]
OBJECT_KEYS = ["instance", "name", "active", "layer", "position", "rotation", "scale",
               "sharesSaveKeys", "overrides", "components", "children"]
SPREAD_KEYS = ("components", "children", "overrides")


def is_scene_object(value):
    return isinstance(value, dict) and ("name" in value or "instance" in value)


def ordered(value, top=False):
    if isinstance(value, list):
        return [ordered(item) for item in value]
    if not isinstance(value, dict):
        return value
    if top:
        first = TOP_KEYS
    elif is_scene_object(value):
        first = OBJECT_KEYS
    elif "type" in value:
        first = ["type"]
    else:
        first = []
    keys = [key for key in first if key in value] + [key for key in value if key not in first]
    return {key: ordered(value[key]) for key in keys}


def one_line(value):
    return json.dumps(value, ensure_ascii=False, separators=(", ", ": "))


def spread(value):
    return is_scene_object(value) and any(key in value for key in SPREAD_KEYS)


def render(value, depth, prefix=""):
    """The lines of `value` at `depth`, the first one starting with `prefix` ("key": )."""
    pad = INDENT * depth
    line = one_line(value)
    if not spread(value) and len(pad) + len(prefix) + len(line) <= WIDTH:
        return [pad + prefix + line]
    if isinstance(value, list) and value:
        lines = [pad + prefix + "["]
        for i, item in enumerate(value):
            item_lines = render(item, depth + 1)
            if i + 1 < len(value):
                item_lines[-1] += ","
            lines += item_lines
        return lines + [pad + "]"]
    if isinstance(value, dict) and value:
        lines = [pad + prefix + "{"]
        items = list(value.items())
        for i, (key, item) in enumerate(items):
            item_lines = render(item, depth + 1, one_line(key) + ": ")
            if i + 1 < len(items):
                item_lines[-1] += ","
            lines += item_lines
        return lines + [pad + "}"]
    return [pad + prefix + line]


def format_text(text):
    value = json.loads(text)
    return "\n".join(render(ordered(value, top="objects" in value), 0)) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="change nothing; exit 1 if unformatted")
    parser.add_argument("files", nargs="+")
    arguments = parser.parse_args()
    unformatted = []
    for path in arguments.files:
        with open(path, encoding="utf-8") as file:
            text = file.read()
        try:
            formatted = format_text(text)
        except json.JSONDecodeError as error:
            print(f"{path}:{error.lineno}: not valid JSON: {error.msg}", file=sys.stderr)
            return 2
        if formatted == text:
            continue
        unformatted.append(path)
        if not arguments.check:
            with open(path, "w", encoding="utf-8") as file:
                file.write(formatted)
    if arguments.check and unformatted:
        print("not formatted: " + " ".join(unformatted), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
