# Front end of the CMake build. Every target installs missing packages first.
JOBS  ?= $(shell nproc)
CMAKE ?= cmake
GEN   := -G Ninja

DEBUG_DIR   := build/debug
ASAN_DIR    := build/asan
RELEASE_DIR := build/release

.PHONY: all deps build run test test-asan bench clean

all: build

deps:
	@scripts/install-deps.sh

# Tests run on a debug tree built with light optimisation: asserts stay on
# and the suite stays fast.
$(DEBUG_DIR)/build.ninja: | deps
	@$(CMAKE) -S . -B $(DEBUG_DIR) $(GEN) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" >/dev/null

build: deps $(DEBUG_DIR)/build.ninja
	@$(CMAKE) --build $(DEBUG_DIR) -j $(JOBS)

# Without a display, `make run` draws 120 frames off screen and writes the
# last one to build/run.png; ARGS replaces these defaults.
ifeq ($(strip $(DISPLAY)$(WAYLAND_DISPLAY)),)
ARGS ?= --headless --frames 120 --screenshot build/run.png
endif

run: build
	@$(DEBUG_DIR)/host/corvid $(ARGS)

test: build
	@ctest --test-dir $(DEBUG_DIR) -j $(JOBS) --output-on-failure

$(ASAN_DIR)/build.ninja: | deps
	@$(CMAKE) -S . -B $(ASAN_DIR) $(GEN) -DCMAKE_BUILD_TYPE=Debug -DCORVID_SANITIZE=ON \
	  -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" >/dev/null

test-asan: deps $(ASAN_DIR)/build.ninja
	@$(CMAKE) --build $(ASAN_DIR) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_DIR) -j $(JOBS) --output-on-failure

$(RELEASE_DIR)/build.ninja: | deps
	@$(CMAKE) -S . -B $(RELEASE_DIR) $(GEN) -DCMAKE_BUILD_TYPE=Release \
	  -DCORVID_TESTS=OFF -DCORVID_BENCH=ON >/dev/null

bench: deps $(RELEASE_DIR)/build.ninja
	@$(CMAKE) --build $(RELEASE_DIR) -j $(JOBS)
	@for b in $(RELEASE_DIR)/bench/bench_*; do echo "== $$b"; $$b $(BENCH_ARGS) || exit 1; done

clean:
	rm -rf build
