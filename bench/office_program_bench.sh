#!/usr/bin/env bash
# The figures of docs/performance.md's section on the office, archive, program, font, icon
# and link kinds: how many real files come back exact from a tar and an ext4 image that
# hold them among filler, the types their walkers name, and what --all does on random bytes
# and on a mix of real files with and without these rows.
#
#   bench/office_program_bench.sh [BUILD_DIR [WORK_DIR]]
#
# BUILD_DIR (default build) holds vantrelo-cli and bench/vantrelo-detected-types. WORK_DIR
# (default /tmp/vantrelo-office-program) receives the corpus
# (bench/make_office_program_corpus.sh, made once), its containers and the sources: RANDOM
# and MIX name 1 GiB sources to use (default WORK_DIR/random-1g.bin, made with vantrelo-bench
# random, and WORK_DIR/mix-1g.bin, made with bench/make_real_mix.py seed 1). Needs tar,
# mkfs.ext4 and debugfs (e2fsprogs), python3 and what the corpus script needs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
work=$(mkdir -p "${2:-/tmp/vantrelo-office-program}" && cd "${2:-/tmp/vantrelo-office-program}" && pwd)
cli=$build/vantrelo-cli
random=${RANDOM_SOURCE:-$work/random-1g.bin}
mix=${MIX_SOURCE:-$work/mix-1g.bin}
for tool in tar mkfs.ext4 debugfs python3; do
  command -v "$tool" >/dev/null || { echo "office_program_bench.sh: $tool is missing" >&2; exit 2; }
done
[ -d "$work/corpus" ] || "$here/make_office_program_corpus.sh" "$work/corpus" "$work/corpus-work"
new_rows=doc,rar,rar5,elf,exe,ttf,ttf8,ttfa,otf,ttc,woff,wof2,cab,chm,icns,lnk

echo "## Recovery from a tar and an ext4 image, with filler"
# The corpus's files in one folder, each after a filler file of 1 to 64 KiB of random bytes
# (and every third after one of zeros), in a seeded order.
rm -rf "$work/flat" "$work/containers" && mkdir -p "$work/flat" "$work/containers"
python3 - "$work/corpus" "$work/flat" > "$work/containers/names" <<'PY'
import os, random, shutil, sys
corpus, flat = sys.argv[1:3]
rng = random.Random(28)
files = [(kind, name) for kind in sorted(os.listdir(corpus))
         for name in sorted(os.listdir(os.path.join(corpus, kind)))]
rng.shuffle(files)
for n, (kind, name) in enumerate(files):
    size = rng.randrange(1024, 65536)
    filler = bytes(size) if n % 3 == 0 else rng.randbytes(size)
    open(os.path.join(flat, f"{n:04d}_filler.bin"), "wb").write(filler)
    ext = name.rsplit(".", 1)[-1]
    shutil.copy(os.path.join(corpus, kind, name), os.path.join(flat, f"{n:04d}.{ext}"))
    print(f"{n:04d}.{ext}\t{kind}_{name}")
PY
( cd "$work/flat" && tar --format=ustar -cf "$work/containers/files.tar" -- * )
size=$(( $(du -sk "$work/flat" | cut -f1) * 13 / 10 + 16384 ))
rm -f "$work/containers/files.ext4"
mkfs.ext4 -q -F -b 4096 -d "$work/flat" "$work/containers/files.ext4" "${size}k"
# How many runs of blocks each corpus file got in the image: one when its blocks follow each
# other on the disk as in the file, with no hole (mkfs.ext4 -d leaves blocks of zeros out).
python3 - "$work/containers/files.ext4" "$work/containers/names" "$work/flat" \
  > "$work/containers/files.ext4.runs" <<'PY'
import os, re, subprocess, sys
image, names_file, flat = sys.argv[1:4]
corpus_names = dict(line.rstrip("\n").split("\t") for line in open(names_file))
names = sorted(corpus_names)
commands = "".join(f'ex "/{n}"\n' for n in names)
out = subprocess.run(["debugfs", "-f", "-", image], input=commands, capture_output=True,
                     text=True).stdout
extents, current = {}, None
for line in out.splitlines():
    m = re.match(r'debugfs:\s+ex "/(.*)"', line)
    if m:
        current = m.group(1)
        extents[current] = []
        continue
    m = re.match(r"\s*(\d+)/\s*\d+\s+\d+/\s*\d+\s+(\d+)\s*-\s*(\d+)\s+(\d+)\s*-\s*(\d+)", line)
    # Leaf extents only (level 0 of a tree of depth 0, or the deepest level).
    if m and current is not None:
        extents[current].append(tuple(int(g) for g in m.groups()))
for n in names:
    blocks = (os.path.getsize(os.path.join(flat, n)) + 4095) // 4096
    leaves = sorted((l, le, p, pe) for depth, l, le, p, pe in extents.get(n, [])
                    if le - l == pe - p)
    runs = 1
    expected = 0
    for k, (l, le, p, pe) in enumerate(leaves):
        if l != expected or (k > 0 and p != leaves[k - 1][3] + 1):
            runs += 1
        expected = le + 1
    if expected < blocks:
        runs += 1
    print(f"{corpus_names[n]}\t{runs}")
PY
python3 "$here/office_program_recovery.py" "$cli" "$build/bench/vantrelo-detected-types" \
  "$work/corpus" "$work/containers/files.tar" \
  "$work/containers/files.ext4:$work/containers/files.ext4.runs"

echo
echo "## --all on 1 GiB of random bytes and of real files, without and with these rows"
[ -s "$random" ] || "$build/bench/vantrelo-bench" random "$random" 1073741824 1
[ -s "$mix" ] || python3 "$here/make_real_mix.py" "$mix" 1073741824 1
python3 - "$here/../Vantrelo.ini" "$work/without.ini" "$new_rows" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
leave = set(sys.argv[3].split(","))
sections = re.split(r"(?m)^(?=\[)", text)
open(sys.argv[2], "w").write("".join(s for s in sections if not s.startswith("[")
                                     or s[1:s.index("]")].lower() not in leave))
PY
for source in "$random" "$mix"; do
  cat "$source" > /dev/null
  # Run by run, one catalogue after the other, so that the load other work puts on the
  # machine falls on both alike: the median and the fastest of each.
  python3 - "$cli" "$work/without.ini" "$here/../Vantrelo.ini" "$source" "$work/out" \
    "${RUNS:-15}" <<'PY'
import statistics, subprocess, sys, time
cli, without, with_rows, source, out, runs = sys.argv[1:7]
times = {"without": [], "with": []}
for run in range(int(runs) + 2):
    for name, catalogue in (("without", without), ("with", with_rows)):
        start = time.perf_counter()
        subprocess.run([cli, "--catalogue", catalogue, "--all", "--dry-run", source, out],
                       check=True, stdout=subprocess.DEVNULL)
        if run >= 2:  # two warm-up rounds
            times[name].append(time.perf_counter() - start)
cells = [f"{name} median {statistics.median(t):.3f} s, fastest {min(t):.3f} s" for name, t in times.items()]
print(f"{source}: " + "; ".join(cells) + f" ({runs} runs each)")
PY
  # These kinds' files, the largest first: a stray giant would head the list.
  "$cli" --all --dry-run --report-refused --report "$work/report.jsonl" "$source" "$work/out" \
    > /dev/null
  python3 - "$work/report.jsonl" "$source" "$new_rows" <<'PY'
import bisect, collections, json, os, sys
new = set(sys.argv[3].split(","))
hits, files, kinds = collections.Counter(), [], collections.Counter()
for line in open(sys.argv[1]):
    r = json.loads(line)
    if r.get("type") == "hit" and r["kind"] in new:
        hits[r["kind"]] += 1
        if r["written"]:
            files.append((r["size"], r["kind"], r["offset"]))
listing = sys.argv[2] + ".files"
lies, starts = {}, []
if os.path.exists(listing):
    for row in open(listing):
        offset, size, path = row.rstrip("\n").split("\t", 2)
        lies[int(offset)] = (int(size), path)
    starts = sorted(lies)
where = collections.Counter()
for size, kind, offset in files:
    if not lies:
        where["no listing"] += 1
    elif lies.get(offset, (None,))[0] == size:
        where["a whole file of the mix"] += 1
    else:
        start = starts[bisect.bisect_right(starts, offset) - 1]
        inside = offset + size <= start + lies[start][0]
        where["inside one (an archive's member)" if inside else "past the file it starts in"] += 1
print(f"  hits: {dict(sorted(hits.items()))}; files: {len(files)} {dict(where)}")
for size, kind, offset in sorted(files, reverse=True)[:3]:
    path = lies.get(offset, (None, "inside another file"))[1] if lies else ""
    print(f"  largest: {kind} at {offset}, {size} bytes {path}")
PY
done
