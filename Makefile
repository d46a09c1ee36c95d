# Thin wrapper over CMake. `make` builds, `make run` starts the reader,
# `make test` builds everything (plain and with sanitizers) and runs every test,
# `make fuzz` builds the fuzz targets with clang and runs each for FUZZ_SECONDS.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: all run demo install test test-deps fuzz clean

all:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: all
	./$(BUILD)/zine80

demo: all
	./$(BUILD)/zine80-demo

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

test-deps:
	@bash scripts/test-deps.sh

# The sanitizer tree is built with clang: GCC 12 reports false -Wrestrict and
# -Wmaybe-uninitialized faults inside the standard library under -fsanitize.
test: test-deps all
	cmake -S . -B $(ASAN_BUILD) -DZINE80_SANITIZE=ON -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer, in a tree of
# its own; the working corpora and any findings stay in $(FUZZ_BUILD)/fuzz.
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DZINE80_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	bash fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
