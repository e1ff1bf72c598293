# The two commands: `make play` and `make test`. Both first install what this
# machine lacks (scripts/setup), then build with CMake and Ninja.
ARGS ?=
FUZZ_SECONDS ?= 60
SOAK_FRAMES ?= 1000000

.PHONY: setup play build release-game test check bench soak fuzz pictures-sheet format clean

setup:
	@scripts/setup

build: setup
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target escadrille pictures

# The game runs in play/, which holds its pictures and its score file.
play: build
	@cd play && ../build/release/escadrille $(ARGS)

# The release build's game verifies the recorded demos too.
release-game: setup
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target escadrille

# Every test: the unit tests, the whole game headless, the demos, and the
# game in a real window under a virtual display.
test: release-game
	@cmake --preset test >/dev/null
	@cmake --build --preset test
	@ctest --preset test

# Every test but those in a real window, for the edit-compile-test loop.
check: release-game
	@cmake --preset test >/dev/null
	@cmake --build --preset test
	@ctest --preset check

bench: setup
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target benchmarks
	@build/release/bench/escadrille_bench

# Random play for a million frames in the sanitizer build, where a stray write
# or an overflow stops it at once; prints what it saw and the frames per second.
soak: setup
	@cmake --preset test >/dev/null
	@cmake --build --preset test --target gameplay_soak_test
	@ESCADRILLE_SOAK_FRAMES=$(SOAK_FRAMES) build/test/tests/gameplay_soak_test

fuzz: setup
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz --target fuzz_pcx fuzz_demo fuzz_packet
	@mkdir -p fuzz-corpus/pcx fuzz-corpus/demo fuzz-corpus/packet
	@build/fuzz/tests/fuzz_pcx -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 \
	  fuzz-corpus/pcx tests/fuzz/pcx-seeds
	@build/fuzz/tests/fuzz_demo -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 \
	  fuzz-corpus/demo tests/fuzz/demo-seeds
	@build/fuzz/tests/fuzz_packet -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 \
	  fuzz-corpus/packet tests/fuzz/packet-seeds

pictures-sheet: build
	@cmake --build --preset release --target pictures-sheet

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	@rm -rf build
