# Set-up, build, test and run in one command each, on Debian 12.
#   make run    installs what is missing, builds, starts the program
#   make test   installs what is missing, builds, runs every test

PRESET ?= default
BUILD_DIR := build

# Debian packages the build and the tests need.
PACKAGES := cmake ninja-build g++ pkg-config python3 libgtest-dev qt6-base-dev qt6-svg-dev

.PHONY: all deps build test run clean

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:" $$missing; \
	  if [ "$$(id -u)" -eq 0 ]; then sudo=; else sudo=sudo; fi; \
	  $$sudo apt-get update -qq && \
	  $$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

build: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)

test: build
	ctest --preset $(PRESET)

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
	rm -rf build build-debug build-sanitize vantrelo-output
