#!/usr/bin/env python3
"""Fails when a file under the given source folder includes one from a layer above its own.

    IncludeLayers.py SRC

Dependencies point one way: platform/ uses nothing of ours; model/ uses platform/; the feedback
functions and the tones of motion/ use platform/; app/ and engine/ use those and each other;
everything else (the views and their C++) may use anything. Both #include and Q_MOC_INCLUDE
count: the moc-generated code compiles into the same layer.
"""

import pathlib
import re
import sys

# The C++ of motion/ that plays feedback sits low, beside platform/, so models can call it.
FEEDBACK = {"motion/Feedback", "motion/Tones", "motion/SystemSounds"}

# What each low layer may use; a layer not listed may use every layer.
ALLOWED = {
    "platform": {"platform"},
    "model": {"platform", "model"},
    "feedback": {"platform", "feedback"},
    "app": {"platform", "model", "feedback", "app", "engine"},
    "engine": {"platform", "model", "feedback", "app", "engine"},
    "previews": {"platform", "model", "previews"},
}

INCLUDE = re.compile(r'^\s*(?:#\s*include\s*|Q_MOC_INCLUDE\s*\(\s*)"([^"]+)"', re.MULTILINE)


def layer(relative):
    """The layer of a path relative to the source folder ("engine/TriageModel.h")."""
    stem = relative.with_suffix("").as_posix()
    if stem in FEEDBACK:
        return "feedback"
    return relative.parts[0] if len(relative.parts) > 1 else "main"


def upward_includes(src):
    found = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in {".h", ".cpp"}:
            continue
        relative = path.relative_to(src)
        own = layer(relative)
        allowed = ALLOWED.get(own)
        if allowed is None:
            continue
        for name in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            # Includes are written from the source folder; a bare name is a neighbour.
            target = src / name if (src / name).exists() else path.parent / name
            if not target.exists():
                continue
            used = layer(target.resolve().relative_to(src.resolve()))
            if used not in allowed:
                found.append(f"{relative.as_posix()} ({own}) includes {name} ({used})")
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: IncludeLayers.py SRC")
    src = pathlib.Path(sys.argv[1])
    if not src.is_dir():
        sys.exit(f"{src} is not a folder")
    found = upward_includes(src)
    for line in found:
        print(f"upward include: {line}")
    if found:
        sys.exit(1)
    print("no include runs up the layers")


if __name__ == "__main__":
    main()
