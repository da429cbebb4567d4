#!/usr/bin/env bash
# Makes a corpus of real files of the kinds walked by the ole, rar, elf, pe, sfnt, ttc, woff,
# woff2, cab, chm, icns and lnk walkers, one folder a kind, each file named with the
# extension of the type it is (bench/office_program_bench.sh measures it):
#   - fonts that Debian packages ship: TrueType, OpenType, collections, WOFF and WOFF2 of
#     fonts-liberation2, fonts-freefont-*, fonts-cantarell, fonts-wqy-microhei,
#     fonts-font-awesome, fonts-glyphicons-halflings, fonts-lato, fonts-mathjax,
#     sphinx-rtd-theme-common, fonts-fork-awesome, libjs-katex, fonts-crosextra-carlito,
#     fonts-noto-mono, fonts-open-sans, fonts-stix, fonts-texgyre;
#   - ELF programs, libraries and objects of busybox-static, libgcc-12-dev, libc6-i386 and
#     the cross C libraries of powerpc, s390x, armhf and mips (32-bit, big-endian);
#   - PE programs, libraries and drivers of libwine (Wine's own), and the EFI images of
#     grub-efi-amd64-signed, shim-signed (signed: a certificate table after the sections),
#     ipxe, syslinux-efi, memtest86+ and systemd-boot-efi;
#   - Excel workbooks of r-cran-readxl and r-cran-gdata;
# and, where no package ships the kind or its variant, files Debian's tools make: Word,
# Excel and PowerPoint files by LibreOffice from texts and tables of /usr/share/doc,
# installers by wixl, messages and 4,096-byte-sector files by the OLE fixtures' writer,
# RAR 4 and 5 archives by the RAR fixtures' writer, cabinets by gcab, help files by
# chmcmd from HTML documentation, Apple icons by png2icns from /usr/share/icons, shell links
# by the link fixtures' writer.
#
#   bench/make_office_program_corpus.sh OUT_DIR [WORK_DIR]
#
# Needs apt-get download, dpkg-deb, libreoffice, wixl, gcab, fp-utils (chmcmd), icnsutils,
# fonttools, python3-fonttools, woff2, python3 and the files of /usr/share/doc and /usr/share/icons. At most 8 MiB a file.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
work=$(mkdir -p "${2:-/tmp/vantrelo-office-program-work}" && cd "${2:-/tmp/vantrelo-office-program-work}" && pwd)
fixtures=$here/../tests/fixtures/walkers
for tool in apt-get dpkg-deb soffice wixl gcab chmcmd png2icns python3; do
  command -v "$tool" >/dev/null || { echo "make_office_program_corpus.sh: $tool is missing" >&2; exit 2; }
done
source "$here/fetch_packages.sh"
fetch_packages "$work" fonts-liberation2 fonts-freefont-ttf fonts-freefont-otf fonts-cantarell \
  fonts-wqy-microhei fonts-font-awesome fonts-glyphicons-halflings fonts-lato fonts-mathjax \
  sphinx-rtd-theme-common fonts-fork-awesome libjs-katex fonts-crosextra-carlito \
  fonts-noto-mono fonts-open-sans fonts-stix fonts-texgyre \
  busybox-static libgcc-12-dev libc6-i386 libc6-powerpc-cross libc6-s390x-cross \
  libc6-armhf-cross libc6-mips-cross \
  libwine grub-efi-amd64-signed shim-signed ipxe syslinux-efi memtest86+ systemd-boot-efi \
  r-cran-readxl r-cran-gdata
unpacked=$work/unpacked
rm -rf "$out" && mkdir -p "$out"/{doc,rar,elf,exe,ttf,otf,ttc,woff,woff2,cab,chm,icns,lnk}

# Each file once by its bytes, under a name of its own with the extension given: take KIND EXT
# FILE.
declare -A seen
take() {
  local kind=$1 ext=$2 file=$3 size sum name
  size=$(stat -c %s "$file")
  [ "$size" -gt 0 ] && [ "$size" -le 8388608 ] || return 0
  sum=$(sha256sum "$file" | cut -c1-16)
  [ -z "${seen[$sum]:-}" ] || return 0
  seen[$sum]=1
  name=$(printf '%s' "${file#"$unpacked"/}" | tr '/ ' '__')
  name=${name%.*}
  cp "$file" "$out/$kind/${name:0:80}.$ext"
}
# The files under a package's tree whose names end with one of the suffixes, in name order,
# at most LIMIT of them: each KIND EXT LIMIT PACKAGE SUFFIX...
each() {
  local kind=$1 ext=$2 limit=$3 package=$4 n=0
  shift 4
  local pattern=()
  for suffix in "$@"; do pattern+=(-o -iname "*$suffix"); done
  while IFS= read -r -d '' f; do
    take "$kind" "$ext" "$f"
    n=$((n + 1))
    [ "$n" -lt "$limit" ] || break
  done < <(find "$unpacked/$package" -type f \( -false "${pattern[@]}" \) -print0 | sort -z)
}

# --- Fonts ---------------------------------------------------------------------------
for package in fonts-liberation2 fonts-freefont-ttf fonts-freefont-otf fonts-cantarell \
  fonts-wqy-microhei fonts-font-awesome fonts-glyphicons-halflings fonts-lato fonts-mathjax \
  sphinx-rtd-theme-common fonts-fork-awesome libjs-katex fonts-crosextra-carlito \
  fonts-noto-mono fonts-open-sans fonts-stix fonts-texgyre; do
  each ttf ttf 40 "$package" .ttf
  each otf otf 40 "$package" .otf
  each ttc ttc 40 "$package" .ttc
  each woff woff 40 "$package" .woff
  each woff2 woff2 40 "$package" .woff2
done

# Collections, WOFF and WOFF2 files, which few packages ship: fontTools makes collections of
# pairs of the TrueType and OpenType fonts, pyftsubset WOFF files and woff2_compress WOFF2
# files of the TrueType ones.
fonts=("$out"/ttf/*.ttf)
others=("$out"/otf/*.otf)
# collection OUT FONT FONT
collection() {
  /usr/bin/python3 - "$@" <<'PY'
import sys
from fontTools.ttLib import TTFont
from fontTools.ttLib.ttCollection import TTCollection
collection = TTCollection()
collection.fonts = [TTFont(path) for path in sys.argv[2:]]
collection.save(sys.argv[1])
PY
}
for k in $(seq 0 7); do
  [ $((k * 2 + 1)) -lt ${#fonts[@]} ] || break
  collection "$out/ttc/fonttools_$k.ttc" "${fonts[$((k * 2))]}" "${fonts[$((k * 2 + 1))]}"
done
for k in 0 1 2 3; do
  [ $((k * 2 + 1)) -lt ${#others[@]} ] || break
  collection "$out/ttc/fonttools_otf_$k.ttc" "${others[$((k * 2))]}" "${others[$((k * 2 + 1))]}"
done
for k in $(seq 0 11); do
  [ "$k" -lt ${#fonts[@]} ] || break
  name=$(basename "${fonts[$k]}" .ttf)
  pyftsubset "${fonts[$k]}" --unicodes='U+0020-007E' --flavor=woff \
    --output-file="$out/woff/pyftsubset_$name.woff" 2>/dev/null || true
  cp "${fonts[$k]}" "$work/$name.ttf"
  woff2_compress "$work/$name.ttf" >/dev/null 2>&1 && mv "$work/$name.woff2" "$out/woff2/woff2_compress_$name.woff2"
done

# --- ELF: by what each file is, as its path tells -------------------------------------
elf_from() {
  local package=$1 limit=$2 n=0
  while IFS= read -r -d '' f; do
    [ "$(head -c 4 "$f" | od -An -tx1 | tr -d ' ')" = 7f454c46 ] || continue
    case "$f" in
      *.o) take elf o "$f" ;;
      *.so|*.so.*) take elf so "$f" ;;
      */bin/*|*/sbin/*|*/libexec/*) take elf elf "$f" ;;
      *) continue ;;
    esac
    n=$((n + 1))
    [ "$n" -lt "$limit" ] || break
  done < <(find "$unpacked/$package" -type f -print0 | sort -z)
}
elf_from busybox-static 5
elf_from libgcc-12-dev 20
for package in libc6-i386 libc6-powerpc-cross libc6-s390x-cross libc6-armhf-cross \
  libc6-mips-cross; do
  elf_from "$package" 15
done

# --- PE ------------------------------------------------------------------------------
each exe exe 30 libwine .exe
each exe dll 40 libwine .dll
each exe sys 10 libwine .sys
for package in grub-efi-amd64-signed shim-signed ipxe syslinux-efi memtest86+ systemd-boot-efi; do
  while IFS= read -r -d '' f; do
    [ "$(head -c 2 "$f")" = MZ ] && take exe efi "$f"
  done < <(find "$unpacked/$package" -type f \( -iname '*.efi' -o -iname '*.efi.signed' \
    -o -iname '*.stub' -o -iname '*.e64' -o -iname 'memtest64*' \) -print0 | sort -z)
done

# --- OLE -----------------------------------------------------------------------------
each doc xls 30 r-cran-readxl .xls
each doc xls 30 r-cran-gdata .xls
made=$work/made
rm -rf "$made" && mkdir -p "$made"/{texts,tables,slides,office}
n=0
while IFS= read -r -d '' f; do
  n=$((n + 1))
  head -c 60000 "$f" > "$made/texts/text_$n.txt"
  [ "$n" -lt 14 ] || break
done < <(find /usr/share/doc -name 'copyright' -size +4k -print0 | sort -z)
for k in $(seq 1 10); do
  { echo "item,count,price,note"
    seq 1 $((k * 40)) | awk -v k="$k" '{ printf "item %d,%d,%.2f,note of table %d\n", $1, $1 * k, $1 / 7, k }'
  } > "$made/tables/table_$k.csv"
done
for k in $(seq 1 8); do
  { echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation"><office:body><office:presentation>'
    for s in $(seq 1 $((k + 1))); do
      echo "<draw:page draw:name=\"p$s\"><draw:frame svg:x=\"2cm\" svg:y=\"2cm\" svg:width=\"20cm\" svg:height=\"3cm\"><draw:text-box><text:p>Slide $s of deck $k</text:p></draw:text-box></draw:frame></draw:page>"
    done
    echo '</office:presentation></office:body></office:document>'
  } > "$made/slides/deck_$k.fodp"
done
office() { soffice -env:UserInstallation="file://$work/profile" --headless --convert-to "$1" --outdir "$made/office" "${@:2}" >/dev/null 2>&1; }
office doc "$made"/texts/*.txt
office xls "$made"/tables/*.csv
office ppt "$made"/slides/*.fodp
for f in "$made"/office/*; do cp "$f" "$out/doc/lo_$(basename "$f")"; done
for k in $(seq 1 6); do
  mkdir -p "$made/msi_$k"
  cp "$made"/texts/text_{1..6}.txt "$made/msi_$k/"
  components=""
  for t in $(seq 1 "$k"); do
    components+="<Component Id=\"C$t\" Guid=\"12345678-1234-1234-1234-1234567890$((10 + t))\"><File Id=\"F$t\" Source=\"text_$t.txt\"/></Component>"
  done
  refs=$(for t in $(seq 1 "$k"); do printf '<ComponentRef Id="C%d"/>' "$t"; done)
  cat > "$made/msi_$k/p.wxs" <<XML
<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi"><Product Id="12345678-1234-1234-1234-1234567890a$k" Name="Corpus $k" Language="1033" Version="1.0.$k" Manufacturer="bench" UpgradeCode="12345678-1234-1234-1234-1234567890b$k"><Package InstallerVersion="200" Compressed="yes"/><Media Id="1" Cabinet="c.cab" EmbedCab="yes"/><Directory Id="TARGETDIR" Name="SourceDir"><Directory Id="ProgramFilesFolder"><Directory Id="INSTALLDIR" Name="Corpus$k">$components</Directory></Directory></Directory><Feature Id="All" Level="1">$refs</Feature></Product></Wix>
XML
  ( cd "$made/msi_$k" && wixl -o "$out/doc/wixl_$k.msi" p.wxs )
done
for form in v4 msg difat; do python3 "$fixtures/office/cfb_writer.py" "$out/doc/cfb_$form.${form/v4/doc}" "$form"; done
mv "$out/doc/cfb_difat.difat" "$out/doc/cfb_difat.xls"

# --- RAR, cabinets, help, icons, links -----------------------------------------------
docs=("$made"/texts/*.txt)
for k in $(seq 1 12); do
  files=("${docs[@]:$((k % 8)):$((k % 5 + 1))}")
  case $((k % 3)) in
    0) python3 "$fixtures/packs/rar_writer.py" "$out/rar/written_$k.rar" rar4 "${files[@]}" ;;
    1) python3 "$fixtures/packs/rar_writer.py" "$out/rar/written_$k.rar" rar5 "${files[@]}" ;;
    2) python3 "$fixtures/packs/rar_writer.py" "$out/rar/written_$k.rar" rar4-noend "${files[@]}" ;;
  esac
done
for k in $(seq 1 12); do
  files=("${docs[@]:$((k % 7)):$((k % 6 + 1))}")
  if [ $((k % 2)) = 0 ]; then
    ( cd "$made/texts" && gcab -c -z "$out/cab/gcab_$k.cab" $(basename -a "${files[@]}") )
  else
    ( cd "$made/texts" && gcab -c "$out/cab/gcab_$k.cab" $(basename -a "${files[@]}") )
  fi
done
n=0
while IFS= read -r -d '' index; do
  folder=$(dirname "$index")
  pages=$(cd "$folder" && find . -maxdepth 1 -name '*.html' | sort | head -40 | sed 's|^\./||')
  [ -n "$pages" ] || continue
  n=$((n + 1))
  rm -rf "$made/chm_$n" && mkdir -p "$made/chm_$n"
  for p in $pages; do cp "$folder/$p" "$made/chm_$n/"; done
  printf '[OPTIONS]\nCompiled file=help.chm\nDefault topic=index.html\nTitle=Help %d\n\n[FILES]\n%s\n' \
    "$n" "$pages" > "$made/chm_$n/help.hhp"
  ( cd "$made/chm_$n" && chmcmd help.hhp >/dev/null 2>&1 ) && cp "$made/chm_$n/help.chm" "$out/chm/chmcmd_$n.chm"
  [ "$n" -lt 10 ] || break
done < <(find /usr/share/doc -name index.html -size +2k -print0 | sort -z)
n=0
while IFS= read -r -d '' png; do
  n=$((n + 1))
  png2icns "$out/icns/png2icns_$n.icns" "$png" >/dev/null 2>&1 || rm -f "$out/icns/png2icns_$n.icns"
  [ "$n" -lt 30 ] || break
done < <(find /usr/share/icons -name '*.png' \( -path '*/32x32/*' -o -path '*/48x48/*' -o -path '*/128x128/*' -o -path '*/256x256/*' \) -print0 | sort -z)
k=0
for target in notepad.exe tool.exe setup.exe "long name of a program.exe" a.exe; do
  for form in full relative ansi; do
    k=$((k + 1))
    python3 "$fixtures/icns_lnk/lnk_writer.py" "$out/lnk/link_$k.lnk" "$form" "$target"
  done
done
for d in "$out"/*; do printf '%s %s\n' "$(basename "$d")" "$(find "$d" -type f | wc -l)"; done
echo "$(find "$out" -type f | wc -l) files, $(du -sh "$out" | cut -f1)"
