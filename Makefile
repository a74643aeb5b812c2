# make build: install what is missing and build everything, run nothing.
# make run:   build, then start the program.
# make test:  build, then run every test layer.
SHELL := /bin/bash
BUILD_DIR := build
CMAKE_BUILD_TYPE ?= RelWithDebInfo

.PHONY: setup build build-web build-desktop run test test-web test-desktop bench bench-desktop bench-desktop-save bench-engine bench-editor clean

setup:
	@scripts/setup.sh

build: setup
	@$(MAKE) --no-print-directory build-web build-desktop

build-web:
	npm run --silent build

build-desktop: build-web
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(CMAKE_BUILD_TYPE) >/dev/null
	cmake --build $(BUILD_DIR)

run: build
	$(BUILD_DIR)/tormelbrook-pdf

test: build
	@$(MAKE) --no-print-directory test-web test-desktop

test-web:
	npm run --silent check-dependencies
	npx vitest run --project unit
	npx vitest run --project browser
	npx vitest run --project e2e

test-desktop:
	ctest --test-dir $(BUILD_DIR) --output-on-failure

# Benchmarks run on demand only, each against a reference tool.
bench: bench-desktop-save bench-desktop bench-engine bench-editor
bench-desktop-save: build
	bench/desktop-save/run.sh
bench-desktop: build
	bench/desktop/run.sh
bench-engine:
	bench/engine/run.sh
bench-editor: setup
	@$(MAKE) --no-print-directory build-web
	bench/editor/run.sh

clean:
	rm -rf dist $(BUILD_DIR)
