#!/usr/bin/env python3
"""The latency of `zem --watch`: from an image saved to the new archive in place.

    python3 bench/watch_latency.py [ZEM_BINARY] [--saves N] [--rename]

Copies examples/assets into a temporary folder, starts `ZEM_BINARY -v0 --watch
sprites.txt` there (default: build/zem), and saves hero.bmp N times (default 20),
alternating between two pictures, each time once the watcher has written the line of
the previous run. A save is written in place (open, write, close), or with --rename
as many editors do (a new file renamed over the image). The time of a save runs from
the end of the save to the moment the archive is a new file (its inode or time
changes; polled every half millisecond). Prints each time and the median, the
fastest and the slowest. The settling time zem waits before each run (100 ms) is part
of every time.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
POLL = 0.0005
DEADLINE = 10.0


def stamp(path):
    """What tells a new archive from the previous one: its inode and time."""
    try:
        info = os.stat(path)
    except FileNotFoundError:
        return None
    return (info.st_ino, info.st_mtime_ns)


def wait_for(condition, what):
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end:
        if condition():
            return time.monotonic()
        time.sleep(POLL)
    sys.exit(f"watch_latency: no {what} within {DEADLINE:.0f} s")


def run_lines(output_path):
    with open(output_path, "rb") as output:
        text = output.read()
    return text.count(b" completed: ") + text.count(b" failed: ")


def save(path, data, rename):
    if rename:
        fresh = os.path.join(os.path.dirname(path), "." + os.path.basename(path) + ".new")
        with open(fresh, "wb") as out:
            out.write(data)
        os.rename(fresh, path)
    else:
        with open(path, "wb") as out:
            out.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("zem", nargs="?", default=os.path.join(REPO, "build", "zem"))
    parser.add_argument("--saves", type=int, default=20)
    parser.add_argument("--rename", action="store_true")
    args = parser.parse_args()
    if not os.access(args.zem, os.X_OK):
        sys.exit(f"watch_latency: no program {args.zem} (make build first)")

    work = tempfile.mkdtemp(prefix="zem-watch-latency.")
    try:
        art = os.path.join(work, "art")
        shutil.copytree(os.path.join(REPO, "examples", "assets"), art)
        hero = os.path.join(art, "hero.bmp")
        archive = os.path.join(art, "sprites.ZEM")
        with open(hero, "rb") as picture:
            first = picture.read()
        # The same picture with one pixel of its last row changed.
        second = first[:-1] + bytes([first[-1] ^ 1])
        output_path = os.path.join(work, "watch.out")
        with open(output_path, "wb") as output:
            watcher = subprocess.Popen([args.zem, "-v0", "--watch", "sprites.txt"], cwd=art, stdout=output,
                                       stderr=subprocess.DEVNULL)
        try:
            wait_for(lambda: run_lines(output_path) >= 1, "first run")
            times = []
            for n in range(args.saves):
                before = stamp(archive)
                save(hero, second if n % 2 == 0 else first, args.rename)
                saved = time.monotonic()
                replaced = wait_for(lambda: stamp(archive) != before, "new archive")
                times.append((replaced - saved) * 1000.0)
                wait_for(lambda: run_lines(output_path) >= n + 2, "line after the run")
            runs = run_lines(output_path)
        finally:
            watcher.terminate()
            watcher.wait()
    finally:
        shutil.rmtree(work, ignore_errors=True)

    form = "rename" if args.rename else "in place"
    print(f"zem --watch, {args.saves} saves of examples/assets/hero.bmp ({form}):")
    print("  " + " ".join(f"{t:.1f}" for t in times) + " ms")
    print(f"  median {statistics.median(times):.1f} ms, fastest {min(times):.1f} ms, slowest {max(times):.1f} ms")
    print(f"  {runs} runs (the first and one per save)")


if __name__ == "__main__":
    main()
