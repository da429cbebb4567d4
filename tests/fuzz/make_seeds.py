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
    # The list's room since it holds 256: one section more, and names of the longest kept
    # length that fill its buffer.
    over = "".join(f"[K{i}]\ntype=Audio\nheader_0={i % 256:02X}\n" for i in range(257))
    write("fuzz_catalogue", "257-sections.ini", over.encode())
    full_names = "".join(f"[{i:03d}{'n' * 46}]\nheader_0=41\n" for i in range(256))
    write("fuzz_catalogue", "full-name-list.ini", full_names.encode())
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


# The walkers of the variants' fixtures, by file-name suffix (ID-field Targa files by name).
VARIANT_WALKERS = {".tga": "tga", ".wav": "riff", ".aiff": "aiff", ".mp3": "mp3",
                   ".webp": "webp"}
# The walkers of the Photoshop, icon, tracker and archive fixtures, by file-name suffix.
FORMAT_WALKERS = {".psd": "psd", ".psb": "psd", ".ico": "ico", ".cur": "ico", ".it": "it",
                  ".s3m": "s3m", ".mod": "mod", ".db": "sqlite", ".7z": "7z",
                  ".doc": "ole", ".xls": "ole", ".ppt": "ole", ".msi": "ole", ".msg": "ole",
                  ".o": "elf", ".so": "elf", ".elf": "elf", ".exe": "pe", ".dll": "pe",
                  ".sys": "pe", ".efi": "pe", ".ttf": "sfnt", ".otf": "sfnt", ".ttc": "ttc",
                  ".woff": "woff", ".woff2": "woff2", ".rar": "rar", ".cab": "cab",
                  ".chm": "chm", ".icns": "icns", ".lnk": "lnk",
                  ".ts": "mpegts", ".m2ts": "mpegts", ".mpg": "mpegps", ".vob": "mpegps",
                  ".flv": "flv", ".swf": "swf", ".heic": "heic", ".avif": "avif", ".jp2": "jp2",
                  ".jpx": "jp2", ".j2k": "j2k", ".mov": "qt"}


def walker_names():
    """The registry's walker names in its order, which the target indexes by input byte 15."""
    text = (ROOT / "probes" / "structure_walkers.cpp").read_text()
    table = text[text.index("kWalkers[] = {"):text.index("};", text.index("kWalkers[] = {"))]
    return [part.split('"')[1] for part in table.split("{")[2:]]


def walker_seeds():
    names = walker_names()
    for path in sorted((FIXTURES / "walkers" / "variants").iterdir()):
        walker = VARIANT_WALKERS.get(path.suffix)
        if walker is None:
            continue
        if walker == "tga" and "_id" in path.name:
            walker = "tgaid"
        data = bytearray(size_rule_input("bin", path.read_bytes()))
        data[15] = names.index(walker)
        write("fuzz_size_rules", "walker-" + path.name, bytes(data))
    # The Photoshop, icon, tracker and archive fixtures, each also across the window that
    # ends at 2^32 - 1.
    for folder in ("psd_ico", "tracker", "sqlite_7z", "office", "programs", "fonts", "packs",
                   "icns_lnk", "broadcast", "heif_jp2", "quicktime"):
        for path in sorted((FIXTURES / "walkers" / folder).iterdir()):
            walker = FORMAT_WALKERS.get(path.suffix)
            if walker is None:
                continue
            for name, window, lead in ((path.name, WINDOW_AT_START, 0),
                                       (path.name + "-at-4g", WINDOW_BELOW_4G, 65535 - 100)):
                data = bytearray(size_rule_input("bin", path.read_bytes(), window, lead))
                data[14], data[15] = 1, names.index(walker)  # the hit at the first byte
                write("fuzz_size_rules", "walker-" + name, bytes(data))


def new_kind_seeds():
    # The structure walkers' own fixtures, hit at their first byte (the rest-of-source rule
    # beside them): at the source's start, straddling the window that ends at 2^32 - 1, and
    # in the last windows below 2^63. Every walker goes over each input.
    for group in ("zip", "pdf", "isobmff", "flac", "matroska"):
        for path in sorted((FIXTURES / "walkers" / group).iterdir()):
            if path.suffix in (".sh", ".py"):
                continue
            data = path.read_bytes()
            name = f"walker-{path.name}"
            write("fuzz_size_rules", name, size_rule_input("bin", data))
            write("fuzz_size_rules", name + "-at-4g",
                  size_rule_input("bin", data, WINDOW_BELOW_4G, 65535 - 100, 1000))
            write("fuzz_size_rules", name + "-at-2^63",
                  size_rule_input("bin", data, WINDOW_BELOW_2_63, 65535 - 300, 0))


def compressed_seeds():
    # The compressed streams, whole, cut short and with a byte changed a third of the way in,
    # each walked by its own walker (and by every other) at its first byte; the archives and
    # streams also as whole searches, which decode them.
    names = walker_names()
    walkers = {".gz": "gzip", ".zlib": "zlib", ".bz2": "bzip2", ".xz": "xz", ".lzma": "lzma",
               ".zst": "zstd", ".lz4": "lz4"}
    for path in sorted((FIXTURES / "walkers" / "compressed").iterdir()):
        data = path.read_bytes()
        walker = walkers.get(path.suffix)
        if walker is not None and len(data) < 20000:
            damaged = bytearray(data)
            damaged[len(data) // 3] ^= 0x5A
            for name, laid in ((path.name, data), (path.name + "-cut", data[:len(data) // 2]),
                               (path.name + "-damaged", bytes(damaged))):
                seed = bytearray(size_rule_input("bin", laid))
                seed[14], seed[15] = 1, names.index(walker)
                write("fuzz_size_rules", "walker-" + name, bytes(seed))
        if path.suffix in (".gz", ".zip", ".docx", ".xz", ".zst") and len(data) < 12000:
            write("fuzz_search", "compressed-" + path.name, b"\x00\x00" + data)


def search_seeds():
    for folder in ("engine", "media"):
        for path in sorted((FIXTURES / folder).iterdir()):
            if path.suffix == ".sh":
                continue
            data = path.read_bytes()
            # Straddling the first window's end; the fixtures themselves are seeds too.
            write("fuzz_search", f"{folder}-{path.name}-at-edge", b"\x01\x64" + data[:12000 - 2])


def raw_sector(lba, mode, data, submode=0x08):
    """A 2,352-byte CD sector: sync, header, then Mode 1 data or a Mode 2 subheader and data
    (the readers do not check EDC and parity, so those stay zero)."""
    address = lba + 150
    bcd = lambda value: (value // 10) << 4 | value % 10
    header = bytes([bcd(address // 4500), bcd(address // 75 % 60), bcd(address % 75), mode])
    sector = b"\x00" + b"\xff" * 10 + b"\x00" + header
    if mode == 2:
        sector += bytes([0, 0, submode, 0]) * 2
    sector += data
    return sector.ljust(2352, b"\x00")


def source_seeds():
    bitmap = (FIXTURES / "engine" / "tiny.bmp").read_bytes()
    mode1 = b"".join(raw_sector(i, 1, bitmap[i * 2048:(i + 1) * 2048]) for i in range(2))
    write("fuzz_sources", "mode1.bin", bytes([0, 40]) + mode1 + raw_sector(2, 1, b""))
    mixed = raw_sector(0, 2, bitmap[:2048]) + raw_sector(1, 2, bitmap[:2324], 0x64)
    write("fuzz_sources", "mode2.bin", bytes([0, 7]) + mixed + bytes(2352) + mixed)
    sheet = (b'FILE "disc.bin" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n'
             b'  TRACK 02 AUDIO\n    INDEX 00 00:00:02\n    INDEX 01 00:00:03\n'
             b'FILE "more.bin" BINARY\n  TRACK 03 MODE1/2048\n    INDEX 01 00:00:00\n')
    write("fuzz_sources", "sheet.cue", bytes([1, 3]) + sheet + b"\x00" + mixed + mixed)
    segment = b"EVF\x09\x0d\x0a\xff\x00\x01\x01\x00\x00\x00"
    done = b"done".ljust(16, b"\x00") + struct.pack("<QQ", 13, 0) + bytes(40)
    import zlib
    segment += done + struct.pack("<I", zlib.adler32(done))
    write("fuzz_sources", "segment.E01", bytes([2, 0]) + segment)
    descriptor = (b'# Disk DescriptorFile\nversion=1\nparentCID=ffffffff\n'
                  b'createType="monolithicFlat"\nRW 4096 FLAT "disk-flat.vmdk" 0\n')
    write("fuzz_sources", "descriptor.vmdk", bytes([2, 0]) + descriptor)
    write("fuzz_sources", "names", bytes([3, 0]) + "disk.E99".encode("utf-16-le"))


if __name__ == "__main__":
    for old in CORPUS.glob("*/seed-*"):
        old.unlink()
    catalogue_seeds()
    size_rule_seeds()
    walker_seeds()
    new_kind_seeds()
    compressed_seeds()
    search_seeds()
    source_seeds()
    for folder in sorted(CORPUS.iterdir()):
        print(folder.name, len(list(folder.iterdir())), "inputs")
