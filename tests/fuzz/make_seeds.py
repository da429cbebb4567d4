#!/usr/bin/env python3
"""Makes the fuzz targets' seed inputs from the shipped catalogue and the test fixtures.

Writes tests/fuzz/corpus/<target>/seed-*; inputs of past findings (finding-*) are left as
they are. Run from anywhere after the fixtures change; needs only Python 3.
"""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
FIXTURES = ROOT / "tests" / "fixtures"
CORPUS = HERE / "corpus"

# The order of the size rules target's table of extensions.
RULES = ["jpg", "pcx", "png", "dds", "gif", "tga", "tif", "ogg", "au", "aif", "wma", "voc",
         "mid", "wmv", "smk", "bin", "bmp", "wav", "avi", "bik", "mp3", "xm", "jpeg"]
# Where the target puts the hit's window: index 0 is the source's start, 5 the window that
# ends at 2^32 - 1, 7 the last windows below 2^63.
WINDOW_AT_START, WINDOW_BELOW_4G, WINDOW_BELOW_2_63 = 0, 5, 7
SIZE_FIELDS = {"bmp": 2, "wav": 4, "avi": 4}


def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / ("seed-" + name)).write_bytes(data)


def size_rule_input(rule, data, window=WINDOW_AT_START, lead=0, tail=0, built_in=True,
                    size_offset=0):
    choices = bytes([RULES.index(rule), 0 if built_in else 1, window])
    choices += struct.pack("<H", lead) + struct.pack("<I", tail)[:3]
    choices += struct.pack("<H", 0) + struct.pack("<I", size_offset) + bytes([1, 0])
    assert len(choices) == 16
    return choices + data[:8192 - 16]


def catalogue_seeds():
    write("fuzz_catalogue", "shipped.ini", (ROOT / "Vantrelo.ini").read_bytes())
    fifty_one = "".join(f"[K{i}]\ntype=Audio\nheader_0={i:02X}\n" for i in range(51))
    write("fuzz_catalogue", "51-sections.ini", fifty_one.encode())
    full_list = "".join(f"[{i:02d}{'n' * 47}]\nheader_0=41\n" for i in range(40))
    write("fuzz_catalogue", "2000-byte-list.ini", full_list.encode())
    long_values = ("[BMP]\ntype=" + "t" * 1999 + "\nname=" + "n" * 2000 + "\nheader_0=4D" +
                   "7" * 1998 + "\nsizeoffset=-4\n")
    write("fuzz_catalogue", "long-values.ini", long_values.encode())
    odd = (b"\xef\xbb\xbf[A]B]\r\nheader_0=\"42\"\r\n[BM\x00P]\rheader_1='4d'\r[\xc9\xff]\n"
           b"header_9=-1\nsizeoffset=+7\n[..]\nheader_0=0x\n[a/b]\nheader_0=zz\n[]\n[X]\n")
    write("fuzz_catalogue", "odd-names.ini", odd)


def size_rule_seeds():
    media = FIXTURES / "media"
    for path in sorted(media.iterdir()):
        rule = path.suffix[1:]
        if rule not in RULES or rule == "bin":
            continue
        data = path.read_bytes()
        fixed = rule in SIZE_FIELDS
        offset = SIZE_FIELDS.get(rule, 0)
        write("fuzz_size_rules", path.name, size_rule_input(rule, data, built_in=not fixed,
                                                            size_offset=offset))
        # The same bytes straddling the window that ends at 2^32 - 1, and in the last
        # windows below 2^63.
        write("fuzz_size_rules", path.name + "-at-4g",
              size_rule_input(rule, data, WINDOW_BELOW_4G, 65535 - 100, 1000,
                              not fixed, offset))
        write("fuzz_size_rules", path.name + "-at-2^63",
              size_rule_input(rule, data, WINDOW_BELOW_2_63, 65535 - 300, 0, not fixed, offset))


# The structure walkers in registry order, as the size rules target picks them by its
# sixteenth byte: rerun this after the registry changes.
def walker_names():
    import re
    registry = (ROOT / "probes" / "structure_walkers.cpp").read_text()
    return re.findall(r'\{"([a-z0-9]+)", Walk', registry)


# The walkers with fixtures of their own, by the fixtures' extensions.
WALKED = {"psd": "psd", "psb": "psd", "ico": "ico", "cur": "ico", "it": "it", "s3m": "s3m",
          "mod": "mod", "db": "sqlite", "7z": "7z"}


def walker_input(walker, data, window=WINDOW_AT_START, lead=0):
    """The bytes at the hit, and the walker of that name over them."""
    choices = bytes([RULES.index("bin"), 0, window]) + struct.pack("<H", lead) + bytes(3)
    choices += bytes(2 + 4) + bytes([1, walker_names().index(walker)])
    assert len(choices) == 16
    return choices + data[:8192 - 16]


def walker_seeds():
    for folder in ("psd_ico", "tracker", "archives"):
        for path in sorted((FIXTURES / "walkers" / folder).iterdir()):
            walker = WALKED.get(path.suffix[1:])
            if walker is None:
                continue
            data = path.read_bytes()
            write("fuzz_size_rules", "walk-" + path.name, walker_input(walker, data))
            write("fuzz_size_rules", "walk-" + path.name + "-at-4g",
                  walker_input(walker, data, WINDOW_BELOW_4G, 65535 - 100))


def search_seeds():
    for folder in ("engine", "media"):
        for path in sorted((FIXTURES / folder).iterdir()):
            if path.suffix == ".sh":
                continue
            data = path.read_bytes()
            # Straddling the first window's end; the fixtures themselves are seeds too.
            write("fuzz_search", f"{folder}-{path.name}-at-edge", b"\x01\x64" + data[:12000 - 2])


if __name__ == "__main__":
    for old in CORPUS.glob("*/seed-*"):
        old.unlink()
    catalogue_seeds()
    size_rule_seeds()
    walker_seeds()
    search_seeds()
    for folder in sorted(CORPUS.iterdir()):
        print(folder.name, len(list(folder.iterdir())), "inputs")
