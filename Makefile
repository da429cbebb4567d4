# Set-up, build, test and run in one command each, on Debian 12.
#   make run    installs what is missing, builds, starts the program
#   make test   installs what is missing, builds, runs every test
#   make test-sanitize   the same under AddressSanitizer and UndefinedBehaviorSanitizer
#   make test-threads   the suite (without the window) under ThreadSanitizer
#   make test-no-vectorscan   the suite built without Vectorscan, as where it is missing
#   make fuzz   builds the fuzz targets with clang and runs each for FUZZ_SECONDS
#   make package   builds build-package/vantrelo_<version>_<arch>.deb and checks it with lintian
#   make windows          cross-builds vantrelo.exe and vantrelo-cli.exe into build-windows/
#   make windows-package  the portable zip and the installer, in build-windows/package/
#   make test-windows     the Windows tests under Wine (and the zip and the installer)

PRESET ?= default
BUILD_DIR := build

# Debian packages the build and the tests need (libxml2-utils: xmllint, which the tests
# read the DFXML reports with; zlib: the PNG walk's proof of a file in two pieces; the
# container libraries the sources read disk images with, and the tools the tests make
# such images with: ewf-tools, afflib-tools, qemu-utils, xorriso; the decoders of
# compressed streams and of compressed Flash movies, and the tools that make the tests'
# streams: bzip2, xz-utils, zstd, lz4, python3-docx; libtsk: the disks' file systems, and
# the file system and partition tools that make the tests' disk images; libjpeg-turbo:
# whether a JPEG file decodes, and the proof of one in two pieces).
PACKAGES := cmake ninja-build g++ pkg-config python3 libgtest-dev qt6-base-dev qt6-svg-dev \
  libcli11-dev nlohmann-json3-dev libpugixml-dev libssl-dev jq libvectorscan-dev libxml2-utils \
  zlib1g-dev libtsk-dev libewf-dev libvhdi-dev libqcow-dev ewf-tools afflib-tools qemu-utils \
  xorriso libbz2-dev liblzma-dev libzstd-dev liblz4-dev bzip2 xz-utils zstd lz4 python3-docx \
  e2fsprogs dosfstools exfatprogs mtools ntfs-3g fdisk gdisk libjpeg62-turbo-dev
# And those the fuzz targets need: clang and its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES := clang libclang-rt-14-dev
# And those the Debian package needs: dpkg-shlibdeps and the hardening flags, file (CPack
# finds the binaries with it), and lintian.
PACKAGE_PACKAGES := dpkg-dev file lintian
# And those of the Windows build and its tests: the cross compiler, Wine (without its
# recommendations, some 700 MB), a display for the dialog, the installer's compiler, and
# zlib built for Windows (PNG files in two pieces).
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth nsis libz-mingw-w64-dev
# And those that the scripts which remake the walkers' fixtures of office files, programs,
# fonts, archives, icons and links (tests/fixtures/walkers/*/make_fixtures.sh) and their
# benchmark corpus use; the tests themselves need none of them, the fixtures are committed.
FIXTURE_PACKAGES := libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui wixl gcc \
  gcc-mingw-w64-x86-64-posix osslsigncode fonttools python3-fonttools woff2 fonts-dejavu-core \
  fonts-urw-base35 gcab fp-utils icnsutils imagemagick e2fsprogs libarchive-tools
# The version, for the names of the Windows packages.
VERSION := $(shell grep -m1 -o 'Vantrelo VERSION [0-9.]*' CMakeLists.txt | cut -d' ' -f3)
# How long each fuzz target runs in `make fuzz`, in seconds.
FUZZ_SECONDS ?= 60

.PHONY: all deps build test test-sanitize test-threads test-no-vectorscan fuzz-deps fuzz package-deps package \
  run clean windows-deps windows windows-package test-windows fixtures-deps

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:" $$missing; \
	  if [ "$$(id -u)" -eq 0 ]; then sudo=; else sudo=sudo; fi; \
	  $$sudo apt-get update -qq && \
	  $$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $(APT_FLAGS) $$missing; \
	fi

build: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)

test: build
	ctest --preset $(PRESET)

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
# The desktop program is asked for by name, so that a build directory configured without it
# still runs the whole suite.
test-sanitize: deps
	cmake --preset sanitize -DVANTRELO_BUILD_GUI=ON
	cmake --build --preset sanitize
	ctest --preset sanitize

# The threads that read ahead of the one read, checked for races.
test-threads: deps
	cmake --preset threads
	cmake --build --preset threads
	ctest --preset threads

# Every kind's own search in place of Vectorscan's sweep, compiled as on a platform without it.
test-no-vectorscan: deps
	cmake --preset no-vectorscan
	cmake --build --preset no-vectorscan
	ctest --preset no-vectorscan

fuzz-deps: deps
	@$(MAKE) --no-print-directory deps PACKAGES="$(FUZZ_PACKAGES)"

# What the fixture scripts of the newer walkers and bench/make_office_program_corpus.sh use.
fixtures-deps:
	@$(MAKE) --no-print-directory deps PACKAGES="$(FIXTURE_PACKAGES)"

# Bounded fuzzing by hand: each target for FUZZ_SECONDS; a finding fails the run and its
# input lands in build-fuzz/findings/.
fuzz: fuzz-deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	tests/fuzz/run_fuzzers.sh $(FUZZ_SECONDS)

package-deps: deps
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGE_PACKAGES)"

# A release build with Debian's hardening flags, installed under /usr, packed by CPack; the
# binaries are stripped in the package. lintian's errors and warnings fail the target, and
# so does the package's test (as root; it skips otherwise).
package: package-deps
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	cmake --preset package \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build --preset package
	rm -f build-package/vantrelo_*.deb
	cd build-package && cpack -G DEB
	lintian --fail-on error,warning build-package/vantrelo_*.deb
	tests/package/package_test.sh build-package/vantrelo_*.deb

windows-deps: deps
	@$(MAKE) --no-print-directory deps PACKAGES="$(WINDOWS_PACKAGES)" APT_FLAGS=--no-install-recommends

# vantrelo.exe and vantrelo-cli.exe, each one statically linked file, in build-windows/.
windows: windows-deps
	cmake --preset windows
	cmake --build --preset windows

# build-windows/package/: Vantrelo-$(VERSION)-windows-x64.zip and Vantrelo-$(VERSION)-setup.exe.
windows-package: windows
	win32/tools/make_packages.sh build-windows $(VERSION)

test-windows: windows-package
	tests/win32/run_windows_tests.sh build-windows

# Starts the desktop program. Without a display it says so, and shows the command-line
# program instead on the bundled sample (a tar archive holding two bitmaps and a sound).
run: build
	@if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then \
	  exec $(BUILD_DIR)/vantrelo; \
	fi; \
	echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): the desktop program needs one."; \
	echo "vantrelo-cli runs the same search from the command line, for example:"; \
	echo; \
	echo "  $(BUILD_DIR)/vantrelo-cli --all tests/fixtures/engine/sample.tar vantrelo-output"; \
	echo; \
	rm -rf vantrelo-output; \
	$(BUILD_DIR)/vantrelo-cli --all tests/fixtures/engine/sample.tar vantrelo-output; \
	ls -l vantrelo-output; \
	echo; \
	echo "Its kinds: $(BUILD_DIR)/vantrelo-cli --list; everything else: $(BUILD_DIR)/vantrelo-cli --help"

clean:
	rm -rf build build-debug build-sanitize build-no-vectorscan build-fuzz build-package \
	  build-windows vantrelo-output
