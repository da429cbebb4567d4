#!/usr/bin/env python3
"""How many files in two pieces vantrelo-cli writes back whole, and whether it ever joins
wrongly.

    bench/two_piece_recovery.py CLI [--block 4096|512] [--files DIR] [--per-kind N] [--seed S]

Lays an image the way a file system stores files in blocks of BLOCK bytes: real Ogg, PNG
and JPEG files in two pieces (cut at a random block boundary of the file, the second piece
1 to 64 blocks further on), and between and around them one-piece controls of every kind
of DIR (default /tmp/two_piece_corpus/files, made by bench/two_piece_corpus.sh from Debian
packages' documentation and data; bench/real_variants_corpus.sh makes another): whole
files, a truncated file of the same kind as a decoy, blocks of other files, zeros and
random bytes in the gaps. Each file's last block is padded with zeros. Then carves it with
--all, with rejoining and with --no-rejoin, and counts the originals written back byte for
byte, by kind and by pieces, and every written file in two pieces that is no original (a
wrong join), or the same bytes as another file written (a truncated copy of a file's
start, joined to that file's second piece); and what rejoining cost: the two runs' times,
and the difference for each JPEG file in two pieces (each of them, and each decoy, gets a
look).
"""
import argparse
import hashlib
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

KINDS = ("ogg", "png", "jpg")


def blocks_of(data, block):
    return data + bytes(-len(data) % block)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("--block", type=int, default=4096)
    parser.add_argument("--files", default="/tmp/two_piece_corpus/files")
    parser.add_argument("--per-kind", type=int, default=40)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep", help="keep the image and the outputs in this folder")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    block = args.block

    by_kind = {}
    for name in sorted(os.listdir(args.files)):
        kind = name.rsplit(".", 1)[-1].lower()
        with open(os.path.join(args.files, name), "rb") as f:
            data = f.read()
        if 2 * block <= len(data) <= 4 << 20:
            by_kind.setdefault(kind, []).append(data)
    for kind in KINDS:
        if len(by_kind.get(kind, [])) < 4:
            sys.exit(f"two_piece_recovery.py: {args.files} has too few .{kind} files")
    # Every kind's files; the two-piece ones and the one-piece controls of the kinds looked
    # at are apart: half of each kind (at most --per-kind) in two pieces.
    two_piece, controls = [], []
    for kind in KINDS:
        count = min(args.per_kind, len(by_kind[kind]) // 2)
        files = rng.sample(by_kind[kind], 2 * count)
        two_piece += [(kind, f) for f in files[:count]]
        controls += [(kind, f) for f in files[count:]]
    others = [(k, f) for k, files in by_kind.items() if k not in KINDS for f in rng.sample(files, min(20, len(files)))]
    controls += others
    rng.shuffle(two_piece)
    rng.shuffle(controls)

    image = bytearray(16 * block)
    originals = {}  # sha256: (kind, pieces)
    where = {}  # sha256 of a file in two pieces: its offset, cut, second piece's start, size

    def lay(data):
        image.extend(blocks_of(data, block))

    def filler(blocks):
        choice = rng.randrange(4)
        if choice == 0:
            return bytes(blocks * block)
        if choice == 1:
            return rng.randbytes(blocks * block)
        other = rng.choice(others or controls)[1]
        start = rng.randrange(max(1, len(other) // block)) * block
        return (other[start:] + bytes(blocks * block))[: blocks * block]

    for kind, data in two_piece:
        cut = rng.randrange(1, (len(data) - 1) // block + 1) * block
        originals[hashlib.sha256(data).hexdigest()] = (kind, 2)
        laid_at = len(image)
        image.extend(data[:cut])
        what = rng.randrange(3)
        if what == 0 and controls:  # a whole file between the pieces
            other_kind, other = controls.pop()
            originals[hashlib.sha256(other).hexdigest()] = (other_kind, 1)
            lay(other)
            image.extend(filler(rng.randrange(0, 8)))
        elif what == 1:  # a truncated file of the same kind as a decoy
            decoy = rng.choice(by_kind[kind])
            image.extend(blocks_of(decoy[: rng.randrange(1, max(2, len(decoy) // block)) * block], block))
            image.extend(filler(rng.randrange(0, 8)))
        else:
            image.extend(filler(rng.randrange(1, 65)))
        where[hashlib.sha256(data).hexdigest()] = (laid_at, cut, len(image) - laid_at, len(data))
        lay(data[cut:])
        if rng.randrange(2) and controls:
            other_kind, other = controls.pop()
            originals[hashlib.sha256(other).hexdigest()] = (other_kind, 1)
            lay(other)
    for other_kind, other in controls:
        originals[hashlib.sha256(other).hexdigest()] = (other_kind, 1)
        lay(other)
        image.extend(filler(rng.randrange(0, 3)))
    image.extend(bytes(16 * block))

    work = args.keep or tempfile.mkdtemp(prefix="vantrelo-two-pieces-")
    os.makedirs(work, exist_ok=True)
    path = os.path.join(work, f"image-{block}.bin")
    with open(path, "wb") as f:
        f.write(image)
    print(f"# Two pieces in {block}-byte blocks: {len(image) >> 20} MiB, "
          f"{sum(1 for v in originals.values() if v[1] == 2)} files in two pieces, "
          f"{sum(1 for v in originals.values() if v[1] == 1)} in one (seed {args.seed})")
    seconds = {}
    for label, extra in (("rejoining", []), ("--no-rejoin", ["--no-rejoin"])):
        out = os.path.join(work, "out")
        shutil.rmtree(out, ignore_errors=True)
        report = os.path.join(work, "report.jsonl")
        started = time.monotonic()
        subprocess.run([args.cli, "--all", "-q", "--report", report] + extra + [path, out], check=True)
        seconds[label] = time.monotonic() - started
        written = {}
        joined = []
        copies = {}
        with open(report) as f:
            for line in f:
                hit = json.loads(line)
                if hit.get("type") == "hit" and hit.get("written"):
                    written[hit["sha256"]] = hit
                    copies[hit["sha256"]] = copies.get(hit["sha256"], 0) + 1
                    if hit.get("pieces"):
                        joined.append(hit)
        print(f"\n{label}:")
        print(f"  {'kind':5} {'pieces':6} {'files':>5} {'exact':>5} {'share':>6}")
        for kind in sorted({v[0] for v in originals.values()}):
            for pieces in (2, 1):
                shas = [s for s, v in originals.items() if v == (kind, pieces)]
                if not shas:
                    continue
                exact = sum(1 for s in shas if s in written)
                print(f"  {kind:5} {pieces:6} {len(shas):5} {exact:5} {exact / len(shas):6.0%}")
        for sha, (kind, pieces) in sorted(originals.items(), key=lambda item: where.get(item[0], (0,))):
            if pieces == 2 and sha in where and sha not in written and not extra:
                offset, cut, resume, size = where[sha]
                print(f"    missed: {kind} at {offset}, {size} bytes, cut at {cut}, "
                      f"the rest {resume} bytes on")
        wrong = [h for h in joined if h["sha256"] not in originals]
        again = sum(1 for h in joined if copies[h["sha256"]] > 1)
        print(f"  joined: {len(joined)}, of them no original (wrong joins): {len(wrong)}; "
              f"the same bytes as another file written: {again}")
        laid = {offset: (cut, resume, size) for offset, cut, resume, size in where.values()}
        for hit in wrong:
            truth = laid.get(hit["offset"])
            told = f", the file's own: cut at {truth[0]}, the rest {truth[1]} bytes on, {truth[2]} bytes" if truth else ""
            print(f"    WRONG JOIN {hit['kind']} at {hit['offset']}: {hit['pieces']}{told}")
    jpegs = sum(1 for kind, pieces in originals.values() if (kind, pieces) == ("jpg", 2))
    extra = seconds["rejoining"] - seconds["--no-rejoin"]
    print(f"\ntime: rejoining {seconds['rejoining']:.2f} s, --no-rejoin {seconds['--no-rejoin']:.2f} s; "
          f"{1000 * extra / max(1, jpegs):.0f} ms more for each of the {jpegs} JPEG files in two pieces")
    if not args.keep:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
