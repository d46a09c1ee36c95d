# Thin wrapper over CMake. `make` builds, `make run` starts the reader,
# `make test` builds everything (plain and with sanitizers) and runs every test,
# `make fuzz` builds the fuzz targets with clang and runs each for FUZZ_SECONDS,
# `make bench` measures the viewer and compares it with less,
# `make tidy` checks that no function of src/ or apps/ is too branchy.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: all run demo web install uninstall test test-deps fuzz bench tidy screenshots clean

# The programs only: the test suites need GoogleTest and come with `make test`.
all:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target programs

# The web edition (needs emscripten): build/web/, then build/zine80.html and
# build/zine80-demo.html. Plain `make` builds it too when em++ is installed.
web:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target web-page zine80.html-page zine80-demo.html-page \
	  zine80-studio.html-page

run: all
	./$(BUILD)/zine80

demo: all
	./$(BUILD)/zine80-demo

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

uninstall:
	cmake --build $(BUILD) --target uninstall

test-deps:
	@bash scripts/test-deps.sh

# The sanitizer tree is built with clang: GCC 12 reports false -Wrestrict and
# -Wmaybe-uninitialized faults inside the standard library under -fsanitize.
test: test-deps
	cmake -S . -B $(BUILD) -DZINE80_TESTS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DZINE80_TESTS=ON -DZINE80_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer, in a tree of
# its own; the working corpora and any findings stay in $(FUZZ_BUILD)/fuzz.
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DZINE80_TESTS=ON -DZINE80_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	bash fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Google Benchmark in a Release tree of its own, then the reader as built in
# $(BUILD) side by side with less in a pseudo-terminal; one table at the end.
bench: all
	cmake -S . -B $(BENCH_BUILD) -DZINE80_TESTS=ON -DCMAKE_BUILD_TYPE=Release -DZINE80_SANITIZE=OFF -DZINE80_FUZZ=OFF \
	  $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target zine80_bench
	./$(BENCH_BUILD)/zine80_bench --benchmark_out=$(BENCH_BUILD)/bench.json --benchmark_out_format=json
	python3 scripts/bench/compare.py --zine80 $(BUILD)/zine80 --pack $(BUILD)/zine80-pack \
	  --benchmark-json $(BENCH_BUILD)/bench.json $(if $(wildcard $(BUILD)/zine80.html),--page $(BUILD)/zine80.html) \
	  $(if $(wildcard $(BUILD)/zine80-studio.html),--studio $(BUILD)/zine80-studio.html --issue-source content/issue1.txt)

# clang-tidy's cognitive complexity, at most 25 for every function, with the
# plain tree's compile database; `make test` runs it as the ctest `tidy`.
tidy:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	bash scripts/tidy.sh $(BUILD) $(JOBS)

# The pictures of docs/screens/, made on the simulated PC from the shipped
# and the demo issue.
screenshots: all
	bash scripts/screenshots.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) build-web
