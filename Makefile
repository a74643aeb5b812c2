# make build: install what is missing and build everything, run nothing.
# make run:   build, then start the program.
# make test:  build, then run every test layer.
# make serve: build the web application and serve it on http://127.0.0.1:4173/.
# make install: build, then install the desktop program below ~/.local (PREFIX=… elsewhere,
#   DESTDIR=… to stage it for a package).
SHELL := /bin/bash
BUILD_DIR := build
FUZZ_DIR := build-fuzz
CMAKE_BUILD_TYPE ?= RelWithDebInfo
# How long `make fuzz` lets each fuzz target search.
FUZZ_SECONDS ?= 120

.PHONY: setup build build-web configure-desktop build-desktop compile-desktop build-fuzz compile-fuzz run serve screenshots install test test-web test-desktop test-install test-fuzz run-fuzz-seeds fuzz bench bench-desktop bench-desktop-save bench-update bench-engine bench-editor bench-compress bench-annotations bench-text-save bench-signatures bench-reading-aids clean

setup:
	@scripts/setup.sh

build: setup
	@$(MAKE) --no-print-directory build-web build-desktop

build-web:
	npm run --silent build

configure-desktop:
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(CMAKE_BUILD_TYPE) >/dev/null

build-desktop: build-web
	@$(MAKE) --no-print-directory compile-desktop

# The desktop program around the dist/ that is there.
compile-desktop: configure-desktop
	cmake --build $(BUILD_DIR)

run: build
	$(BUILD_DIR)/tormelbrook-pdf

# The web application in a browser on this machine; after the first visit it opens offline too.
serve: setup
	@$(MAKE) --no-print-directory build-web
	npm run --silent preview

# The README's screenshots, made from the built application.
screenshots: setup
	@$(MAKE) --no-print-directory build-web
	npx vitest run --config scripts/screenshots/vitest.config.ts

# Where `make install` puts the program; ~/.local installs it for the current user only, so that
# the program can update itself. A package build stages it with DESTDIR (`make install
# DESTDIR=… PREFIX=/usr`): the files go below DESTDIR, and name PREFIX where they name a path.
PREFIX ?= $(HOME)/.local
DESTDIR ?=
# What `make install` builds: the program alone (its front end is inside it; the licence list
# it installs beside it is made on the way).
INSTALLED_TARGETS := tormelbrook-pdf

# Builds the program and what is installed beside it, nothing else (no tests).
install: setup
	@$(MAKE) --no-print-directory build-web configure-desktop
	cmake --build $(BUILD_DIR) --target $(INSTALLED_TARGETS)
	DESTDIR="$(DESTDIR)" scripts/install-linux.sh "$(PREFIX)" $(BUILD_DIR)

# The steps of `make test` run side by side as far as each has what it needs.
# The C++ builds need only dist/, which the web tests only read: they compile at a lower priority
# while the web tests run, one build after the other so that two compilers do not fill the memory;
# the install check, the fuzz seeds and the desktop tests without a window run as soon as their
# build is there.
# The web layers run one after the other (beside the end-to-end layer the unit layer took five
# times as long at load 45); only the end-to-end layer serves dist/, so the others start while it
# is built. The window tests come last, once the machine has room for them. The type check (the
# first half of `npm run build`) runs beside the rest: nothing waits for it.
test: setup
	@$(MAKE) --no-print-directory -j8 tested-desktop tested-install tested-fuzz typechecked

.PHONY: built-web typechecked tested-unit-browser tested-web compiled-desktop compiled-fuzz tested-desktop-alone tested-desktop tested-install tested-fuzz
built-web:
	npx vite build
typechecked:
	npm run --silent typecheck
tested-unit-browser:
	npm run --silent check-dependencies
	npx vitest run --project unit
	npx vitest run --project browser
tested-web: tested-unit-browser built-web
	npx vitest run --project e2e
compiled-desktop: built-web
	nice -n 10 $(MAKE) --no-print-directory compile-desktop
compiled-fuzz: compiled-desktop
	nice -n 10 $(MAKE) --no-print-directory compile-fuzz
tested-desktop-alone: compiled-desktop
	nice -n 10 $(MAKE) --no-print-directory test-desktop-alone
tested-desktop: tested-web tested-desktop-alone
	@$(MAKE) --no-print-directory test-desktop-windows
tested-install: compiled-desktop
	@$(MAKE) --no-print-directory test-install
tested-fuzz: compiled-fuzz
	@$(MAKE) --no-print-directory run-fuzz-seeds

test-web: tested-unit-browser
	npx vitest run --project e2e

# The tests wait for events, not times, and each desktop test has a display of its own, so they run
# side by side; the longest start first (ctest keeps their times from the last run). A window test
# (label `window`) runs a display server, the program with its web processes and WebDriver: on a
# machine with twice as many runnable tasks as processors WebDriver stops answering, so the window
# tests start once fewer are runnable. The machine is read as it is now: ctest's --test-load reads
# the one-minute load average, which goes on counting for a minute the work that has just ended.
# A window test is counted as three processors, so that beside the other tests few run at once;
# in `make test` they run last, with little beside them but the niced fuzz build, and each uses
# under two: there three run at a time on eight processors (four ended no sooner).
CTEST_JOBS ?= $(shell nproc)
WINDOW_TEST_JOBS ?= $(shell echo $$(( 9 * $(CTEST_JOBS) / 8 )))
CTEST := ctest --test-dir $(BUILD_DIR) --output-on-failure
test-desktop:
	scripts/wait-for-quiet.sh $$(( 2 * $(CTEST_JOBS) ))
	$(CTEST) -j$(CTEST_JOBS)
test-desktop-alone:
	$(CTEST) -j$(CTEST_JOBS) -LE window
test-desktop-windows:
	scripts/wait-for-quiet.sh $$(( 2 * $(CTEST_JOBS) ))
	$(CTEST) -j$(WINDOW_TEST_JOBS) -L window

# `make install` into a folder of its own, checked with desktop-file-validate and appstreamcli.
test-install:
	scripts/check-linux-install.sh $(BUILD_DIR) "$(INSTALLED_TARGETS)"

# The fuzz targets of src/fuzz, built with clang; each takes the seeds in src/fuzz/seeds/<name>.
build-fuzz: setup
	@$(MAKE) --no-print-directory compile-fuzz

compile-fuzz:
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DTORMELBROOK_FUZZ=ON >/dev/null
	cmake --build $(FUZZ_DIR)

# Every fuzz target once over its committed seeds: seconds, part of `make test`.
test-fuzz: build-fuzz
	@$(MAKE) --no-print-directory run-fuzz-seeds

# The seeds through the fuzz targets that are built.
run-fuzz-seeds:
	@for seeds in src/fuzz/seeds/*/; do \
	  name=$$(basename $$seeds); \
	  $(FUZZ_DIR)/src/fuzz/$${name}_fuzz -runs=0 -artifact_prefix=$(FUZZ_DIR)/$$name- $$seeds \
	    >$(FUZZ_DIR)/$$name.log 2>&1 || { cat $(FUZZ_DIR)/$$name.log; echo "fuzz target $$name fails on its seeds"; exit 1; }; \
	done; echo "fuzz targets: every seed passes"

# Each fuzz target searches for FUZZ_SECONDS in a corpus of its own that starts from the seeds;
# an input that breaks a target is written to build-fuzz/<name>-crash-… .
fuzz: build-fuzz
	@for seeds in src/fuzz/seeds/*/; do \
	  name=$$(basename $$seeds); mkdir -p $(FUZZ_DIR)/corpus/$$name; \
	  echo "== $$name ($(FUZZ_SECONDS) s)"; \
	  $(FUZZ_DIR)/src/fuzz/$${name}_fuzz -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_DIR)/$$name- $(FUZZ_DIR)/corpus/$$name $$seeds || exit 1; \
	done

# Benchmarks run on demand only, each against a reference tool.
bench: bench-desktop-save bench-desktop bench-update bench-engine bench-editor bench-compress bench-annotations bench-text-save bench-signatures bench-reading-aids
bench-desktop-save: build
	bench/desktop-save/run.sh
bench-update: build
	bench/update/run.sh
bench-desktop: build
	bench/desktop/run.sh
bench-engine: setup
	@$(MAKE) --no-print-directory build-web
	bench/engine/run.sh
bench-editor: setup
	@$(MAKE) --no-print-directory build-web
	bench/editor/run.sh
bench-compress: setup
	@$(MAKE) --no-print-directory build-web
	bench/compress/run.sh
bench-annotations: setup
	@$(MAKE) --no-print-directory build-web
	bench/annotations/run.sh
bench-text-save: setup
	bench/text-save/run.sh
bench-signatures: setup
	bench/signatures/run.sh
bench-reading-aids: setup
	@$(MAKE) --no-print-directory build-web
	bench/reading-aids/run.sh

clean:
	rm -rf dist $(BUILD_DIR) $(FUZZ_DIR)
