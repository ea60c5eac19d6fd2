#!/usr/bin/env python3
"""Runs clang-tidy (the checks of .clang-tidy) over the repository's C++ sources of a build.

Usage: check-tidy.py BUILD_DIR [JOBS]

Only files git tracks are checked, with the compile commands of BUILD_DIR, in parallel; a
warning in them or in the repository's headers they include fails the run. A file that passed
is not checked again until it, a repository header it includes (as the build's own dependency
records tell), its compile command, .clang-tidy or clang-tidy itself changes: the passes are
kept in BUILD_DIR/tidy-passed.
"""
import concurrent.futures
import hashlib
import json
import os
import re
import subprocess
import sys

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))


def tracked(pattern):
    listed = subprocess.run(["git", "-C", ROOT, "ls-files", "-z", pattern], check=True,
                            capture_output=True, text=True).stdout
    return [name for name in listed.split("\0") if name]


def header_filter():
    """The repository's folders that hold headers, not a build folder inside the checkout
    (whose generated .moc files the tests include)."""
    folders = sorted({name.split("/")[0] for name in tracked("*.h") if "/" in name})
    def escape(text):  # for clang-tidy's POSIX regular expressions
        return re.sub(r"([.^$*+?()\[\]{}|\\])", r"\\\1", text)
    return "^" + escape(ROOT) + "/(" + "|".join(map(escape, folders)) + ")/"


def included_files(build):
    """Each compiled source's dependencies, from ninja's records of the last build."""
    out = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True,
                         text=True).stdout
    deps, current = {}, None
    for line in out.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            current = []
        elif current is not None:
            path = os.path.realpath(os.path.join(build, line.strip()))
            if not current:
                deps[path] = current
            current.append(path)
    return deps


def findings(output):
    """The lines of clang-tidy's findings in its output."""
    return [line for line in output.splitlines() if ": warning: " in line or ": error: " in line]


def digest(parts):
    h = hashlib.sha256()
    for part in parts:
        h.update(part if isinstance(part, bytes) else part.encode())
        h.update(b"\0")
    return h.hexdigest()


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b"(missing)"


def main():
    build = os.path.realpath(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()
    tidy = os.environ.get("CLANG_TIDY", "clang-tidy")
    version = subprocess.run([tidy, "--version"], check=True, capture_output=True,
                             text=True).stdout
    with open(os.path.join(build, "compile_commands.json")) as f:
        commands = {os.path.realpath(e["file"]): e["command"] for e in json.load(f)}
    sources = sorted({os.path.join(ROOT, name) for name in tracked("*.cpp")} & commands.keys())
    headers = header_filter()
    deps = included_files(build)
    common = [version, read(os.path.join(ROOT, ".clang-tidy"))]

    def key(source):
        ours = [p for p in deps.get(source, [source]) if p.startswith(ROOT + "/")]
        return digest(common + [commands[source]] + [p + "\0" for p in ours] +
                      [read(p) for p in ours])

    passed_file = os.path.join(build, "tidy-passed")
    passed = set(read(passed_file).decode(errors="replace").split()) \
        if os.path.exists(passed_file) else set()
    keys = {source: key(source) for source in sources}
    todo = [s for s in sources if keys[s] not in passed]

    def check(source):
        run = subprocess.run([tidy, "-p", build, "--quiet", f"--header-filter={headers}",
                              "--extra-arg=-Wno-unknown-warning-option", source],
                             capture_output=True, text=True)
        # clang-tidy counts the warnings it suppressed on stderr; only its findings matter.
        return source, run.returncode, run.stdout

    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for source, code, out in pool.map(check, todo):
            if code == 0 and not findings(out):
                passed.add(keys[source])
            else:
                failed.append(source)
                sys.stdout.write(out)
    current = {keys[s] for s in sources} & passed
    with open(passed_file + ".new", "w") as f:
        f.write("\n".join(sorted(current)) + "\n")
    os.replace(passed_file + ".new", passed_file)
    print(f"clang-tidy: {len(todo)} of {len(sources)} files checked, "
          f"{len(failed)} with findings")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
