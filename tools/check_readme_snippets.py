#!/usr/bin/env python3
"""Compiles every ```cpp block of a Markdown file, so that its snippets cannot rot.

Each block becomes one translation unit: its #include lines and top-level
function declarations and definitions stay at namespace scope, everything else becomes the body
of a function. Usage: check_readme_snippets.py README.md CXX -I... [flags...]
"""
import re
import subprocess
import sys
import tempfile

PRELUDE = "#include <cmath>\n#include <cstdio>\n#include <vector>\n"
DECL = re.compile(r"^[A-Za-z_][\w:<>,*& ]*[\s*&]\w+\s*\(\)\s*;")  # double Simulate();
FUNC = re.compile(r"^[A-Za-z_][\w:<>,*& ]*[\s*&]\w+\s*\([^;]*\)\s*(const\s*)?\{")


def translation_unit(block):
    top, body = [], []
    lines = block.split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("#include") or line.startswith("using ") or DECL.match(line):
            top.append(line)
        elif FUNC.match(line):
            depth = 0
            while True:
                depth += lines[i].count("{") - lines[i].count("}")
                top.append(lines[i])
                if depth <= 0:
                    break
                i += 1
        else:
            body.append(line)
        i += 1
    return PRELUDE + "\n".join(top) + "\nvoid ReadmeSnippet() {\n" + "\n".join(body) + "\n}\n"


def main():
    readme, cxx, flags = sys.argv[1], sys.argv[2], sys.argv[3:]
    text = open(readme, encoding="utf-8").read()
    blocks = re.findall(r"```cpp\n(.*?)```", text, re.S)
    if not blocks:
        print("no cpp blocks found")
        return 1
    failed = 0
    for n, block in enumerate(blocks, 1):
        with tempfile.NamedTemporaryFile("w", suffix=".cc", delete=False) as f:
            f.write(translation_unit(block))
            name = f.name
        r = subprocess.run([cxx, "-std=c++17", "-fsyntax-only", *flags, name],
                           capture_output=True, text=True)
        first = block.strip().split("\n")[0]
        if r.returncode != 0:
            failed += 1
            print(f"snippet {n} ({first}) does not compile:\n{r.stderr}")
        else:
            print(f"snippet {n} compiles: {first}")
    print(f"{len(blocks) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
