# Front end of the CMake build. Every target installs missing packages first.
SHELL := /bin/bash
JOBS  ?= $(shell nproc)
CMAKE ?= cmake
GEN   := -G Ninja

DEBUG_DIR   := build/debug
ASAN_DIR    := build/asan
RELEASE_DIR := build/release

.PHONY: all deps build run test test-asan bench fuzz clean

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

# Without a display, `make run` plays 120 frames of the demo off screen with
# the touches of res/demo.input (a tap on the title, then a touch the hero
# flies to) and writes the last frame to build/run.png; ARGS replaces these
# defaults.
ifeq ($(strip $(DISPLAY)$(WAYLAND_DISPLAY)),)
ARGS ?= --headless --frames 120 --fixed-dt 0.016 --input res/demo.input --screenshot build/run.png
endif

run: build
	@$(DEBUG_DIR)/host/corvid $(ARGS)

test: build
	@ctest --test-dir $(DEBUG_DIR) -j $(JOBS) --output-on-failure

$(ASAN_DIR)/build.ninja: | deps
	@$(CMAKE) -S . -B $(ASAN_DIR) $(GEN) -DCMAKE_BUILD_TYPE=Debug -DCORVID_SANITIZE=ON \
	  -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" >/dev/null

# intercept_tls_get_addr=0: this compiler's sanitizer runtime guesses the
# bounds of a library's thread-local block from the 16 bytes before it when
# the block lands 16 bytes into a page. On this C library those blocks come
# from the (intercepted) malloc, so the guess reads the allocator's own
# header, and the leak checker then scans a wild range and dies at exit
# ("Tracer caught signal 11"). The blocks stay reachable through the thread's
# own pointer table, which the checker scans anyway, so no root is lost.
test-asan: deps $(ASAN_DIR)/build.ninja
	@$(CMAKE) --build $(ASAN_DIR) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ctest --test-dir $(ASAN_DIR) -j $(JOBS) --output-on-failure

$(RELEASE_DIR)/build.ninja: | deps
	@$(CMAKE) -S . -B $(RELEASE_DIR) $(GEN) -DCMAKE_BUILD_TYPE=Release \
	  -DCORVID_TESTS=OFF -DCORVID_BENCH=ON >/dev/null

bench: deps $(RELEASE_DIR)/build.ninja
	@$(CMAKE) --build $(RELEASE_DIR) -j $(JOBS)
	@for b in $(RELEASE_DIR)/bench/bench_*; do echo "== $$b"; $$b $(BENCH_ARGS) || exit 1; done

# The fuzz targets under libFuzzer (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer), each for FUZZ_SECONDS; new inputs collect in
# build/fuzz/corpus/<name>, the seeds in tests/fuzz/corpus/<name> are read.
FUZZ_DIR     := build/fuzz
FUZZ_SECONDS ?= 60

$(FUZZ_DIR)/build.ninja: | deps
	@CC=clang CXX=clang++ $(CMAKE) -S . -B $(FUZZ_DIR) $(GEN) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
	  -DCORVID_TESTS=OFF -DCORVID_FUZZ=ON >/dev/null

fuzz: deps $(FUZZ_DIR)/build.ninja
	@$(CMAKE) --build $(FUZZ_DIR) -j $(JOBS)
	@for f in $(FUZZ_DIR)/tests/fuzz/fuzz_*; do \
	  n=$${f##*/fuzz_}; mkdir -p $(FUZZ_DIR)/corpus/$$n; echo "== $$n"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $(FUZZ_DIR)/corpus/$$n tests/fuzz/corpus/$$n \
	    2>&1 | grep -E '^(stat::number_of_executed_units|==|SUMMARY|artifact)' || true; \
	  test $${PIPESTATUS[0]} -eq 0 || exit 1; \
	done

clean:
	rm -rf build
